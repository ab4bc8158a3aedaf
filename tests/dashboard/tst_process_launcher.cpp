#include "platform/process/process_launcher.h"

#include <QtTest>

using namespace gridhawk;

class TestProcessLauncher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsADetachedProgramWithItsArguments()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString touch = QStandardPaths::findExecutable(QStringLiteral("touch"));
        QVERIFY(!touch.isEmpty());
        QtProcessLauncher launcher;
        // An argument with a blank and a shell character stays one literal argument.
        const QString name = QStringLiteral("made by; launcher");
        const ProcessLaunchResult result = launcher.startDetached(touch, {name}, dir.path());
        QVERIFY2(result.started, qPrintable(result.error));
        QVERIFY(result.pid > 0);
        QVERIFY(result.error.isEmpty());
        QTRY_VERIFY(QFile::exists(dir.filePath(name)));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/gridhawk");
        QTest::newRow("not executable") << QString();  // filled with a plain file below
    }
    void failures()
    {
        QFETCH(QString, program);
        QTemporaryDir dir;
        if (program.isEmpty()) {
            program = dir.filePath(QStringLiteral("plain.txt"));
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a program");
        }
        QtProcessLauncher launcher;
        const ProcessLaunchResult result = launcher.startDetached(program, {}, dir.path());
        QVERIFY(!result.started);
        QVERIFY2(result.error.contains(program), qPrintable(result.error));
    }

    // The whole restart with the real launcher: the running program starts itself again, detached and
    // without arguments, and the first run ends through its event loop with 0. What the first run
    // opened (its helper's channel) ends with it, while the new run goes on.
    void restartStartsTheRunningProgramAgain()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess first;
        first.setProgram(QStringLiteral(GRIDHAWK_BINARY_DIR "/tests/restart_probe"));
        first.setArguments({QStringLiteral("first-run-argument")});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GRIDHAWK_RESTART_PROBE_DIR"), dir.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        first.setProcessEnvironment(environment);
        first.start();
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("first-run-quit"))));
        auto note = [&](int run) {
            QFile file(dir.filePath(QStringLiteral("run-%1").arg(run)));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QCOMPARE(note(1), QStringLiteral("arguments=1\n"));
        QTRY_COMPARE_WITH_TIMEOUT(note(2), QStringLiteral("arguments=0\n"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("helper-ended"))), 5000);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("stop"))));  // the new run was still there
        QFile stop(dir.filePath(QStringLiteral("stop")));
        QVERIFY(stop.open(QIODevice::WriteOnly));
    }

    void fakeCanStandIn()
    {
        QtProcessLauncher real;
        QCOMPARE(&processLauncher(), &processLauncher());
        setProcessLauncher(&real);
        QCOMPARE(&processLauncher(), static_cast<ProcessLauncher*>(&real));
        setProcessLauncher(nullptr);
        QVERIFY(&processLauncher() != static_cast<ProcessLauncher*>(&real));
    }
};

QTEST_MAIN(TestProcessLauncher)
#include "tst_process_launcher.moc"
