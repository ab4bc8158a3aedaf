// Runs the real executable: its window opens and closes with exit code 0, and a data folder
// without a usable app library ends it with exit code 1 and a clear message.

#include "platform/core/engine_project.h"

#include <QtTest>

class TestHostProcess : public QObject {
    Q_OBJECT
private:
    QString hostPath() const { return QStringLiteral(GRIDHAWK_BINARY_DIR "/gridhawk"); }

    // A copy of the executable and its platform library in a folder of its own, with `data/`.
    QString layOutCopy(QTemporaryDir& dir)
    {
        const QString exe = dir.filePath(QStringLiteral("gridhawk"));
        QFile::copy(hostPath(), exe);
        QFile::setPermissions(exe, QFile::permissions(hostPath()));
        QFile::copy(QStringLiteral(GRIDHAWK_BINARY_DIR "/libgridhawk_platform.so"),
                    dir.filePath(QStringLiteral("libgridhawk_platform.so")));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        return exe;
    }

    struct Run {
        int exitCode = -1;
        QString stderrText;
        bool finished = false;
    };
    Run runHost(const QString& exe, const QString& workDir)
    {
        QProcess process;
        process.setWorkingDirectory(workDir);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GRIDHAWK_APP_SUPPORT_DIR"), workDir + QStringLiteral("/support"));
        process.setProcessEnvironment(env);
        process.start(exe, {});
        Run run;
        run.finished = process.waitForFinished(60000);
        run.exitCode = process.exitCode();
        run.stderrText = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

private Q_SLOTS:
    void missingAppLibraryExitsWithOne()
    {
        QTemporaryDir dir;
        const QString exe = layOutCopy(dir);
        const Run run = runHost(exe, dir.path());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.stderrText.contains(QStringLiteral("cannot load the app library")), qPrintable(run.stderrText));
    }

    void libraryWithoutEntryExitsWithOne()
    {
        QTemporaryDir dir;
        const QString exe = layOutCopy(dir);
        // A real shared library, but not an app library: the engine cannot be started from it.
        QFile::copy(dir.filePath(QStringLiteral("libgridhawk_platform.so")),
                    dir.filePath(QStringLiteral("data/") + gridhawk::EngineProject::appLibraryFileName()));
        const Run run = runHost(exe, dir.path());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.stderrText.contains(QStringLiteral("has no entry")), qPrintable(run.stderrText));
    }

    void closingTheWindowExitsWithZero()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server (scripts/test.sh runs the tests under Xvfb)");
        QTemporaryDir work;
        QProcess host;
        host.setWorkingDirectory(work.path());
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("GRIDHAWK_APP_SUPPORT_DIR"), work.path() + QStringLiteral("/support"));
        host.setProcessEnvironment(env);
        host.start(hostPath(), {});
        QVERIFY(host.waitForStarted());

        // The close request is repeated until the host ends: one sent while the window is still
        // being set up on a loaded machine may come before the window handles it. The window is
        // found by the title that start-up gives it.
        bool ended = false;
        for (int attempt = 0; attempt < 12 && !ended; ++attempt) {
            const int closed = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                                 {QStringLiteral(GRIDHAWK_SOURCE_DIR "/tests/support/close_window.py"),
                                                  QStringLiteral("Gridhawk Pro (iRacing)"), QStringLiteral("60")});
            QCOMPARE(closed, 0);
            ended = host.waitForFinished(5000);
        }
        QVERIFY2(ended, "the host did not end after its window was closed");
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHostProcess)
#include "tst_host_process.moc"
