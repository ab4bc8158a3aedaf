#include "platform/core/json_mistake.h"

#include <charconv>
#include <vector>

namespace gridhawk {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters of a literal or a number, and of what a person may have meant as one ("tru",
// "1.2.3", "yes"): the whole run is one token, right or wrong.
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '.' || c == '+' || c == '-' || c == '_';
}

// A number as Qt's parser takes it: an optional minus, whole digits without a leading zero, an
// optional fraction, at least one digit in all, and an optional exponent with digits.
bool isNumber(QByteArrayView token)
{
    const qsizetype n = token.size();
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < n && isDigit(token[i]))
            ++i;
        return i - start;
    };
    if (i < n && token[i] == '-')
        ++i;
    const qsizetype wholeStart = i;
    const qsizetype whole = digits();
    if (whole > 1 && token[wholeStart] == '0')
        return false;
    qsizetype fraction = 0;
    if (i < n && token[i] == '.') {
        ++i;
        fraction = digits();
    }
    if (whole + fraction == 0)
        return false;
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

// Qt's parser refuses a number a double cannot hold, too large or too small alike.
bool inDoubleRange(QByteArrayView number)
{
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc() && end == number.data() + number.size();
}

// The length of the well-formed UTF-8 sequence at `p` (at most `left` bytes), 0 when there is none.
qsizetype utf8SequenceLength(const char* p, qsizetype left)
{
    const auto byte = [p](qsizetype k) { return static_cast<unsigned char>(p[k]); };
    const unsigned lead = byte(0);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong form
        if (lead == 0xED)
            high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (left < length || byte(1) < low || byte(1) > high)
        return 0;
    for (qsizetype k = 2; k < length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    }
    return length;
}

class Scanner {
public:
    explicit Scanner(QByteArrayView text) : m_p(text.data()), m_n(text.size()) {}

    std::optional<qsizetype> firstMistake()
    {
        if (m_n >= 3 && QByteArrayView(m_p, 3) == QByteArrayView("\xEF\xBB\xBF"))
            m_i = 3;
        skipSpace();
        if (atEnd() || (m_p[m_i] != '{' && m_p[m_i] != '['))
            return m_i;
        // What may come next, and the brackets open around it.
        enum class Expect { Value, Name, AfterValue };
        std::vector<char> open;
        Expect expect = Expect::Value;
        for (;;) {
            skipSpace();
            if (expect == Expect::AfterValue && open.empty())
                return atEnd() ? std::nullopt : std::optional<qsizetype>(m_i);
            if (atEnd())
                return m_i;
            const char c = m_p[m_i];
            switch (expect) {
            case Expect::Value:
                if (c == '{' || c == '[') {
                    open.push_back(c);
                    ++m_i;
                    skipSpace();
                    if (!atEnd() && m_p[m_i] == closing(open.back())) {
                        ++m_i;
                        open.pop_back();
                        expect = Expect::AfterValue;
                    } else {
                        expect = c == '{' ? Expect::Name : Expect::Value;
                    }
                    break;
                }
                if (!(c == '"' ? string() : literalOrNumber()))
                    return m_mistake;
                expect = Expect::AfterValue;
                break;
            case Expect::Name:
                if (c != '"')
                    return m_i;
                if (!string())
                    return m_mistake;
                skipSpace();
                if (atEnd() || m_p[m_i] != ':')
                    return m_i;
                ++m_i;
                expect = Expect::Value;
                break;
            case Expect::AfterValue:
                if (c == closing(open.back())) {
                    ++m_i;
                    open.pop_back();
                    break;
                }
                if (c != ',')
                    return m_i;
                {
                    const qsizetype comma = m_i;
                    ++m_i;
                    skipSpace();
                    // "[1, 2,]": the comma is the mistake, not the bracket after it.
                    if (!atEnd() && m_p[m_i] == closing(open.back()))
                        return comma;
                }
                expect = open.back() == '{' ? Expect::Name : Expect::Value;
                break;
            }
        }
    }

private:
    static char closing(char opening) { return opening == '{' ? '}' : ']'; }
    bool atEnd() const { return m_i >= m_n; }
    void skipSpace()
    {
        while (!atEnd() && isSpace(m_p[m_i]))
            ++m_i;
    }
    bool fail(qsizetype at)
    {
        m_mistake = at;
        return false;
    }

    // The string whose opening quote is at m_i.
    bool string()
    {
        ++m_i;
        while (!atEnd()) {
            const char c = m_p[m_i];
            if (c == '"') {
                ++m_i;
                return true;
            }
            if (c == '\\') {
                if (m_i + 1 >= m_n)
                    return fail(m_n);
                if (m_p[m_i + 1] == 'u') {
                    for (qsizetype k = 2; k < 6; ++k) {
                        if (m_i + k >= m_n || !isHexDigit(m_p[m_i + k]))
                            return fail(m_i);
                    }
                    m_i += 6;
                    continue;
                }
                // Qt's parser takes any other byte after a backslash as it is, a lone byte of a
                // multi-byte character too (whose remaining bytes then break the string).
                m_i += 2;
                continue;
            }
            const qsizetype length = utf8SequenceLength(m_p + m_i, m_n - m_i);
            if (length == 0)
                return fail(m_i);
            m_i += length;
        }
        return fail(m_n);
    }

    // The literal or number that starts at m_i, as one token.
    bool literalOrNumber()
    {
        const qsizetype start = m_i;
        while (!atEnd() && isTokenChar(m_p[m_i]))
            ++m_i;
        const QByteArrayView token(m_p + start, m_i - start);
        if (token == "true" || token == "false" || token == "null" || (isNumber(token) && inDoubleRange(token)))
            return true;
        return fail(start);
    }

    const char* m_p;
    qsizetype m_n;
    qsizetype m_i = 0;
    qsizetype m_mistake = 0;
};

}  // namespace

std::optional<qsizetype> jsonMistakeOffset(QByteArrayView text)
{
    return Scanner(text).firstMistake();
}

}  // namespace gridhawk
