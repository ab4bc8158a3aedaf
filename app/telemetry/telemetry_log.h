#pragma once

#include "platform/core/export.h"

#include <QString>
#include <QStringList>

namespace gridhawk::telemetry {

// "Logged": printed to the console and written to the app's log file.
GRIDHAWK_APP_EXPORT void logged(const QString& line);
// A report of several lines, one item per line.
GRIDHAWK_APP_EXPORT void logged(const QStringList& lines);
// Written to the app's log file only.
GRIDHAWK_APP_EXPORT void logOnly(const QString& line);

// What another program wrote (its output, an error text), one report line per line of `text`,
// each behind `prefix`, so none of its lines reads as one of the program's own. A line break at
// the end makes no empty line; "\r\n" ends a line as "\n" does.
GRIDHAWK_APP_EXPORT QStringList prefixedLines(const QString& prefix, const QString& text);

}  // namespace gridhawk::telemetry
