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
