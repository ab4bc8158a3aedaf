#pragma once

#include "platform/core/export.h"

#include <QString>

#include <optional>

// The arithmetic of the Speed, Fuel, Throttle and Brake overlays: plain functions of the race
// values, no GUI types, so the tables of cases test them directly.
namespace gridhawk::gauges {

// Shared palette (Material): accent = A200, "shade 400" of green accent = A400.
namespace colour {
inline const QString kGreenAccent = QStringLiteral("#69F0AE");
inline const QString kGreenAccent400 = QStringLiteral("#00E676");
inline const QString kYellowAccent = QStringLiteral("#FFFF00");
inline const QString kOrangeAccent = QStringLiteral("#FFAB40");
inline const QString kRedAccent = QStringLiteral("#FF5252");
inline const QString kOrange = QStringLiteral("#FF9800");
inline const QString kYellow = QStringLiteral("#FFEB3B");
inline const QString kGrey800 = QStringLiteral("#424242");
inline const QString kGrey900 = QStringLiteral("#212121");
inline const QString kBlack = QStringLiteral("#000000");
}  // namespace colour

inline constexpr int kRevLightCount = 12;
inline constexpr int kSegmentCount = 10;

// Lit rev lights: the integer part of rpm / redline x 12, within 0..12. A redline of 0 or
// less (no car data yet) lights none instead of dividing by zero.
GRIDHAWK_APP_EXPORT int revLightsLit(double rpm, double redlineRpm);
// Colour of light `index` (0..11): while the shift flash is on the last two are black,
// otherwise lit lights take the colour of their place and unlit ones grey 800.
GRIDHAWK_APP_EXPORT QString revLightColour(int index, int litCount, bool shiftFlashOn);
// The RPM box glow from rpm / redline: >= 0.9 red accent, >= 0.75 orange, >= 0.5 yellow, else green accent.
GRIDHAWK_APP_EXPORT QString rpmBoxColour(double rpm, double redlineRpm);

// Lit fuel segments: the integer part of percent / 10, within 0..10.
GRIDHAWK_APP_EXPORT int fuelSegmentsLit(double fuelPercent);
// Above 60 green accent 400, above 30 orange accent, otherwise red accent.
GRIDHAWK_APP_EXPORT QString fuelBarColour(double fuelPercent);
// "42.5%"
GRIDHAWK_APP_EXPORT QString percentText(double percent);
GRIDHAWK_APP_EXPORT QString fuelStatusLine(const QString& lapsRemaining, std::optional<double> fuelLapsEstimate,
                                           int fuelSampleCount);

enum class Pedal { Throttle, Brake, Other };
// "LIVE THROTTLE" -> Throttle, "LIVE BRAKE" -> Brake, anything else -> Other.
GRIDHAWK_APP_EXPORT Pedal pedalForTitle(const QString& title);
GRIDHAWK_APP_EXPORT double clampPedal(double raw);
// The time in which a pressed pedal's bar covers 0.23 (throttle) or 0.15 (brake) of its way to the
// pedal: one record of the simulator's 60 Hz feed.
inline constexpr double kPedalStepMs = 1000.0 / 60;
// What is left of the way once the bar is drawn on the reading itself: under the 0.1 % the
// overlay shows, so the bar lights the reading's segments instead of stopping one short.
inline constexpr double kPedalSettled = 0.0005;
// The smoothed pedal `elapsedMs` after `previous`, while the pedal held `raw` (clamped): the bar
// moves along an exponential curve that covers 0.23 (throttle) or 0.15 (brake) of the difference
// in each kPedalStepMs, so it takes the same path however often it is stepped, and it lands on
// the reading once less than kPedalSettled is left. Released (exactly 0) empties at once, whatever
// the time. Other titles show the input as it is.
GRIDHAWK_APP_EXPORT double smoothPedal(Pedal pedal, double previous, double raw, double elapsedMs);
// Lit segments of a pedal bar: all 10 above 0.9, else the integer part of 10 v.
GRIDHAWK_APP_EXPORT int pedalSegmentsLit(double value);
GRIDHAWK_APP_EXPORT QString pedalStatusLine(Pedal pedal, double value);
GRIDHAWK_APP_EXPORT QString pedalColour(Pedal pedal);

}  // namespace gridhawk::gauges
