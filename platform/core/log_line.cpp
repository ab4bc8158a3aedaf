#include "platform/core/log_line.h"

#include <algorithm>

namespace gridhawk {
namespace {

// The backslash too, so that a line break (written `\n`) and a value's own backslash followed by
// an "n" (written `\\n`) stay apart.
bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == u'\\';
}

QString escaped(char16_t c)
{
    switch (c) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    case u'\\':
        return QStringLiteral("\\\\");
    default:
        break;
    }
    if (c <= 0xFF)
        return QStringLiteral("\\x%1").arg(static_cast<int>(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QLatin1Char('0'));
}

}  // namespace

QString oneLogLine(const QString& text)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return needsEscape(c.unicode()); });
    if (first == text.cend())
        return text;  // the common case: nothing to copy
    QString line = text.left(first - text.cbegin());
    line.reserve(text.size() + 16);
    for (auto it = first; it != text.cend(); ++it) {
        if (needsEscape(it->unicode()))
            line += escaped(it->unicode());
        else
            line += *it;
    }
    return line;
}

}  // namespace gridhawk
