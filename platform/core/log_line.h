#pragma once

#include "platform/core/export.h"

#include <QString>

namespace gridhawk {

// `text` as one line of a log or the console: every control character (C0, DEL, C1), the Unicode
// line and paragraph separators and the backslash are written as escapes ("\n", "\r", "\t",
// "\x1b", "\u2028", "\\"), so a value from outside (a player name, a web page's message) can never
// start a line of its own with a made-up time stamp, and an escape in the line always stands for
// one character. Everything else, emoji included, stays as it is.
//
// A report of several lines is written as a list of lines (printLines, GridhawkLogger::log), each
// escaped on its own: the program's own line breaks stay line breaks, a value's are escaped.
GRIDHAWK_PLATFORM_EXPORT QString oneLogLine(const QString& text);

}  // namespace gridhawk
