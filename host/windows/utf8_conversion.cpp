/*
 * Converts UTF-16 to UTF-8 by hand. convert() walks the code units, joins surrogate pairs into
 * code points and encodes each one with appendCodePoint(). Any lone surrogate aborts the whole
 * conversion, and the public wrappers turn that failure into an empty string.
 */
#include "host/windows/utf8_conversion.h"

#include <optional>

namespace gridhawk::host {

namespace {

// Picks 1 to 4 bytes by range; for example, U+1F600 becomes F0 9F 98 80.
void appendCodePoint(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<std::string> convert(std::u16string_view text)
{
    std::string out;
    // Three bytes per unit is the most needed: a pair of units yields four bytes, within the six
    // reserved for it.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return std::nullopt;
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            appendCodePoint(out, cp);
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            appendCodePoint(out, unit);
        }
    }
    return out;
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view text)
{
    // A nullopt from a bad surrogate collapses to "", so callers cannot tell it from empty input.
    return convert(text).value_or(std::string());
}

std::string utf16ToUtf8(const char16_t* text)
{
    if (!text)
        return {};
    return utf16ToUtf8(std::u16string_view(text));
}

std::vector<std::string> argumentsAfterProgramName(const std::vector<std::u16string>& arguments)
{
    std::vector<std::string> result;
    // Index 0, the program name, is skipped.
    for (size_t i = 1; i < arguments.size(); ++i)
        result.push_back(utf16ToUtf8(arguments[i]));
    return result;
}

}  // namespace gridhawk::host
