#pragma once

#include "platform/core/export.h"

#include <QString>

namespace gridhawk {

// The app's diagnostic log: one line per call in "gridhawk_log.txt" in the working folder, each
// prefixed with the local time in brackets. Never fails and never blocks for long: errors are
// swallowed, and nothing is flushed to the disk beyond the operating system's cache.
class GRIDHAWK_APP_EXPORT GridhawkLogger {
public:
    GridhawkLogger() = delete;

    static QString fileName() { return QStringLiteral("gridhawk_log.txt"); }

    // Empties the log file when it exists; a missing file is not created.
    static void clearLog();
    static void log(const QString& message);

    // "[<local ISO-8601 time>] <message>": milliseconds always, microseconds when not zero.
    static QString formatLine(qint64 epochMicros, const QString& message);
};

}  // namespace gridhawk
