#pragma once

#include "platform/core/export.h"

#include <QByteArrayView>

#include <optional>

namespace gridhawk {

// Where a JSON text stops being JSON, as a person would point at it: the first byte of the token
// that cannot stand where it stands (a bad literal such as "tru", a name without its quotes, the
// next member after a missing comma, a comma before a closing bracket), the byte that breaks a
// string, or the end of the text when it stops too early. Qt's parser reports where it had read
// to, which can be several characters or lines past the mistake. The grammar is the one Qt's
// parser accepts (a byte order mark, control characters inside strings, any escaped character,
// "1." and ".5"; no number beyond a double's range), so the two agree on whether a text is broken. Nothing when the text is JSON with
// an object or array at its top (which Qt's parser may still refuse, nested too deeply).
GRIDHAWK_PLATFORM_EXPORT std::optional<qsizetype> jsonMistakeOffset(QByteArrayView text);

}  // namespace gridhawk
