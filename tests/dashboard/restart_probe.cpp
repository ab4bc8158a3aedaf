// A stand-in for the app in the restart test: the first run asks the dashboard state to restart,
// which starts this same program again; every run leaves a note of its arguments in
// $GRIDHAWK_RESTART_PROBE_DIR. Only the first run restarts, so the chain always ends.
//
// Like the app's web engine, the first run keeps a helper process that lives as long as its
// channel to the first run is open (the helper writes "helper-ended" when it closes). The second
// run stays until the test writes "stop", so the test can see whether the helper ended with the
// program that started it.

#include "app/shell/dashboard_page_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {

// A helper reading its end of a pipe until every writer has closed it. The write end stays open
// in this process without close-on-exec, as an inherited channel would.
bool startHelper(const QDir& dir)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const QString script = QStringLiteral("exec %1>&-; cat <&%2 >/dev/null; touch '%3'")
                               .arg(fds[1])
                               .arg(fds[0])
                               .arg(dir.filePath(QStringLiteral("helper-ended")));
    const bool started = QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    ::close(fds[0]);
    return started;
}

void waitForStop(const QDir& dir)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(dir.filePath(QStringLiteral("stop"))) && waited.elapsed() < 30000)
        QThread::msleep(20);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDir dir(qEnvironmentVariable("GRIDHAWK_RESTART_PROBE_DIR"));
    if (dir.path().isEmpty() || !dir.exists())
        return 2;
    const int run = int(dir.entryList({QStringLiteral("run-*")}, QDir::Files).size()) + 1;
    QFile note(dir.filePath(QStringLiteral("run-%1").arg(run)));
    if (!note.open(QIODevice::WriteOnly))
        return 3;
    note.write(QStringLiteral("arguments=%1\n").arg(QCoreApplication::arguments().size() - 1).toUtf8());
    note.close();
    if (run > 1) {
        waitForStop(dir);
        return 0;
    }
    if (!startHelper(dir))
        return 4;

    gridhawk::DashboardPageState state;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        QFile quit(dir.filePath(QStringLiteral("first-run-quit")));
        (void)quit.open(QIODevice::WriteOnly);
    });
    QTimer::singleShot(0, &state, [&] { state.confirmRestart(); });
    return app.exec();
}
