#include "app/telemetry/overlay_record.h"

#include "app/telemetry/reading_limits.h"
#include "app/telemetry/short_decimal.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gridhawk {

namespace {

// The parts of one group; at most kCoreFieldCount are kept.
struct Fields {
    QStringView parts[kCoreFieldCount];
    qsizetype count = 0;
    qsizetype size() const { return count; }
    QStringView operator[](qsizetype i) const { return parts[i]; }
};

// Cuts one group, starting at `start`, at every `separator` until the next ";" or the end of the
// text, keeping empty parts; after `limit` parts the rest of the group is skipped (the caller
// ignores it anyway, and an oversized datagram must not cost more than it needs). Returns where
// the group ends. Fields are a few characters long, so a search call per field would cost more
// than the scan; eight characters are tested at once where the processor allows it.
qsizetype splitGroup(QStringView text, qsizetype start, char16_t separator, Fields& out, qsizetype limit)
{
    out.count = 0;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype fieldStart = start;
    const auto cut = [&](qsizetype at) {
        if (out.count < limit)
            out.parts[out.count++] = QStringView(p + fieldStart, at - fieldStart);
        fieldStart = at + 1;
    };
    qsizetype i = start;
    bool groupEnded = false;
#if defined(__SSE2__)
    const __m128i groupEnds = _mm_set1_epi16(static_cast<short>(u';'));
    const __m128i separators = _mm_set1_epi16(static_cast<short>(separator));
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Two mask bits per character.
        const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, groupEnds)));
        unsigned cuts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, separators)));
        if (ends)
            cuts &= (1u << std::countr_zero(ends)) - 1;
        while (cuts) {
            cut(i + std::countr_zero(cuts) / 2);
            cuts &= cuts - 1;
            cuts &= cuts - 1;
        }
        if (ends) {
            i += std::countr_zero(ends) / 2;
            groupEnded = true;
            break;
        }
    }
#endif
    for (; !groupEnded && i < n; ++i) {
        const char16_t ch = p[i];
        if (ch == u';')
            break;
        if (ch == separator)
            cut(i);
    }
    cut(i);
    return i;
}

// The feed writes plain decimals ("-12.375", "4200"). Those are read with std::from_chars from a
// narrow copy on the stack; any other form (blanks, a sign "+", an exponent, "inf", a long
// field, a value out of range) goes to Qt's reader, so every field reads exactly as before.
constexpr qsizetype kFastFieldLength = 40;

// Copies `field` into `out` when it is "-?digits(.digits)?"; the length, or 0 when it is not.
qsizetype plainDecimal(QStringView field, char (&out)[kFastFieldLength], bool allowFraction)
{
    const qsizetype n = field.size();
    if (n == 0 || n > kFastFieldLength)
        return 0;
    const char16_t* p = field.utf16();
    qsizetype i = p[0] == u'-' ? 1 : 0;
    out[0] = '-';
    const qsizetype intStart = i;
    while (i < n && p[i] >= u'0' && p[i] <= u'9') {
        out[i] = static_cast<char>(p[i]);
        ++i;
    }
    if (i == intStart)
        return 0;
    if (i < n && allowFraction && p[i] == u'.') {
        out[i++] = '.';
        const qsizetype fracStart = i;
        while (i < n && p[i] >= u'0' && p[i] <= u'9') {
            out[i] = static_cast<char>(p[i]);
            ++i;
        }
        if (i == fracStart)
            return 0;
    }
    return i == n ? n : 0;
}

std::optional<double> parsedNumber(QStringView field)
{
    if (const std::optional<double> value = readShortDecimal(field.utf16(), field.size()))
        return value;
    char narrow[kFastFieldLength];
    if (const qsizetype n = plainDecimal(field, narrow, true)) {
        double value = 0;
        const auto [end, error] = std::from_chars(narrow, narrow + n, value);
        if (error == std::errc() && end == narrow + n)
            return value;
    }
    bool ok = false;
    const double value = field.toDouble(&ok);
    if (ok)
        return value;
    // Qt refuses a number beyond a double's range but hands back its infinity: it is that
    // infinity, not a field without a number, so "1e999" is read exactly as "inf" is.
    if (std::isinf(value))
        return value;
    return std::nullopt;
}

