#include "app/crew_chief/crew_telemetry_packet.h"

#include "app/crew_chief/crew_json_reader.h"
#include "app/telemetry/reading_limits.h"
#include "app/telemetry/short_decimal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gridhawk {

namespace {

using Json = nlohmann::ordered_json;

// A datagram is at most 64 KiB, but nesting that deep would still cost a deep recursion when
// the parsed value is torn down; a real packet nests two levels.
constexpr int kMaxNesting = 32;

class DecodeError {
public:
    explicit DecodeError(QString message) : m_message(std::move(message)) { }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

bool isJsonWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isJsonWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isJsonWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool nestsTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

QString kindOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::object: return QStringLiteral("an object");
    case Json::value_t::array: return QStringLiteral("an array");
    case Json::value_t::string: return QStringLiteral("a text");
    case Json::value_t::boolean: return QStringLiteral("a bool");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("an integer");
    case Json::value_t::number_float: return QStringLiteral("a real number");
    default: return QStringLiteral("an unreadable value");
    }
}

[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value)
{
    throw DecodeError(QStringLiteral("key \"%1\" must be %2, got %3")
                          .arg(QLatin1String(key), QLatin1String(expected), kindOf(value)));
}

// The packet's keys, looked up in the order the feed sends them: each search starts after the
// key found last, so a packet in the usual order costs one step per key instead of a scan.
class Keys {
public:
    explicit Keys(const Json& object) : m_items(object.get_ref<const Json::object_t&>()) { }

    // The value of `key`, or nullptr when it is missing or null (both mean "use the default").
    const Json* find(const char* key)
    {
        const std::string_view wanted(key);
        const size_t n = m_items.size();
        for (size_t step = 0; step < n; ++step) {
            const size_t i = (m_next + step) % n;
            if (m_items[i].first == wanted) {
                m_next = i + 1;
                return m_items[i].second.is_null() ? nullptr : &m_items[i].second;
            }
        }
        return nullptr;
    }

private:
    const Json::object_t::Container& m_items;
    size_t m_next = 0;
};

