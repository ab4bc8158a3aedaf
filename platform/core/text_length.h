#pragma once

// Lengths of texts users type, counted as users count them: in user-perceived characters
// (extended grapheme clusters), so a flag, a family emoji or a letter with its accent is one
// character. Every text limit a screen checks and both back ends enforce uses these, so that a
// counter never disagrees with what the user sees and a cut never splits a character.
//
// Passwords are the exception: their minimum length counts code points (`codePointCount`), as the
// shared server's password rule does.

#include <QString>

namespace gridhawk {

// A lone surrogate counts as one character, as the back ends count it.
qsizetype characterCount(const QString& text);

// The first `count` characters of `text`; never part of one.
QString leftCharacters(const QString& text, qsizetype count);

// Where a text field cuts what was just typed or pasted before `cursor` so that `text` keeps at
// most `max` characters: the field removes [result, cursor), whole characters only. `cursor` when
// nothing is over.
qsizetype typedOverflowStart(const QString& text, qsizetype cursor, qsizetype max);

// Code points, a lone surrogate counting as one.
qsizetype codePointCount(const QString& text);

}  // namespace gridhawk
