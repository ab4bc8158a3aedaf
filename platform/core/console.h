#pragma once

#include "platform/core/export.h"

#include <QString>
#include <QStringList>

namespace gridhawk {

// "Printed to the console": one line on standard output, UTF-8, flushed so that lines from the
// app and from child processes interleave in the order they happened. Control characters in
// `line` are escaped (oneLogLine): one call is one line, whatever the values in it.
GRIDHAWK_PLATFORM_EXPORT void printLine(const QString& line);
// A report of several lines: each item one line of the console, escaped on its own.
GRIDHAWK_PLATFORM_EXPORT void printLines(const QStringList& lines);

// Lets tests capture what the app prints. Pass nullptr to restore standard output.
using ConsoleSink = void (*)(const QString& line);
GRIDHAWK_PLATFORM_EXPORT void setConsoleSink(ConsoleSink sink);

}  // namespace gridhawk
