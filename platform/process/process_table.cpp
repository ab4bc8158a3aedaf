#include "platform/process/process_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QHash>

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

qint64 parentOf(const QByteArray& stat)
{
    // "pid (comm) state ppid ...": the name may hold blanks and brackets, so read after the last ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    return rest.size() > 1 ? rest[1].toLongLong() : 0;
}
#endif

}  // namespace

QString canonicalPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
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
        QByteArray cmdline = readProcFile(base + QStringLiteral("/cmdline"));
        if (cmdline.endsWith('\0'))
            cmdline.chop(1);
        if (!cmdline.isEmpty()) {
            for (const QByteArray& arg : cmdline.split('\0'))
                info.arguments.append(QString::fromLocal8Bit(arg));
        }
        table.append(info);
    }
#endif
    return table;
}

QList<qint64> descendantsOf(qint64 pid, const QList<ProcessInfo>& table)
{
    QHash<qint64, QList<qint64>> children;
    for (const ProcessInfo& info : table)
        children[info.parentPid].append(info.pid);
    QList<qint64> found;
    QList<qint64> pending{pid};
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
    if (pid <= 0)
        return signalled;
#ifdef Q_OS_UNIX
    QList<qint64> targets{pid};
    targets += descendantsOf(pid, listProcesses());
    for (qint64 target : targets) {
        if (::kill(static_cast<pid_t>(target), SIGKILL) == 0) {
            signalled.append(target);
        } else if (errno != ESRCH && error) {
            *error += QStringLiteral("%1: %2\n").arg(target).arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
#else
    Q_UNUSED(error);
#endif
    return signalled;
}

}  // namespace gridhawk::process
