/*
 * Turns raw race values (position and lap-fraction texts, lap times, deltas) into the texts,
 * colours and fractions that the timing overlays show. Text input goes through parseNumber, so
 * unparsable or non-finite values become "none" or 0 rather than errors. Each function stands
 * alone, with no shared state and no order of calls, so a caller can use any of them by itself.
 */
#include "app/overlays/timing_overlays.h"
#include "app/telemetry/reading_limits.h"

#include "app/crew_chief/race_call_selector.h"
#include "platform/core/text_length.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace gridhawk::timing {

namespace {

// Any real position sorts before this key, as long as positions stay below 9999.
constexpr int kUnplacedKey = 9999;
constexpr int kStandingsNameLength = 16;
constexpr int kBubbleNameLength = 7;
// A delta of 1.5 s or more fills the bar whole; 0.75 s fills half.
constexpr double kDeltaFullScale = 1.5;

double clamp01(double value)
{
    // std::clamp passes NaN through unchanged because every comparison with it is false, so NaN is
    // turned into 0 first.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

int channel(int from, int to, double t)
{
    // For example, at t = 0.5 from 0x4C (76) to 0xF4 (244) this gives 76 + 84 = 160, which is
    // 0xA0.
    return static_cast<int>(std::lround(from + (to - from) * t));
}

// x modulo 1 into 0..1 (a negative difference wraps round the lap).
double wrapLap(double x)
{
    // For example, -0.25 becomes 0.75.
    return x - std::floor(x);
}

}  // namespace

QString getLicenseColor(const QString& licenseClass)
{
    const QString c = licenseClass.trimmed();
    if (c == QLatin1String("R"))
        return colour::kRed;
    if (c == QLatin1String("D"))
        return colour::kOrange;
    if (c == QLatin1String("C"))
        return colour::kYellow;
    if (c == QLatin1String("B"))
        return colour::kGreen;
    if (c == QLatin1String("A"))
        return colour::kBlue;
    if (c == QLatin1String("Pro"))
        return colour::kPurple;
    return colour::kWhite;
}

int standingsSortKey(const DriverStanding& entry)
{
    bool ok = false;
    const int position = entry.position.toInt(&ok);
    // A position of "0", or text that does not parse, gets the same key, so such cars share the
    // last place.
    return ok && position != 0 ? position : kUnplacedKey;
}

Standings sortedStandings(const Standings& standings, const QString& driverName)
{
    Standings sorted = standings;
    // Because the sort is stable, unplaced cars keep their incoming order among themselves.
    std::stable_sort(sorted.begin(), sorted.end(), [](const DriverStanding& a, const DriverStanding& b) {
        return standingsSortKey(a) < standingsSortKey(b);
    });
    std::optional<DriverStanding> player;
    // Walking backwards keeps removeAt from shifting indices that are not yet visited. The first
    // match found is the last entry of that name, and that one becomes the player.
    for (qsizetype i = sorted.size() - 1; i >= 0; --i) {
        if (sorted.at(i).name == driverName) {
            if (!player)
                player = sorted.at(i);
            sorted.removeAt(i);
        }
    }
    if (player)
        sorted.prepend(*player);
    return sorted;
}

QString standingsName(const QString& name)
{
    if (characterCount(name) <= kStandingsNameLength)
        return name;
    return leftCharacters(name, kStandingsNameLength) + QStringLiteral("...");
}

std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString lapTimeBoxText(const QString& seconds)
{
    const std::optional<double> value = parseNumber(seconds);
    // Past a day either way it is no lap (and its text would run out of the row).
    if (!value || *value == -1 || std::abs(*value) > limits::kMaxLapSeconds)
        return QStringLiteral("⏱ N/A");
    // The time is truncated, not rounded. For example, 65.1239 s becomes 65123 ms and shows as
    // 1:05.123.
    const double wholeMs = std::trunc(*value * 1000);
    return formatLapTime(wholeMs / 1000);
}

QString carLine(const Standings& sorted)
{
    return QStringLiteral("🏆 Car: ") + (sorted.isEmpty() ? QStringLiteral("Unknown") : sorted.first().car);
}

QString lastWord(const QString& name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.last();
}

QString greenToRed(double t)
{
    t = clamp01(t);
    // green 500 (#4CAF50) to red 500 (#F44336)
    return QStringLiteral("#%1%2%3")
        .arg(channel(0x4C, 0xF4, t), 2, 16, QLatin1Char('0'))
        .arg(channel(0xAF, 0x43, t), 2, 16, QLatin1Char('0'))
        .arg(channel(0x50, 0x36, t), 2, 16, QLatin1Char('0'))
        .toUpper();
}

GapBar gapBar(GapSide side, double player, const std::optional<DriverStanding>& other)
{
    GapBar bar;
    // An entry equal to a default-built DriverStanding counts as no car at all.
    if (!other || *other == DriverStanding{})
        return bar;
    bar.present = true;
    const double o = parseNumber(other->lapDistPct).value_or(0);
    const double m = std::isfinite(player) ? player : 0;
    const double along = side == GapSide::Ahead ? o - m : m - o;
    // Adding 1 before wrapping keeps negative differences in the lap. For example, a car ahead at
    // 0.1 with the player at 0.9 gives -0.8, which wraps to 0.2, so the bar reads 20%.
    bar.percent = std::clamp(wrapLap(along + 1) * 100, 0.0, 100.0);
    // The blend reaches full red at a tenth of a lap. A 5% gap gives t = 0.5, and a pulse starts
    // below 2%.
    bar.t = std::clamp(bar.percent / 10, 0.0, 1.0);
    bar.colour = greenToRed(bar.t);
    bar.pulse = bar.t < 0.2;
    bar.text = QStringLiteral("P") + other->position + QLatin1Char(' ') + lastWord(other->name);
    return bar;
}

double bubbleLeft(const QString& lapDistPct)
{
    return clamp01(parseNumber(lapDistPct).value_or(0)) * kTrackStripWidth;
}

QString bubbleFill(const DriverStanding& entry)
{
    // Any casing of "true" counts as being in the pits.
    if (entry.inPit.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return colour::kPurpleAccent;
    bool ok = false;
    const int position = entry.position.toInt(&ok);
    // A position that does not parse falls through to the red fill, the same as the top five.
    if (ok && position > 10)
        return colour::kCyanAccent100;
    if (ok && position > 5)
        return colour::kPinkAccent100;
    return colour::kRedAccent100;
}

QString bubbleShortName(const QString& name)
{
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A single-word name is kept whole and then cut, so "Alexandros" becomes "Alexand".
    const QString word = words.size() > 1 ? words.last() : name;
    return characterCount(word) > kBubbleNameLength ? leftCharacters(word, kBubbleNameLength) : word;
}

QString deltaColour(double delta)
{
    if (delta > 0)
        return colour::kRed;
    if (delta < 0)
        return colour::kGreen;
    return colour::kWhite;
}

double deltaFill(double delta)
{
    return clamp01(std::abs(delta) / kDeltaFullScale);
}

QString deltaText(double delta)
{
    if (!std::isfinite(delta))
        delta = 0;
    // -0 would print as "+-0.000s"
    if (delta == 0)
        delta = 0;
    return (delta >= 0 ? QStringLiteral("+") : QString()) + QString::number(delta, 'f', 3) + QLatin1Char('s');
}

bool sectorsReady(double bestLapTime)
{
    // A best lap time of -1 means no best lap yet.
    return bestLapTime > -1;
}

SectorBox buildSectorBox(bool isBest, double difference)
{
    const QString magnitude = QString::number(std::abs(difference), 'f', 3) + QLatin1Char('s');
    if (isBest)
        return {QStringLiteral("★"), colour::kPurpleAccent, magnitude};
    // Differences within ±0.01 s count as even and are shown grey with a dash. For example, -0.005
    // shows as "±0.005s".
    if (difference < -0.01)
        return {QStringLiteral("▼"), colour::kGreenAccent, QLatin1Char('-') + magnitude};
    if (difference > 0.01)
        return {QStringLiteral("▲"), colour::kRedAccent, QLatin1Char('+') + magnitude};
    return {QStringLiteral("—"), colour::kGrey, QStringLiteral("±") + magnitude};
}

}  // namespace gridhawk::timing
