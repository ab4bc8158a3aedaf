#pragma once

#include "app/telemetry/driver_standing.h"
#include "platform/core/export.h"

#include <QString>

#include <optional>

// The rules of the Standings, TrackProgress, LiveDelta and SectorTracker overlays: plain
// functions of the race values, no GUI types, so tables of cases test them directly. Colours are
// "#RRGGBB" texts of the shared palette.
namespace gridhawk::timing {

namespace colour {
inline const QString kRed = QStringLiteral("#F44336");
inline const QString kOrange = QStringLiteral("#FF9800");
inline const QString kYellow = QStringLiteral("#FFEB3B");
inline const QString kGreen = QStringLiteral("#4CAF50");
inline const QString kBlue = QStringLiteral("#2196F3");
inline const QString kPurple = QStringLiteral("#9C27B0");
inline const QString kWhite = QStringLiteral("#FFFFFF");
inline const QString kGrey = QStringLiteral("#9E9E9E");
inline const QString kAmberAccent = QStringLiteral("#FFD740");
inline const QString kLightBlueAccent = QStringLiteral("#40C4FF");
inline const QString kGreenAccent = QStringLiteral("#69F0AE");
inline const QString kRedAccent = QStringLiteral("#FF5252");
inline const QString kPurpleAccent = QStringLiteral("#E040FB");
inline const QString kCyanAccent100 = QStringLiteral("#84FFFF");
inline const QString kPinkAccent100 = QStringLiteral("#FF80AB");
inline const QString kRedAccent100 = QStringLiteral("#FF8A80");
}  // namespace colour

// Licence class, trimmed and compared whole: R, D, C, B, A, Pro; anything else is white.
GRIDHAWK_APP_EXPORT QString getLicenseColor(const QString& licenseClass);

// "position" as an integer, 9999 when it does not parse or is 0 (such cars go last).
GRIDHAWK_APP_EXPORT int standingsSortKey(const DriverStanding& entry);
// Sorted by position (stable), then the player's entry (the last one named `driverName`) moved to
// the top; every other entry of that name is dropped.
GRIDHAWK_APP_EXPORT Standings sortedStandings(const Standings& standings, const QString& driverName);
// Names over 16 characters show their first 16 and "...".
GRIDHAWK_APP_EXPORT QString standingsName(const QString& name);
// A lap time text of a standings row: "⏱ N/A" for none (empty, unparsable, -1 or beyond a day
// either way, limits::kMaxLapSeconds), else 1:05.123
// with the seconds truncated to whole milliseconds.
GRIDHAWK_APP_EXPORT QString lapTimeBoxText(const QString& seconds);
// "🏆 Car: " + the first entry's car, "Unknown" without entries.
GRIDHAWK_APP_EXPORT QString carLine(const Standings& sorted);

// A text as a lap fraction or lap time; none when it does not parse to a finite number.
GRIDHAWK_APP_EXPORT std::optional<double> parseNumber(const QString& text);
// The last space-separated word ("" for a name without one).
GRIDHAWK_APP_EXPORT QString lastWord(const QString& name);

enum class GapSide { Ahead, Behind };

// One of the two true-gap bars.
struct GapBar {
    bool present = false;   // false: "No car"
    double percent = 0;     // share of a lap between the two cars, 0..100
    double t = 0;           // 0 (close, green) .. 1 (far, red)
    QString colour;         // green-to-red blend
    bool pulse = false;
    QString text;           // "P4 Bravo"
};
// `player` is the player's lap fraction, `other` the entry of the car one place ahead or behind
// (none or an empty entry: no car). The car ahead is measured forwards from the player, the car
// behind backwards, so for both a small gap means a close car; a close car (t < 0.2) pulses.
GRIDHAWK_APP_EXPORT GapBar gapBar(GapSide side, double player, const std::optional<DriverStanding>& other);
// The linear blend from green (t = 0) to red (t = 1), t clamped to 0..1.
GRIDHAWK_APP_EXPORT QString greenToRed(double t);

// TrackProgress bubbles.
inline constexpr double kTrackStripWidth = 960;
// Left edge of a bubble: the lap fraction (0 when it does not parse) within 0..1, times 960.
GRIDHAWK_APP_EXPORT double bubbleLeft(const QString& lapDistPct);
// Fill of another car's bubble: purple accent in the pits, else by position (above 10 cyan, above
// 5 pink, else red; accent shade 100).
GRIDHAWK_APP_EXPORT QString bubbleFill(const DriverStanding& entry);
// The name's last word when it has more than one, cut to 7 characters.
GRIDHAWK_APP_EXPORT QString bubbleShortName(const QString& name);

// LiveDelta.
GRIDHAWK_APP_EXPORT QString deltaColour(double delta);
// Share of the bar filled: |d| / 1.5 within 0..1.
GRIDHAWK_APP_EXPORT double deltaFill(double delta);
// "+0.000s", "-0.250s".
GRIDHAWK_APP_EXPORT QString deltaText(double delta);

// SectorTracker: the boxes show once a best lap exists (bestLapTime above -1).
GRIDHAWK_APP_EXPORT bool sectorsReady(double bestLapTime);
struct SectorBox {
    QString icon;
    QString colour;
    QString text;  // sign + |x| with 3 decimals + "s"
};
// `difference` is the sector time minus the session-best time of that sector.
GRIDHAWK_APP_EXPORT SectorBox buildSectorBox(bool isBest, double difference);

}  // namespace gridhawk::timing
