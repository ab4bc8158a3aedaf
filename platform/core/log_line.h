#pragma once

#include "platform/core/export.h"

#include <QString>

namespace gridhawk {

// `text` as one line of a log or the console: every control character (C0, DEL, C1) and the
// Unicode line and paragraph separators are written as escapes ("\n", "\r", "\t", "\x1b",
// "\u2028"), so a value from outside (a player name, a web page's message) can never start a
// line of its own with a made-up time stamp. Everything else, emoji included, stays as it is.
GRIDHAWK_PLATFORM_EXPORT QString oneLogLine(const QString& text);

}  // namespace gridhawk
