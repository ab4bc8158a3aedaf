#pragma once

#include "platform/core/export.h"

#include <QString>
#include <QStringList>

namespace gridhawk {

// The app's diagnostic log: one line per call in "gridhawk_log.txt" in the working folder, each
// prefixed with the local time in brackets. Never fails and never blocks for long: errors are
// swallowed, and nothing is flushed to the disk beyond the operating system's cache.
//
// The file is bounded: a line that would take it past `log.maxBytes` first moves it to
// "gridhawk_log.1.txt" (replacing the one there) and starts a fresh file, so a long race keeps at
// most two files' worth of lines on the disk.
class GRIDHAWK_APP_EXPORT GridhawkLogger {
public:
    GridhawkLogger() = delete;

    static QString fileName() { return QStringLiteral("gridhawk_log.txt"); }
    static QString olderFileName() { return QStringLiteral("gridhawk_log.1.txt"); }

    static constexpr qint64 defaultMaxBytes = 20 * 1000 * 1000;
    // `log.maxBytes` from the configuration; a value below 1 means the default.
    static qint64 maxBytes();

    // Empties the log file when it exists; a missing file is not created.
    static void clearLog();
    // Control characters in `message` are escaped (oneLogLine): one call is one line of the file.
    static void log(const QString& message);
    // A report of several lines: each item one line of the file, with its own time stamp, escaped
    // on its own.
    static void log(const QStringList& lines);

    // "[<local ISO-8601 time>] <message>": milliseconds always, microseconds when not zero.
    static QString formatLine(qint64 epochMicros, const QString& message);
};

}  // namespace gridhawk
