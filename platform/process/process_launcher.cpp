#include "platform/process/process_launcher.h"

#include <QFileInfo>
#include <QProcess>

namespace gridhawk {

namespace {
ProcessLauncher* g_launcherOverride = nullptr;
}  // namespace

ProcessLaunchResult QtProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                                     const QString& workingDirectory)
{
    ProcessLaunchResult result;
    // QProcess reports a missing program only as "No such file or directory"; name the program.
    if (!QFileInfo(program).isExecutable()) {
        result.error = QStringLiteral("%1 is not an executable file").arg(program);
        return result;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    result.started = process.startDetached(&pid);
    result.pid = pid;
    if (!result.started)
        result.error = process.errorString();
    return result;
}

ProcessLauncher& processLauncher()
{
    if (g_launcherOverride)
        return *g_launcherOverride;
    static QtProcessLauncher launcher;
    return launcher;
}

void setProcessLauncher(ProcessLauncher* launcher)
{
    g_launcherOverride = launcher;
}

}  // namespace gridhawk
