// The real program without a usable browser runtime: it says so with the exact text and ends
// with exit code 1 before any screen exists.

#include "platform/webview/web_view_service.h"
#include "tests/support/run_task.h"

#include <QProcess>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

class TestStartupProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // In this test process Qt WebEngine was never initialised, so it has no runtime either.
    void uninitialisedWebEngineIsNoRuntime()
    {
        QtWebEngineService service;
        QVERIFY(!QtWebEngineService::runtimeProblem().isEmpty());
        QVERIFY(!runTask(service.runtimeVersion()).has_value());
    }

    void missingRuntimeEndsTheProgramWithoutAWindow()
    {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QProcess host;
        host.setWorkingDirectory(work.path());
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("GRIDHAWK_APP_SUPPORT_DIR"), work.filePath(QStringLiteral("support")));
        env.insert(QStringLiteral("QTWEBENGINEPROCESS_PATH"), work.filePath(QStringLiteral("no-such-browser-helper")));
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(GRIDHAWK_BINARY_DIR "/gridhawk"), {QStringLiteral("--ignored-argument")});
        QVERIFY(host.waitForFinished(60000));
        const QString out = QString::fromUtf8(host.readAllStandardOutput());
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 1);
        QVERIFY2(out.split(QLatin1Char('\n')).contains(
                     QStringLiteral("❌ WebView2 Runtime not found. Please install it from Microsoft.")),
                 qPrintable(out));
        // Start-up stopped before the browser environment and the window set-up.
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("support/webview2_userdata"))));
        QFile log(work.filePath(QStringLiteral("gridhawk_log.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logText = QString::fromUtf8(log.readAll());
        QVERIFY(logText.contains(QStringLiteral("] ❌ WebView2 Runtime not found. Please install it from Microsoft.")));
        QVERIFY(!logText.contains(QStringLiteral("WebViewEnvironment created")));
    }
};

QTEST_GUILESS_MAIN(TestStartupProcess)
#include "tst_startup_process.moc"
