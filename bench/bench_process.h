#pragma once

// What the benches that measure a whole screen share: the software renderer offscreen, what the
// process uses (CPU time so far, resident memory; Linux), and runs of themselves in a child process
// that report one "summary: ..." line.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

namespace gridhawk::bench {

// User and system CPU seconds the process has used.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Resident memory in MiB (0 where /proc is not there).
inline double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0) : 0;
}

// Qt's software renderer, offscreen unless a platform is chosen: before the application exists.
inline void useSoftwareRendererOffscreen()
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
}

// Runs this bench again with `args` and returns the space-separated fields of its summary line
// (empty when it printed none); `exitCode` gets the child's exit code. The child is this very
// executable, found by its absolute path, whatever the current folder is by then; paths among the
// arguments must be absolute for the same reason.
inline QList<QByteArray> childSummary(const QStringList& args, int* exitCode = nullptr)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    if (exitCode)
        *exitCode = child.exitCode();
    QByteArray summary;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("summary: "))
            summary = line.mid(9);
    return summary.isEmpty() ? QList<QByteArray>() : summary.split(' ');
}

}  // namespace gridhawk::bench
