#include "platform/process/process_launcher.h"

#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace gridhawk {

namespace {
ProcessLauncher* g_launcherOverride = nullptr;

#ifdef Q_OS_LINUX
// Marks every descriptor above the standard three close-on-exec, so a program started now gets
// none of them. Done in this process: a detached start runs no code of ours between fork and exec.
// Programs this process starts later pass what they need explicitly (pipes mapped onto 0-2).
void keepDescriptorsFromNewPrograms()
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    rlimit limit{};
    const int highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= 65536
                            ? static_cast<int>(limit.rlim_cur) - 1
                            : 65535;
    for (int fd = 3; fd <= highest; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags != -1 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}
#endif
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
#ifdef Q_OS_LINUX
    // The new program gets only its standard channels. An inherited descriptor (the channel of a web
    // engine helper, a socket) would keep what this program opened alive as long as the new one runs.
    keepDescriptorsFromNewPrograms();
#endif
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
