#include "app/crew_chief/crew_json_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gridhawk {

namespace {

using Json = nlohmann::ordered_json;

// A reader for the packets the feed sends, several times quicker than the general parser: one
// pass, strings copied in runs rather than a character at a time. It reads the common forms only
// (the strict JSON grammar, UTF-8 checked as the general parser checks it, the escapes other than
// \u) and gives up on anything else: a "\u" escape, a byte-order mark, a number beyond 64 bits or
// out of the range of double, any error. Whatever it gives up on goes to the general parser, so
// the result, or the refusal, is always that parser's.
class FastJsonReader {
public:
    // The recursion stays bounded whatever the caller asks for.
    static constexpr int kMaxDepth = 64;

    FastJsonReader(std::string_view text, int maxDepth)
        : m_p(text.data()), m_end(text.data() + text.size()), m_maxDepth(std::min(maxDepth, kMaxDepth))
    {
    }

    std::optional<Json> read()
    {
        Json value;
        if (!readValue(value))
            return std::nullopt;
        skipSpace();
        if (m_p != m_end)
            return std::nullopt;
        return value;
    }

private:
    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool readValue(Json& out)
    {
        skipSpace();
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{': return readObject(out);
        case '[': return readArray(out);
        case '"': {
            std::string text;
            if (!readString(text))
                return false;
            out = std::move(text);
            return true;
        }
        case 't': return readLiteral("true", out, Json(true));
        case 'f': return readLiteral("false", out, Json(false));
        case 'n': return readLiteral("null", out, Json(nullptr));
        default: return readNumber(out);
        }
    }

    bool readLiteral(std::string_view word, Json& out, Json value)
    {
        if (static_cast<size_t>(m_end - m_p) < word.size() || std::string_view(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        out = std::move(value);
        return true;
    }


    bool readObject(Json& out)
    {
        ++m_p;  // '{'
        const Depth depth(m_depth);
        if (m_depth > m_maxDepth)
            return false;
        out = Json::object();
        skipSpace();
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return true;
        }
        std::string key;
        Json::object_t& items = out.get_ref<Json::object_t&>();
        // A packet has about fifty keys: room for them up front spares the copies of growing.
        if (m_depth == 1)
            items.reserve(64);
        // One bit per key length and first character: a key whose bit is clear is new and is
        // appended without a search through the keys so far.
        std::uint64_t seen = 0;
        while (true) {
            skipSpace();
            if (m_p == m_end || *m_p != '"' || !readString(key))
                return false;
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                return false;
            ++m_p;
            const std::uint64_t bit = std::uint64_t(1) << ((key.size() * 7 + (key.empty() ? 0 : key[0])) % 64);
            Json* slot = nullptr;
            if (seen & bit) {
                // A repeated key keeps its first place and takes the last value, as the general parser does.
                slot = &out[key];
            } else {
                items.Container::emplace_back(key, Json());
                slot = &items.back().second;
            }
            seen |= bit;
            if (!readValue(*slot))
                return false;
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == '}') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
        }
    }

    bool readArray(Json& out)
    {
        ++m_p;  // '['
        const Depth depth(m_depth);
        if (m_depth > m_maxDepth)
            return false;
        out = Json::array();
        skipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        while (true) {
            Json item;
            if (!readValue(item))
                return false;
            out.push_back(std::move(item));
            skipSpace();
            if (m_p == m_end)
                return false;
            if (*m_p == ']') {
                ++m_p;
                return true;
            }
            if (*m_p != ',')
                return false;
            ++m_p;
        }
    }

    // The length of the UTF-8 sequence at m_p when it is well formed (no overlong forms, no
    // surrogates, nothing above U+10FFFF); 0 when it is not.
    int utf8Sequence() const
    {
        const auto byte = [&](ptrdiff_t i) { return static_cast<unsigned char>(m_p[i]); };
        const ptrdiff_t left = m_end - m_p;
        const unsigned char b0 = byte(0);
        const auto cont = [&](ptrdiff_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
            return i < left && byte(i) >= lo && byte(i) <= hi;
        };
        if (b0 >= 0xC2 && b0 <= 0xDF)
            return cont(1) ? 2 : 0;
        if (b0 == 0xE0)
            return cont(1, 0xA0) && cont(2) ? 3 : 0;
        if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF)
            return cont(1) && cont(2) ? 3 : 0;
        if (b0 == 0xED)
            return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (b0 == 0xF0)
            return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        if (b0 >= 0xF1 && b0 <= 0xF3)
            return cont(1) && cont(2) && cont(3) ? 4 : 0;
        if (b0 == 0xF4)
            return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }

    bool readString(std::string& out)
    {
        ++m_p;  // '"'
        out.clear();
        while (true) {
            const char* run = m_p;
            m_p = plainRunEnd(m_p, m_end);
            out.append(run, m_p);
            if (m_p == m_end)
                return false;
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (m_end - m_p < 2)
                    return false;
                const char escaped = m_p[1];
                const char* simple = std::strchr("\"\\/bfnrt", escaped);
                if (escaped == '\0' || !simple)
                    return false;  // "\u" and anything unknown
                static constexpr char kMeaning[] = "\"\\/\b\f\n\r\t";
                out.push_back(kMeaning[simple - "\"\\/bfnrt"]);
                m_p += 2;
                continue;
            }
            const int length = utf8Sequence();
            if (length == 0)
                return false;
            out.append(m_p, static_cast<size_t>(length));
            m_p += length;
        }
    }

    static bool isPlain(char c)
    {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80 && c != '"' && c != '\\';
    }

    // The end of the run of plain characters from `p`: printable ASCII other than a quote or a
    // backslash, which a string holds as they are. The Drivers text is a few kilobytes of them,
    // so sixteen bytes are tested at once where the processor allows it.
    static const char* plainRunEnd(const char* p, const char* end)
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (end - p >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Signed: bytes from 0x80 up read as negative, so they fall below the space too.
            const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                               _mm_cmplt_epi8(chunk, space));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
            if (mask)
                return p + std::countr_zero(mask);
            p += 16;
        }
#endif
        while (p != end && isPlain(*p))
            ++p;
        return p;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool readNumber(Json& out)
    {
        const char* start = m_p;
        const bool negative = *m_p == '-';
        if (negative)
            ++m_p;
        if (m_p == m_end || !isDigit(*m_p))
            return false;
        if (*m_p == '0')
            ++m_p;
        else
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        bool whole = true;
        if (m_p != m_end && *m_p == '.') {
            whole = false;
            ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            whole = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (m_p == m_end || !isDigit(*m_p))
                return false;
            while (m_p != m_end && isDigit(*m_p))
                ++m_p;
        }
        if (whole && negative) {
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(start, m_p, value);
            if (error != std::errc() || end != m_p)
                return false;
            out = value;
            return true;
        }
        if (whole) {
            std::uint64_t value = 0;
            const auto [end, error] = std::from_chars(start, m_p, value);
            if (error != std::errc() || end != m_p)
                return false;
            out = value;
            return true;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(start, m_p, value);
        if (error != std::errc() || end != m_p || !std::isfinite(value))
            return false;
        out = value;
        return true;
    }

    struct Depth {
        explicit Depth(int& depth) : m_depth(depth) { ++m_depth; }
        ~Depth() { --m_depth; }
        int& m_depth;
    };

    const char* m_p;
    const char* m_end;
    const int m_maxDepth;
    int m_depth = 0;
};

}  // namespace

std::optional<nlohmann::ordered_json> readCrewJsonQuickly(std::string_view text, int maxDepth)
{
    return FastJsonReader(text, maxDepth).read();
}

}  // namespace gridhawk