// What a number field holds. A reading that is not finite ("inf", "nan", or a value beyond the
// range of a double) is no reading: the field keeps its default as if it did not parse, so a lap
// time is no lap time, a temperature or a G value reads as absent, and nothing downstream ever
// computes with an infinity or a NaN (inf - inf in a lap difference, a peak stuck at infinity).
std::optional<double> finiteNumber(QStringView field)
{
    const std::optional<double> value = parsedNumber(field);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

double number(QStringView field, double fallback)
{
    return finiteNumber(field).value_or(fallback);
}

// A reading within what its field can mean, from `low` to `high`; beyond that it is no reading,
// as an infinity is: a fuel level of 1e308 % or a lap of 1e20 s would only reach the screen as a
// text no overlay holds.
std::optional<double> numberWithin(QStringView field, double low, double high)
{
    const std::optional<double> value = finiteNumber(field);
    return value && *value >= low && *value <= high ? value : std::nullopt;
}

double reading(QStringView field, double fallback, double low, double high)
{
    return numberWithin(field, low, high).value_or(fallback);
}

std::optional<double> lapTime(QStringView field)
{
    return numberWithin(field, -limits::kMaxLapSeconds, limits::kMaxLapSeconds);
}

double lapReading(QStringView field, double fallback)
{
    return lapTime(field).value_or(fallback);
}

double temperature(QStringView field)
{
    return reading(field, 0, limits::kMinCelsius, limits::kMaxCelsius);
}

double gReading(QStringView field)
{
    return reading(field, 0, -limits::kMaxG, limits::kMaxG);
}

qint64 integer(QStringView field, qint64 fallback)
{
    char narrow[kFastFieldLength];
    if (const qsizetype n = plainDecimal(field, narrow, false)) {
        qint64 value = 0;
        const auto [end, error] = std::from_chars(narrow, narrow + n, value);
        if (error == std::errc() && end == narrow + n)
            return value;
    }
    bool ok = false;
    const qint64 value = field.toLongLong(&ok, 10);
    return ok ? value : fallback;
}

qint64 integerReading(QStringView field, qint64 fallback, double low, double high)
{
    const qint64 value = integer(field, fallback);
    return value >= low && value <= high ? value : fallback;
}

// Most texts of a record repeat those of the one before (names, cars, ratings, the track): each
// slot keeps the text it last gave, and an unchanged field shares it instead of allocating a new
// string. The results are the same texts; only the allocations go. Per thread, so the decoder
// stays free to call from anywhere.
constexpr qsizetype kCachedDriverGroups = 128;
enum CoreTextSlot { Gear, Track, License, Safety, IRating, CarLeftRight, LapsRemaining, PlayerName, CoreTextSlots };

struct TextCache {
    QString core[CoreTextSlots];
    QString drivers[kCachedDriverGroups][kDriverFieldCount];
    qint64 flags = 0;
    QString flagText = QStringLiteral("None");
};

// Kept out of line: inlined, the compiler looks the per-thread address up again after every call
// that touches it (ten times per driver group) instead of once per record.
Q_NEVER_INLINE TextCache& textCache()
{
    thread_local TextCache cache;
    return cache;
}

// Sets `out` to the slot's text, after replacing the slot's text when the field differs from it.
// Fields are a few characters long: a plain loop beats a call to a general compare, and the copy
// is made inline rather than through the library's assignment.
void shareText(QString& slot, QStringView field, QString& out)
{
    const qsizetype n = field.size();
    bool same = slot.size() == n;
    if (same) {
        const char16_t* a = reinterpret_cast<const char16_t*>(slot.constData());
        const char16_t* b = field.utf16();
        char16_t differ = 0;
        for (qsizetype i = 0; i < n; ++i)
            differ |= a[i] ^ b[i];
        same = differ == 0;
    }
    if (!same)
        slot = field.toString();
    out = QString(slot);
}

bool hasIntegerForm(double value)
{
    // The truncation to a 64-bit integer is defined from -2^63 (the lowest integer itself) up to,
    // but not including, 2^63.
    return std::isfinite(value) && value >= -9223372036854775808.0 && value < 9223372036854775808.0;
}

QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

struct FlagName {
    int bit;
    const char* name;
};

constexpr FlagName kFlagNames[] = {
    {0, "Checkered"},    {1, "White"},        {2, "Green"},
    {3, "Yellow"},       {4, "Red"},          {5, "Blue"},
    {6, "Debris"},       {7, "Crossed"},      {8, "Yellow Waving"},
    {9, "One Lap To Green"}, {10, "Green Held"}, {11, "10 To Go"},
    {12, "5 To Go"},     {13, "Random Waving"}, {14, "Caution"},
    {15, "Caution Waving"}, {16, "Black"},    {17, "Disqualify"},
    {19, "Furled"},      {20, "Repair"},
};

// Fills `standing` (fresh) from a driver group's fields.
void fillStanding(DriverStanding& standing, const Fields& f, qsizetype group, TextCache& cache)
{
    QString* fields[kDriverFieldCount] = {&standing.name,         &standing.car,          &standing.position,
                                          &standing.bestLapTime,  &standing.licenseClass, &standing.safetyRating,
                                          &standing.iRating,      &standing.lastLapTime,  &standing.lapDistPct,
                                          &standing.inPit};
    if (group >= kCachedDriverGroups) {
        for (qsizetype i = 0; i < kDriverFieldCount; ++i)
            *fields[i] = f[i].toString();
        return;
    }
    QString(&slot)[kDriverFieldCount] = cache.drivers[group];
    for (qsizetype i = 0; i < kDriverFieldCount; ++i)
        shareText(slot[i], f[i], *fields[i]);
}

}  // namespace

