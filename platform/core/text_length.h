#pragma once

// Lengths of texts users type, counted as the back ends count them: in characters (code points),
// so an emoji is one character, not the two UTF-16 units QString::size() gives. Every text limit
// a screen checks uses these, so that a screen never refuses what the back end would store.

#include <QString>

namespace gridhawk {

// A lone surrogate counts as one character, as the back ends count it.
inline qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

// The first `count` characters of `text`; never half an emoji.
inline QString leftCharacters(const QString& text, qsizetype count)
{
    qsizetype units = 0;
    for (qsizetype taken = 0; taken < count && units < text.size(); ++taken)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(units);
}

// Where a text field cuts what was just typed or pasted before `cursor` so that `text` keeps at
// most `max` characters: the field removes [result, cursor). `cursor` when nothing is over.
inline qsizetype typedOverflowStart(const QString& text, qsizetype cursor, qsizetype max)
{
    qsizetype over = characterCount(text) - max;
    qsizetype at = qBound<qsizetype>(0, cursor, text.size());
    while (over > 0 && at > 0) {
        at -= (at >= 2 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate()) ? 2 : 1;
        --over;
    }
    return at;
}

}  // namespace gridhawk
