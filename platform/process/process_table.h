#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace gridhawk::process {

struct ProcessInfo {
    qint64 pid = 0;
    qint64 parentPid = 0;
    QString executable;        // resolved path of the program image (empty when unreadable)
    QStringList arguments;     // the command line, program name first
    QString workingDirectory;  // resolved (empty when unreadable)
};

// The processes of this machine that the current user may inspect. Entries that vanish or cannot
// be read while the table is taken are left out or carry empty fields.
GRIDHAWK_PLATFORM_EXPORT QList<ProcessInfo> listProcesses();

// The ids of every descendant of `pid` (children, grandchildren, ...), taken from `table`.
GRIDHAWK_PLATFORM_EXPORT QList<qint64> descendantsOf(qint64 pid, const QList<ProcessInfo>& table);

// Forcibly ends `pid` and all its descendants. Returns the ids that were signalled; `error` gets
// a text for each one that could not be (already gone is not an error).
GRIDHAWK_PLATFORM_EXPORT QList<qint64> killProcessTree(qint64 pid, QString* error = nullptr);

// How a platform writes program paths: Windows ignores case, takes both separators and may give
// an image path with the long-path prefix "\\?\".
enum class PathStyle { Unix, Windows };
GRIDHAWK_PLATFORM_EXPORT PathStyle nativePathStyle();

// Whether a process image path names the same program as a configured path. Unix paths are
// compared after resolving links (canonicalPath); Windows paths as text, in their normal form.
GRIDHAWK_PLATFORM_EXPORT bool sameProgramImage(const QString& image, const QString& program, PathStyle style);

// Canonical form of a program path for comparisons (symlinks resolved); the input when it does
// not exist.
GRIDHAWK_PLATFORM_EXPORT QString canonicalPath(const QString& path);

}  // namespace gridhawk::process