template <typename Int>
Int saturated(double value)
{
    const double truncated = std::trunc(value);
    if (truncated <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (truncated >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(truncated);
}

// Kind "real number": a JSON number written with a fraction or an exponent.
double readRealNumber(Keys& object, const char* key, double fallback)
{
    const Json* value = object.find(key);
    if (!value)
        return fallback;
    if (!value->is_number_float())
        wrongKind(key, "a real number", *value);
    return value->get<double>();
}

// The simulator's "no lap time yet".
constexpr double kNoLapTime = -1.0;
bool isLapTime(double seconds)
{
    // No lap lasts a day, on the crew feed as on the overlay feed: read out, a longer one is
    // hundreds of digits.
    return seconds == kNoLapTime || (seconds >= 0.0 && seconds < limits::kMaxLapSeconds);
}

// Kind "real number" holding a lap time: seconds, or the simulator's -1 for none.
double readLapTime(Keys& object, const char* key, double fallback)
{
    const double seconds = readRealNumber(object, key, fallback);
    if (!isLapTime(seconds))
        throw DecodeError(QStringLiteral("key \"%1\" is out of range").arg(QLatin1String(key)));
    return seconds;
}

// Kind "integer": a JSON number written without fraction or exponent, in the range of Int.
template <typename Int>
Int readInteger(Keys& object, const char* key, Int fallback)
{
    const Json* value = object.find(key);
    if (!value)
        return fallback;
    if (!value->is_number_integer())
        wrongKind(key, "an integer", *value);
    const bool fits = value->is_number_unsigned()
        ? value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max())
        : value->get<std::int64_t>() >= std::numeric_limits<Int>::min()
            && value->get<std::int64_t>() <= std::numeric_limits<Int>::max();
    if (!fits)
        throw DecodeError(QStringLiteral("key \"%1\" is out of range").arg(QLatin1String(key)));
    return value->is_number_unsigned() ? static_cast<Int>(value->get<std::uint64_t>())
                                       : static_cast<Int>(value->get<std::int64_t>());
}

// Kind "number", kept as a real.
double readNumber(Keys& object, const char* key, double fallback)
{
    const Json* value = object.find(key);
    if (!value)
        return fallback;
    if (!value->is_number())
        wrongKind(key, "a number", *value);
    return value->get<double>();
}

// Kind "number", fraction dropped; values beyond the range of int are held at its ends.
int readNumberAsInt(Keys& object, const char* key, int fallback)
{
    const Json* value = object.find(key);
    if (!value)
        return fallback;
    if (!value->is_number())
        wrongKind(key, "a number", *value);
    // The parser refuses numbers beyond the range of double, so the value is finite.
    return saturated<int>(value->get<double>());
}

QString readText(Keys& object, const char* key, const QString& fallback)
{
    const Json* value = object.find(key);
    if (!value)
        return fallback;
    if (!value->is_string())
        wrongKind(key, "a text", *value);
    const auto& text = value->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool readBool(Keys& object, const char* key, bool fallback)
{
    const Json* value = object.find(key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongKind(key, "a bool", *value);
    return value->get<bool>();
}

QStringList readTextArray(Keys& object, const char* key)
{
    const Json* value = object.find(key);
    if (!value)
        return {};
    if (!value->is_array())
        wrongKind(key, "an array of texts", *value);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(value->size()));
    for (const Json& item : *value) {
        if (!item.is_string())
            throw DecodeError(QStringLiteral("key \"%1\" must hold only texts, got %2")
                                  .arg(QLatin1String(key), kindOf(item)));
        const auto& text = item.get_ref<const std::string&>();
        texts.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    return texts;
}

CrewTelemetryPacket readPacket(const Json& json)
{
    Keys o(json);
    CrewTelemetryPacket p;
    p.lapLastLapTime = readLapTime(o, "LapLastLapTime", p.lapLastLapTime);
    p.incidentCount = readInteger<qint64>(o, "IncidentCount", p.incidentCount);
    // A set of 32 flag bits.
    p.sessionFlags = readInteger<quint32>(o, "SessionFlags", static_cast<quint32>(p.sessionFlags));
    p.speedMph = readNumber(o, "SpeedMPH", p.speedMph);
    p.gear = readNumberAsInt(o, "Gear", p.gear);
    p.fuelLevel = readNumber(o, "FuelLevel", p.fuelLevel);
    p.carName = readText(o, "CarName", p.carName);
    p.sessionType = readText(o, "SessionType", p.sessionType);
    p.sessionState = readText(o, "SessionState", p.sessionState);
    p.lapDeltaToBest = readNumber(o, "LapDeltaToBest", p.lapDeltaToBest);
    p.lapDeltaToLast = readNumber(o, "LapDeltaToLast", p.lapDeltaToLast);
    p.steeringTorquePct = readNumber(o, "SteeringTorquePct", p.steeringTorquePct);
    p.throttle = readNumber(o, "Throttle", p.throttle);
    p.brake = readNumber(o, "Brake", p.brake);
    p.vertAccel = readNumber(o, "VertAccel", p.vertAccel);
    p.fuelUsePerHour = readNumber(o, "FuelUsePerHour", p.fuelUsePerHour);
    p.fuelLevelPct = readNumber(o, "FuelLevelPct", p.fuelLevelPct);
    p.tireSetsUsed = readNumberAsInt(o, "TireSetsUsed", p.tireSetsUsed);
    p.tireSetsAvailable = readNumberAsInt(o, "TireSetsAvailable", p.tireSetsAvailable);
    p.pitRepairLeft = readNumberAsInt(o, "PitRepairLeft", p.pitRepairLeft);
    p.optRepairLeft = readNumberAsInt(o, "OptRepairLeft", p.optRepairLeft);
    p.trackTemp = readNumber(o, "TrackTemp", p.trackTemp);
    p.trackWetness = readNumber(o, "TrackWetness", p.trackWetness);
    p.airTemp = readNumber(o, "AirTemp", p.airTemp);
    p.windVel = readNumber(o, "WindVel", p.windVel);
    p.myIncidentCount = readNumberAsInt(o, "MyIncidentCount", p.myIncidentCount);
    p.towTime = readNumber(o, "TowTime", p.towTime);
    p.sessionTimeRemaining = readNumber(o, "SessionTimeRemaining", p.sessionTimeRemaining);
    if (const Json* wet = o.find("WeatherDeclaredWet"))
        p.weatherDeclaredWet = wet->is_boolean() && wet->get<bool>();
    p.engineWarnings = readTextArray(o, "EngineWarnings");
    p.drivers = readText(o, "Drivers", p.drivers);
    p.gapAhead = readNumber(o, "GapAhead", p.gapAhead);
    p.gapBehind = readNumber(o, "GapBehind", p.gapBehind);
    p.carLeftRight = readInteger<int>(o, "CarLeftRight", p.carLeftRight);
    p.paceMode = readInteger<int>(o, "PaceMode", p.paceMode);
    p.currentPosition = readInteger<int>(o, "CurrentPosition", p.currentPosition);
    p.isInGarage = readBool(o, "IsInGarage", p.isInGarage);
    p.isOnTrack = readBool(o, "IsOnTrack", p.isOnTrack);
    p.onPitRoad = readBool(o, "OnPitRoad", p.onPitRoad);
    p.pitstopActive = readBool(o, "PitstopActive", p.pitstopActive);
    p.sessionLapsRemainEx = readInteger<int>(o, "SessionLapsRemainEx", p.sessionLapsRemainEx);
    p.sessionLapsTotal = readInteger<int>(o, "SessionLapsTotal", p.sessionLapsTotal);
    p.trackName = readText(o, "TrackName", p.trackName);
    return p;
}

// ---- Drivers text ----

std::string_view trimmedField(std::string_view text)
{
    return trimmed(text);
}

// A real number as the feed writes it: optional white space around, optional sign, decimal
// digits with an optional fraction and exponent. Infinities and NaN are not readable.
std::optional<double> parseReal(std::string_view text)
{
    text = trimmedField(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    if (const std::optional<double> value = readShortDecimal(text.data(), static_cast<std::ptrdiff_t>(text.size())))
        return value;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInt(std::string_view text)
{
    text = trimmedField(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "P3" and "3rd" both give 3: only the decimal digits count.
int parsePosition(std::string_view field)
{
    // Read as the digits joined into one number would be: none, or more than an int holds, is -1.
    qint64 value = 0;
    bool any = false;
    for (char c : field) {
        if (c < '0' || c > '9')
            continue;
        any = true;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return -1;
    }
    return any ? static_cast<int>(value) : -1;
}

double parseGapValue(std::string_view gap)
{
    // Every "+" and "s" goes, wherever it stands. A gap is a few characters long: kept on the
    // stack, a longer one in a string.
    char stack[32];
    std::string heap;
    char* kept = stack;
    if (gap.size() > sizeof stack) {
        heap.resize(gap.size());
        kept = heap.data();
    }
    size_t n = 0;
    for (char c : gap) {
        if (c != '+' && c != 's')
            kept[n++] = c;
    }
    return parseReal(std::string_view(kept, n)).value_or(-1.0);
}

QString utf8(std::string_view text)
{
    // Names, licences and gaps are ASCII nearly always: widened here directly, a few characters
    // each, instead of going through the general decoder.
    if (!text.empty()) {
        QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
        char16_t* wide = reinterpret_cast<char16_t*>(out.data());
        unsigned char seen = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            seen |= c;
            wide[i] = c;
        }
        if (seen < 0x80)
            return out;
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Fn>
void forEachPiece(std::string_view text, char separator, Fn&& fn)
{
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            fn(text.substr(start));
            return;
        }
        fn(text.substr(start, end - start));
        start = end + 1;
    }
}

// How many pieces forEachPiece gives.
qsizetype pieceCount(std::string_view text, char separator)
{
    qsizetype pieces = 1;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, at + 1))
        ++pieces;
    return pieces;
}

// Names, licences and gaps mostly repeat from packet to packet: each slot keeps the last text it
// gave with its bytes, and unchanged bytes share that text instead of converting them again. The
// texts are the same either way. Per thread, so the parser stays free to call from anywhere.
constexpr qsizetype kCachedEntries = 128;

struct TextSlot {
    std::string bytes;
    QString text;
};

struct EntryTexts {
    TextSlot name, license, gap;
};

QString cachedUtf8(TextSlot* slot, std::string_view bytes)
{
    if (!slot)
        return utf8(bytes);
    if (slot->bytes != bytes || (bytes.empty() && slot->text.isNull())) {
        slot->bytes.assign(bytes);
        slot->text = utf8(bytes);
    }
    return slot->text;
}

// Reads one entry into `entry` (fresh, in its list already); false when it has fewer than 5
// fields, and `entry` is then to be dropped.
bool parseEntry(std::string_view entryText, EntryTexts* cache, CrewDriverEntry& entry)
{
    // One pass over the entry: its fields are a few characters each.
    std::string_view fields[6];
    int count = 0;
    size_t fieldStart = 0;
    for (size_t i = 0; i <= entryText.size(); ++i) {
        if (i < entryText.size() && entryText[i] != '|')
            continue;
        if (count < 6)
            fields[count] = entryText.substr(fieldStart, i - fieldStart);
        ++count;
        fieldStart = i + 1;
    }
    if (count < 5)
        return false;
    entry.name = cachedUtf8(cache ? &cache->name : nullptr, fields[0]);
    entry.position = parsePosition(fields[1]);
    entry.lastLapTime = parseReal(fields[2]).value_or(kNoLapTime);
    if (!isLapTime(entry.lastLapTime))
        entry.lastLapTime = kNoLapTime;
    entry.license = cachedUtf8(cache ? &cache->license : nullptr, fields[3]);
    entry.iRating = parseInt(fields[4]).value_or(0);
    if (count >= 6)
        entry.gap = cachedUtf8(cache ? &cache->gap : nullptr, fields[5]);
    entry.gapValue = parseGapValue(count >= 6 ? fields[5] : std::string_view("+0.00s"));
    return true;
}

void assignNeighbourGaps(CrewDriverList& drivers)
{
    const qsizetype n = drivers.size();
    for (qsizetype i = 0; i < n; ++i) {
        CrewDriverEntry& entry = drivers[i];
        entry.gapToAhead = -1.0;
        entry.gapToBehind = -1.0;
        if (i > 0 && drivers[i - 1].gapValue != -1.0)
            entry.gapToAhead = std::max(0.0, entry.gapValue - drivers[i - 1].gapValue);
        if (i + 1 < n && drivers[i + 1].gapValue != -1.0)
            entry.gapToBehind = std::max(0.0, drivers[i + 1].gapValue - entry.gapValue);
    }
}

}  // namespace

QVariantMap CrewDriverEntry::toVariantMap() const
{
    return {
        {QStringLiteral("Name"), name},
        {QStringLiteral("Position"), position},
        {QStringLiteral("LastLapTime"), lastLapTime},
        {QStringLiteral("License"), license},
        {QStringLiteral("IRating"), iRating},
        {QStringLiteral("Gap"), gap},
        {QStringLiteral("GapValue"), gapValue},
        {QStringLiteral("GapToAhead"), gapToAhead},
        {QStringLiteral("GapToBehind"), gapToBehind},
    };
}

CrewPacketDecodeResult decodeCrewTelemetryPacket(const QByteArray& datagram)
{
    const std::string_view text = trimmed(std::string_view(datagram.constData(), static_cast<size_t>(datagram.size())));
    if (text.empty())
        return {std::nullopt, QStringLiteral("the datagram holds no JSON text")};
    // The quick reader reads a valid text nested no deeper than the limit, which is what the
    // checks below would let through; anything else takes the checks and the general parser.
    std::optional<Json> quick = readCrewJsonQuickly(text, kMaxNesting);
    if (!quick && nestsTooDeep(text))
        return {std::nullopt, QStringLiteral("the JSON text nests deeper than %1 levels").arg(kMaxNesting)};
    const Json json = quick ? std::move(*quick) : Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return {std::nullopt, QStringLiteral("the datagram is not valid JSON in UTF-8")};
    if (!json.is_object())
        return {std::nullopt, QStringLiteral("the JSON text is %1, not an object").arg(kindOf(json))};
    try {
        return {readPacket(json), {}};
    } catch (const DecodeError& error) {
        return {std::nullopt, error.message()};
    }
}

namespace {

// Copies `text` into `out` a byte a character when every character is ASCII; false otherwise.
bool narrowAscii(QStringView text, std::string& out)
{
    const char16_t* p = text.utf16();
    const size_t n = static_cast<size_t>(text.size());
    out.resize(n);
    char* narrow = out.data();
    size_t i = 0;
#if defined(__SSE2__)
    __m128i seen = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        seen = _mm_or_si128(seen, _mm_or_si128(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow + i), _mm_packus_epi16(low, high));
    }
    // Any bit from 0x80 up in any character means a character beyond ASCII.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(seen, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                          _mm_setzero_si128()))
        != 0xFFFF)
        return false;
#endif
    char16_t rest = 0;
    for (; i < n; ++i) {
        rest |= p[i];
        narrow[i] = static_cast<char>(p[i]);
    }
    return rest < 0x80;
}

// A stable sort of (position, index) pairs, then one move per entry: cheaper than moving whole
// entries through a merge sort.
CrewDriverList sortedByPosition(CrewDriverList drivers)
{
    std::vector<std::pair<int, qsizetype>> order;
    order.reserve(static_cast<size_t>(drivers.size()));
    for (qsizetype i = 0; i < drivers.size(); ++i)
        order.emplace_back(drivers[i].position, i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    CrewDriverList sorted;
    sorted.reserve(drivers.size());
    for (const auto& [position, i] : order)
        sorted.append(std::move(drivers[i]));
    return sorted;
}

}  // namespace

CrewDriverList parseCrewDrivers(std::string_view text)
{
    thread_local std::vector<EntryTexts> cache(kCachedEntries);
    CrewDriverList drivers;
    drivers.reserve(pieceCount(text, ';'));
    qsizetype index = 0;
    forEachPiece(text, ';', [&](std::string_view entryText) {
        EntryTexts* slot = index < kCachedEntries ? &cache[static_cast<size_t>(index)] : nullptr;
        ++index;
        if (!parseEntry(entryText, slot, drivers.emplaceBack()))
            drivers.removeLast();
    });
    const auto byPosition = [](const CrewDriverEntry& a, const CrewDriverEntry& b) { return a.position < b.position; };
    if (!std::is_sorted(drivers.cbegin(), drivers.cend(), byPosition))
        drivers = sortedByPosition(std::move(drivers));
    assignNeighbourGaps(drivers);
    return drivers;
}

CrewDriverList parseCrewDrivers(const QString& text)
{
    // The text is ASCII nearly always: narrowed into a buffer kept from call to call rather than
    // encoded into a new array each packet. Anything else is encoded as UTF-8.
    thread_local std::string narrow;
    if (narrowAscii(text, narrow))
        return parseCrewDrivers(std::string_view(narrow));
    const QByteArray bytes = text.toUtf8();
    return parseCrewDrivers(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QString crewSideName(qint64 carLeftRight)
{
    switch (carLeftRight) {
    case 1: return QStringLiteral("Clear");
    case 2: return QStringLiteral("Car Left");
    case 3: return QStringLiteral("Car Right");
    case 4: return QStringLiteral("Car Left and Right");
    case 5: return QStringLiteral("Two Cars Left");
    case 6: return QStringLiteral("Two Cars Right");
    default: return QStringLiteral("Off");
    }
}

QString crewPaceModeName(qint64 paceMode)
{
    switch (paceMode) {
    case 0: return QStringLiteral("Single File Start");
    case 1: return QStringLiteral("Double File Start");
    case 2: return QStringLiteral("Single File Restart");
    case 3: return QStringLiteral("Double File Restart");
    case 4: return QStringLiteral("Not Pacing");
    default: return QStringLiteral("Unknown");
    }
}

}  // namespace gridhawk