QString decodeSessionFlags(qint64 flags)
{
    QString names;
    for (const FlagName& flag : kFlagNames) {
        if (flags & (qint64(1) << flag.bit)) {
            if (!names.isEmpty())
                names += QStringLiteral(", ");
            names += QLatin1String(flag.name);
        }
    }
    return names.isEmpty() ? QStringLiteral("None") : names;
}

QString skiesName(qint64 skies)
{
    static const char* const names[] = {"Clear", "Partly Cloudy", "Mostly Cloudy", "Overcast"};
    return QLatin1String(names[std::clamp<qint64>(skies, 0, 3)]);
}

QString trackWetnessName(double wetness)
{
    static const char* const names[] = {"Unknown",     "Dry",            "Mostly Dry", "Very Lightly Wet",
                                        "Lightly Wet", "Moderately Wet", "Very Wet",   "Extremely Wet"};
    // NaN has no place on the scale: it reads as unknown rather than as an undefined rounding.
    const double clamped = std::isnan(wetness) ? 0.0 : std::clamp(wetness, 0.0, 7.0);
    return QLatin1String(names[std::lround(clamped)]);
}

QString OverlayDecodeResult::rejectionMessage() const
{
    switch (status) {
    case Status::Accepted:
        return {};
    case Status::Empty:
        return QStringLiteral("⚠️ Received EMPTY UDP packet.");
    case Status::InvalidUtf8:
        return QStringLiteral("❌ Dropped overlay datagram: payload is not valid UTF-8");
    case Status::InvalidFormat:
        return QStringLiteral("⚠️ Invalid UDP overlay data format: ") + text;
    case Status::InvalidCore:
        return QStringLiteral("⚠️ Invalid core overlay telemetry data: ") + text;
    case Status::InvalidSpeed:
        return QStringLiteral("❌ Dropped overlay datagram: Speed has no integer value");
    case Status::SpeedOutOfRange:
        return QStringLiteral("❌ Dropped overlay datagram: Speed is beyond %1 mph").arg(limits::kMaxSpeedMph);
    }
    return {};
}

