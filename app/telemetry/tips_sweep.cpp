/*
 * Maps a time into the sweep cycle to a colour and returns it as "#rrggbb". The colour is blended
 * linearly across three 600 ms legs between four stops, and the last stop is held for the rest of
 * the cycle.
 */
#include "app/telemetry/tips_sweep.h"

#include <array>

namespace gridhawk::tips {

namespace {

struct Rgb {
    int r, g, b;
};

constexpr int kLegMs = 600;
constexpr std::array<Rgb, 4> kStops{{{255, 255, 255}, {0x44, 0x8A, 0xFF}, {0xFF, 0x52, 0x52}, {255, 255, 255}}};

// From 255 to 0x44 at 300 of 600: (-187·600 − 600)/1200 = −94, giving 161.
int mix(int from, int to, int at, int span)
{
    // Rounded to the nearest, as a colour animation lands on whole channel values.
    return from + ((to - from) * at * 2 + (to >= from ? span : -span)) / (2 * span);
}

}  // namespace

QString sweepColour(int ms)
{
    // Folds negative times into the cycle: −100 becomes 2400, which falls in the rest.
    const int at = ((ms % kSweepCycleMs) + kSweepCycleMs) % kSweepCycleMs;
    Rgb colour = kStops.back();
    if (at < kLegMs * 3) {
        const Rgb& from = kStops.at(at / kLegMs);
        const Rgb& to = kStops.at(at / kLegMs + 1);
        const int into = at % kLegMs;
        colour = {mix(from.r, to.r, into, kLegMs), mix(from.g, to.g, into, kLegMs), mix(from.b, to.b, into, kLegMs)};
    }
    return QStringLiteral("#%1%2%3")
        .arg(colour.r, 2, 16, QLatin1Char('0'))
        .arg(colour.g, 2, 16, QLatin1Char('0'))
        .arg(colour.b, 2, 16, QLatin1Char('0'));
}

}  // namespace gridhawk::tips
