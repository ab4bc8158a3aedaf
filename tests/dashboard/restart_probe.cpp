// A stand-in for the app in the restart test: the first run asks the dashboard state to restart,
// which starts this same program again; every run leaves a note of its arguments in
// $GRIDHAWK_RESTART_PROBE_DIR. Only the first run restarts, so the chain always ends.

#include "app/shell/dashboard_page_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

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
    if (run > 1)
        return 0;

    gridhawk::DashboardPageState state;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        QFile quit(dir.filePath(QStringLiteral("first-run-quit")));
        (void)quit.open(QIODevice::WriteOnly);
    });
    QTimer::singleShot(0, &state, [&] { state.confirmRestart(); });
    return app.exec();
}