OverlayDecodeResult decodeOverlayRecord(QByteArrayView datagram)
{
    OverlayDecodeResult result;
    if (datagram.isEmpty()) {
        result.status = OverlayDecodeResult::Status::Empty;
        return result;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(datagram);
    if (decoder.hasError()) {
        result.status = OverlayDecodeResult::Status::InvalidUtf8;
        return result;
    }
    // Trimmed in place: the text is kept once, and every field below is a view into it.
    result.text = std::move(decoded).trimmed();
    const QStringView text = result.text;

    const qsizetype firstGroupEnd = text.indexOf(QLatin1Char(';'));
    if (firstGroupEnd < 0) {
        result.status = OverlayDecodeResult::Status::InvalidFormat;
        return result;
    }

    Fields f;
    splitGroup(text, 0, u',', f, kCoreFieldCount);
    if (f.size() < kCoreFieldCount) {
        result.status = OverlayDecodeResult::Status::InvalidCore;
        return result;
    }

    // Speed alone drops the record when it has no integer form: every screen shows it.
    const double speed = parsedNumber(f[0]).value_or(0);
    if (!hasIntegerForm(speed)) {
        result.status = OverlayDecodeResult::Status::InvalidSpeed;
        return result;
    }

    if (std::abs(std::trunc(speed)) > limits::kMaxSpeedMph) {
        result.status = OverlayDecodeResult::Status::SpeedOutOfRange;
        return result;
    }

    TextCache& cache = textCache();
    CoreTelemetry& c = result.record.core;
    c.speed = static_cast<qint64>(speed);
    c.rpm = integerReading(f[1], 0, 0, limits::kMaxRpm);
    shareText(cache.core[Gear], f[2], c.gear);
    c.fuel = reading(f[3], 100, 0, limits::kMaxFuelPercent);
    shareText(cache.core[Track], f[4], c.track);
    c.throttle = reading(f[5], 0, 0, limits::kMaxPedal);
    c.brake = reading(f[6], 0, 0, limits::kMaxPedal);
    c.incidents = integerReading(f[7], 0, 0, limits::kMaxIncidents);
    c.bestLap = lapReading(f[8], -1);
    c.redlineRpm = number(f[9], 9000);
    c.shiftRpm = number(f[10], 9000);
    c.idleRpm = number(f[11], 1500);
    shareText(cache.core[License], f[12], c.licenseClass);
    shareText(cache.core[Safety], f[13], c.safetyRating);
    shareText(cache.core[IRating], f[14], c.iRating);
    shareText(cache.core[CarLeftRight], f[15], c.carLeftRight);
    c.tempLF = temperature(f[16]);
    c.tempRF = temperature(f[17]);
    c.tempLR = temperature(f[18]);
    c.tempRR = temperature(f[19]);
    c.liveDelta = lapReading(f[20], 0);
    c.position = integerReading(f[21], -1, -1, limits::kMaxPosition);
    shareText(cache.core[LapsRemaining], f[22], c.lapsRemaining);
    shareText(cache.core[PlayerName], f[23], c.playerName);
    c.lastLap = lapReading(f[24], -1);
    c.inPit = f[25].compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    c.latAccel = number(f[26], 0);
    c.longAccel = number(f[27], 0);
    c.vertAccel = number(f[28], 0);
    c.steeringAngle = number(f[29], 0);
    c.steeringTorquePct = number(f[30], 0);
    c.lat = number(f[31], 0);
    c.lon = number(f[32], 0);
    c.alt = number(f[33], 0);
    c.latG = gReading(f[34]);
    c.longG = gReading(f[35]);
    c.vertG = gReading(f[36]);
    c.trackTemp = temperature(f[37]);
    c.airTemp = temperature(f[38]);
    c.humidity = reading(f[39], 0, 0, limits::kMaxHumidity);
    c.windSpeed = reading(f[40], 0, 0, limits::kMaxWindSpeed);
    c.windDirection = reading(f[41], 0, -limits::kMaxWindDirection, limits::kMaxWindDirection);
    c.skies = integer(f[42], 0);
    c.trackWetness = number(f[43], 0);
    c.wetDeclared = f[44] == QLatin1String("1");
    c.flags = integerReading(f[45], 0, 0, limits::kMaxSessionFlags);
    if (c.flags != cache.flags) {
        cache.flags = c.flags;
        cache.flagText = decodeSessionFlags(c.flags);
    }
    c.flagText = cache.flagText;
    c.sector1 = lapReading(f[46], 0);
    c.sector2 = lapReading(f[47], 0);
    c.sector3 = lapReading(f[48], 0);
    c.bestSector1 = lapReading(f[49], 0);
    c.bestSector2 = lapReading(f[50], 0);
    c.bestSector3 = lapReading(f[51], 0);

    OverlayRecord& r = result.record;
    Standings& standings = r.standings;
    // A full field sends 64 groups; a group has at least 10 characters. The list is made at its
    // likely length at once (cheaper than growing it a standing at a time) and cut to the groups
    // read.
    standings.resize(std::min<qsizetype>(64, (text.size() - firstGroupEnd) / 10));
    qsizetype filled = 0;
    qsizetype start = firstGroupEnd + 1;
    while (start <= text.size()) {
        start = splitGroup(text, start, u'|', f, kDriverFieldCount) + 1;
        if (f.size() < kDriverFieldCount)
            continue;
        if (f[0] == c.playerName) {
            r.playerGroupFound = true;
            r.playerLastLap = lapReading(f[7], -1);
            r.playerBestLap = lapTime(f[3]);
        }
        if (filled == standings.size())
            standings.emplaceBack();
        fillStanding(standings.data()[filled], f, filled, cache);
        ++filled;
    }
    standings.resize(filled);
    result.status = OverlayDecodeResult::Status::Accepted;
    return result;
}

QString rawRecordLogLine(const QString& text)
{
    return QStringLiteral("📡 RAW UDP OVERLAY DATA RECEIVED: ") + text;
}

QString parsedCoreLogLine(const CoreTelemetry& c)
{
    const QString n = QStringLiteral(", ");
    QString line;
    line.reserve(1024);
    line += QStringLiteral("✅ Parsed Core Telemetry: ");
    line += QStringLiteral("Speed=") + QString::number(c.speed) + n;
    line += QStringLiteral("RPM=") + QString::number(c.rpm) + n;
    line += QStringLiteral("Gear=") + c.gear + n;
    line += QStringLiteral("Fuel=") + numberText(c.fuel) + n;
    line += QStringLiteral("Track=") + c.track + n;
    line += QStringLiteral("Throttle=") + numberText(c.throttle) + n;
    line += QStringLiteral("Brake=") + numberText(c.brake) + n;
    line += QStringLiteral("Incidents=") + QString::number(c.incidents) + n;
    line += QStringLiteral("Best Lap=") + numberText(c.bestLap) + n;
    line += QStringLiteral("RedlineRPM=") + numberText(c.redlineRpm) + n;
    line += QStringLiteral("ShiftRPM=") + numberText(c.shiftRpm) + n;
    line += QStringLiteral("IdleRPM=") + numberText(c.idleRpm) + n;
    line += QStringLiteral("License Class=") + c.licenseClass + n;
    line += QStringLiteral("Safety Rating=") + c.safetyRating + n;
    line += QStringLiteral("iRating=") + c.iRating + n;
    line += QStringLiteral("CarLeftRight=") + c.carLeftRight + n;
    line += QStringLiteral("LF Temp=") + numberText(c.tempLF) + n;
    line += QStringLiteral("RF Temp=") + numberText(c.tempRF) + n;
    line += QStringLiteral("LR Temp=") + numberText(c.tempLR) + n;
    line += QStringLiteral("RR Temp=") + numberText(c.tempRR) + n;
    line += QStringLiteral("Live Delta=") + numberText(c.liveDelta) + n;
    line += QStringLiteral("Current Position=") + QString::number(c.position) + n;
    line += QStringLiteral("Laps Remaining=") + c.lapsRemaining + n;
    line += QStringLiteral("Player Name=") + c.playerName + n;
    line += QStringLiteral("Last Lap=") + numberText(c.lastLap) + n;
    line += QStringLiteral("LatAccel=") + numberText(c.latAccel) + n;
    line += QStringLiteral("LongAccel=") + numberText(c.longAccel) + n;
    line += QStringLiteral("VertAccel=") + numberText(c.vertAccel) + n;
    line += QStringLiteral("SteeringAngle=") + numberText(c.steeringAngle) + n;
    line += QStringLiteral("SteeringTorquePct=") + numberText(c.steeringTorquePct) + n;
    line += QStringLiteral("Lat=") + numberText(c.lat) + n;
    line += QStringLiteral("Lon=") + numberText(c.lon) + n;
    line += QStringLiteral("Alt=") + numberText(c.alt) + n;
    line += QStringLiteral("LatG=") + fixed(c.latG, 2) + n;
    line += QStringLiteral("LongG=") + fixed(c.longG, 2) + n;
    line += QStringLiteral("VertG=") + fixed(c.vertG, 2) + n;
    line += QStringLiteral("Flags=") + c.flagText + n;
    line += QStringLiteral("TrackTemp=") + numberText(c.trackTemp) + n;
    line += QStringLiteral("AirTemp=") + numberText(c.airTemp) + n;
    line += QStringLiteral("Humidity=") + numberText(c.humidity) + n;
    line += QStringLiteral("WindSpeed=") + numberText(c.windSpeed) + n;
    line += QStringLiteral("WindDir=") + numberText(c.windDirection) + n;
    line += QStringLiteral("Skies=") + skiesName(c.skies) + n;
    line += QStringLiteral("TrackWetness=") + trackWetnessName(c.trackWetness) + n;
    line += QStringLiteral("WetDeclared=") + boolText(c.wetDeclared) + n;
    line += QStringLiteral("Sector1=") + numberText(c.sector1) + n;
    line += QStringLiteral("Sector2=") + numberText(c.sector2) + n;
    line += QStringLiteral("Sector3=") + numberText(c.sector3) + n;
    line += QStringLiteral("BestS1=") + numberText(c.bestSector1) + n;
    line += QStringLiteral("BestS2=") + numberText(c.bestSector2) + n;
    line += QStringLiteral("BestS3=") + numberText(c.bestSector3) + n;
    line += QStringLiteral("DeltaS1=") + fixed(c.sector1 - c.bestSector1, 3) + n;
    line += QStringLiteral("DeltaS2=") + fixed(c.sector2 - c.bestSector2, 3) + n;
    line += QStringLiteral("DeltaS3=") + fixed(c.sector3 - c.bestSector3, 3);
    return line;
}

}  // namespace gridhawk
