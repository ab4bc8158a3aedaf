#pragma once

#include "platform/core/export.h"

#include <QString>

namespace gridhawk {

// "Printed to the console": one line on standard output, UTF-8, flushed so that lines from the
// app and from child processes interleave in the order they happened.
GRIDHAWK_PLATFORM_EXPORT void printLine(const QString& line);

// Lets tests capture what the app prints. Pass nullptr to restore standard output.
using ConsoleSink = void (*)(const QString& line);
GRIDHAWK_PLATFORM_EXPORT void setConsoleSink(ConsoleSink sink);

}  // namespace gridhawk
