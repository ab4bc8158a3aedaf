/*
 * Pure functions that turn race values into what the driving overlays draw: lit counts, colour
 * strings and status lines. safeRatio reduces rpm against the redline to a ratio, and
 * clampedIntegerPart floors a scaled value into a count range. Pedal smoothing keeps no state: the
 * caller passes back the previous smoothed value along with the elapsed time.
 */
#include "app/overlays/driving_gauges.h"

#include <algorithm>
#include <cmath>

namespace gridhawk::gauges {

namespace {

// Floors, then clamps to 0..max, so -0.5 gives 0 and 10.7 with max 10 gives 10. +infinity gives
// max, while NaN and -infinity give 0.
int clampedIntegerPart(double value, int max)
{
    if (!std::isfinite(value))
        return value > 0 ? max : 0;
    return std::clamp(static_cast<int>(std::floor(value)), 0, max);
}

double safeRatio(double rpm, double redlineRpm)
{
    // The negated test also rejects a NaN redline, and a non-finite rpm yields a ratio of 0.
    if (!(redlineRpm > 0) || !std::isfinite(rpm))
        return 0;
    return rpm / redlineRpm;
}

}  // namespace

int revLightsLit(double rpm, double redlineRpm)
{
    // Example: 5000 rpm against a 9000 redline is 0.556 x 12 = 6.67, so 6 lights are lit.
    return clampedIntegerPart(safeRatio(rpm, redlineRpm) * kRevLightCount, kRevLightCount);
}

QString revLightColour(int index, int litCount, bool shiftFlashOn)
{
    // The flash check comes before the lit check, so lights 10 and 11 go black even when unlit.
    // The lit bands are 0-3 green, 4-6 yellow, 7-9 orange and 10-11 red.
    if (shiftFlashOn && index >= 10)
        return colour::kBlack;
    if (index >= litCount)
        return colour::kGrey800;
    if (index <= 3)
        return colour::kGreenAccent;
    if (index <= 6)
        return colour::kYellowAccent;
    if (index <= 9)
        return colour::kOrangeAccent;
    return colour::kRedAccent;
}

QString rpmBoxColour(double rpm, double redlineRpm)
{
    const double r = safeRatio(rpm, redlineRpm);
    if (r >= 0.9)
        return colour::kRedAccent;
    if (r >= 0.75)
        return colour::kOrange;
    if (r >= 0.5)
        return colour::kYellow;
    return colour::kGreenAccent;
}

int fuelSegmentsLit(double fuelPercent)
{
    // percent / 10 rather than percent / 100 x 10: the same number without a rounding step,
    // so 70 % lights exactly 7.
    return clampedIntegerPart(fuelPercent / 10.0, kSegmentCount);
}

QString fuelBarColour(double fuelPercent)
{
    // The strict comparisons put exactly 60 in orange and exactly 30 in red, and NaN also ends in
    // red.
    if (fuelPercent > 60)
        return colour::kGreenAccent400;
    if (fuelPercent > 30)
        return colour::kOrangeAccent;
    return colour::kRedAccent;
}

QString percentText(double percent)
{
    return QString::number(percent, 'f', 1) + QLatin1Char('%');
}

QString fuelStatusLine(const QString& lapsRemaining, std::optional<double> fuelLapsEstimate, int fuelSampleCount)
{
    // This is a substring test: any lapsRemaining text containing these digits takes this line
    // before the estimate is looked at.
    if (lapsRemaining.contains(QLatin1String("32767")))
        return QStringLiteral("🧪 Practice Session – Inactive");
    if (!fuelLapsEstimate || fuelSampleCount < 3)
        return QStringLiteral("🥵 Run at least 4 valid laps...");
    const QString laps = QString::number(*fuelLapsEstimate, 'f', 1);
    if (*fuelLapsEstimate > 2)
        return QStringLiteral("⛽ Est. ") + laps + QStringLiteral(" Laps Remaining");
    return QStringLiteral("🟥 Low Fuel – ") + laps + QStringLiteral(" Laps Remaining");
}

Pedal pedalForTitle(const QString& title)
{
    if (title == QLatin1String("LIVE THROTTLE"))
        return Pedal::Throttle;
    if (title == QLatin1String("LIVE BRAKE"))
        return Pedal::Brake;
    return Pedal::Other;
}

double clampPedal(double raw)
{
    // NaN becomes 0, which smoothPedal treats as a released pedal; infinities clamp to 0 or 1.
    if (std::isnan(raw))
        return 0;
    return std::clamp(raw, 0.0, 1.0);
}

double smoothPedal(Pedal pedal, double previous, double raw, double elapsedMs)
{
    const double x = clampPedal(raw);
    if (pedal == Pedal::Other)
        return x;
    if (x == 0)
        return 0;
    const double factor = pedal == Pedal::Throttle ? 0.23 : 0.15;
    // A negative elapsed time counts as none, so the bar stays at previous. Example, throttle from
    // 0 towards 1: 16.7 ms gives 0.23, and 33.3 ms gives 1 - 0.77² = 0.407, the same as two single
    // steps.
    const double steps = std::max(0.0, elapsedMs) / kPedalStepMs;
    const double next = x + (previous - x) * std::pow(1 - factor, steps);
    return std::abs(next - x) < kPedalSettled ? x : next;
}

int pedalSegmentsLit(double value)
{
    // Without this, 0.95 would light only 9 segments, since 10 x 0.95 floors to 9.
    if (value > 0.9)
        return kSegmentCount;
    return clampedIntegerPart(10 * value, kSegmentCount);
}

QString pedalStatusLine(Pedal pedal, double value)
{
    const bool brake = pedal == Pedal::Brake;
    if (value <= 0.05)
        return brake ? QStringLiteral("🚫 No Brake Applied") : QStringLiteral("🛑 Throttle Released");
    if (value > 0.6)
        return brake ? QStringLiteral("🟥 Heavy Braking") : QStringLiteral("🚀 Full Throttle");
    return brake ? QStringLiteral("🟠 Light Braking") : QStringLiteral("🌀 Moderate Acceleration");
}

QString pedalColour(Pedal pedal)
{
    return pedal == Pedal::Brake ? colour::kRedAccent : colour::kGreenAccent;
}

}  // namespace gridhawk::gauges
