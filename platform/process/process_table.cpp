/*
 * Builds a table of running processes (id, parent, program image, arguments, folder) from /proc on
 * Linux or from a Toolhelp snapshot on Windows, and uses it to end a process together with
 * everything it started. killProcessTree takes one table, walks its parent links with
 * descendantsOf, and ends each id with endProcess, the given process first. On platforms other
 * than Linux and Windows the table is empty, so only the given process itself is ended. Program
 * paths are matched in one of two styles: Unix resolves links, while Windows compares normalised
 * text without regard to case.
 */
#include "platform/process/process_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QHash>

#ifdef Q_OS_WIN
#include "platform/process/windows/win32_process_table.h"

#include <stdexcept>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>
#endif

namespace gridhawk::process {

namespace {

#ifdef Q_OS_LINUX
QByteArray readProcFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Example: for "1234 (my (app)) S 1 ..." the last ')' closes the name, so the text from two
// characters after it is "S 1 ...". Splitting that gives ["S", "1", ...], and field 1 is the
// parent id, 1.
qint64 parentOf(const QByteArray& stat)
{
    // "pid (comm) state ppid ...": the name may hold blanks and brackets, so read after the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    // Without a ')' or with too few fields the parent is 0, which files the process under no
    // parent of the table.
    if (close < 0)
        return 0;
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    return rest.size() > 1 ? rest[1].toLongLong() : 0;
}
#endif

#ifdef Q_OS_WIN
QList<ProcessInfo> windowsProcessTable()
{
    std::vector<windows::Win32Process> processes;
    std::string error;
    // The exception goes through listProcesses and out of killProcessTree, so nothing is ended
    // when no snapshot can be taken.
    if (!windows::snapshotProcesses(processes, error))
        throw std::runtime_error(error);
    QList<ProcessInfo> table;
    table.reserve(static_cast<qsizetype>(processes.size()));
    for (const windows::Win32Process& p : processes) {
        // Other processes' command lines and folders are not readable on Windows: they stay empty.
        ProcessInfo info;
        info.pid = static_cast<qint64>(p.pid);
        info.parentPid = static_cast<qint64>(p.parentPid);
        info.executable = QDir::fromNativeSeparators(QString::fromStdWString(p.imagePath));
        table.append(info);
    }
    return table;
}
#endif

// Forcibly ends one process. False with an empty `failure` when it was already gone.
bool endProcess(qint64 pid, QString& failure)
{
#if defined(Q_OS_UNIX)
    // SIGKILL cannot be caught or ignored. ESRCH means the process is gone, which leaves `failure`
    // empty; any other errno, such as EPERM, becomes its text.
    if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
        return true;
    if (errno != ESRCH)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#elif defined(Q_OS_WIN)
    std::string text;
    const bool ended = windows::terminateProcessById(static_cast<unsigned long>(pid), text);
    // On success terminateProcessById leaves `text` empty, so `failure` stays empty as well.
    failure = QString::fromStdString(text);
    return ended;
#else
    Q_UNUSED(pid);
    failure = QStringLiteral("ending processes is not supported on this platform");
    return false;
#endif
}

// Example: "\\?\C:\Prog\app.exe" becomes "//?/C:/Prog/app.exe", then "C:/Prog/app.exe". cleanPath
// then drops "." and ".." parts and doubled slashes.
QString windowsNormalForm(QString path)
{
    // Not QDir::fromNativeSeparators: Windows paths are also compared where '\\' is no separator.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1String("//?/")))
        path.remove(0, 4);
    return QDir::cleanPath(path);
}

}  // namespace

PathStyle nativePathStyle()
{
#ifdef Q_OS_WIN
    return PathStyle::Windows;
#else
    return PathStyle::Unix;
#endif
}

bool sameProgramImage(const QString& image, const QString& program, PathStyle style)
{
    // An empty, unreadable image path never matches, not even an empty configured path.
    if (image.isEmpty() || program.isEmpty())
        return false;
    if (style == PathStyle::Windows)
        return windowsNormalForm(image).compare(windowsNormalForm(program), Qt::CaseInsensitive) == 0;
    return canonicalPath(image) == canonicalPath(program);
}

QString canonicalPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so such paths are compared as
    // they were written.
    return canonical.isEmpty() ? path : canonical;
}

QList<ProcessInfo> listProcesses()
{
    QList<ProcessInfo> table;
#ifdef Q_OS_LINUX
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Only numeric entries of /proc are processes; names such as "self" fail the conversion
        // and are skipped.
        if (!ok)
            continue;
        const QString base = QStringLiteral("/proc/") + entry;
        const QByteArray stat = readProcFile(base + QStringLiteral("/stat"));
        if (stat.isEmpty())
            continue;  // gone meanwhile
        ProcessInfo info;
        info.pid = pid;
        info.parentPid = parentOf(stat);
        info.executable = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
        info.workingDirectory = QFileInfo(base + QStringLiteral("/cwd")).symLinkTarget();
        // The arguments are NUL-separated with a trailing NUL. "a\0b\0" is chopped to "a\0b" and
        // split into ["a", "b"], with no empty last argument. An empty file, as for kernel
        // threads, gives no arguments.
        QByteArray cmdline = readProcFile(base + QStringLiteral("/cmdline"));
        if (cmdline.endsWith('\0'))
            cmdline.chop(1);
        if (!cmdline.isEmpty()) {
            for (const QByteArray& arg : cmdline.split('\0'))
                info.arguments.append(QString::fromLocal8Bit(arg));
        }
        table.append(info);
    }
#elif defined(Q_OS_WIN)
    table = windowsProcessTable();
#endif
    return table;
}

QList<qint64> descendantsOf(qint64 pid, const QList<ProcessInfo>& table)
{
    // Every parent id maps to its children, built once, so that each step of the walk is a lookup
    // instead of a scan of the table.
    QHash<qint64, QList<qint64>> children;
    for (const ProcessInfo& info : table)
        children[info.parentPid].append(info.pid);
    QList<qint64> found;
    QList<qint64> pending{pid};
    // `pending` is used as a stack, so descendants are found depth-first, and each one is listed
    // once.
    while (!pending.isEmpty()) {
        const qint64 next = pending.takeLast();
        for (qint64 child : children.value(next)) {
            if (child == pid || found.contains(child))
                continue;  // a cycle can only come from a table taken while ids were reused
            found.append(child);
            pending.append(child);
        }
    }
    return found;
}

QList<qint64> killProcessTree(qint64 pid, QString* error)
{
    QList<qint64> signalled;
    // On Unix, kill with 0 or a negative id would signal a whole process group or every process,
    // so such ids end nothing here.
    if (pid <= 0)
        return signalled;
    QList<qint64> targets{pid};
    // The table is taken only once: a child started after it is not ended.
    targets += descendantsOf(pid, listProcesses());
    for (qint64 target : targets) {
        QString failure;
        if (endProcess(target, failure))
            signalled.append(target);
        else if (!failure.isEmpty() && error)
            *error += QStringLiteral("%1: %2\n").arg(target).arg(failure);
    }
    return signalled;
}

}  // namespace gridhawk::process
