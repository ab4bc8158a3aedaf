#pragma once

#include "app/telemetry/driver_standing.h"
#include "platform/core/export.h"

#include <QString>

#include <optional>

namespace gridhawk {

// Race values derived from successive overlay records. Plain data and pure functions (no GUI, no
// Qt objects) so they test, fuzz and benchmark alone; TelemetryPageState owns the trackers.

// A session whose lap text holds this total runs without a lap limit (practice): no tracking.
inline constexpr int kUnlimitedLaps = 32767;

struct FuelTracking {
    std::optional<double> fuelLapsEstimate;  // laps of fuel left
    std::optional<double> lastFuelLevel;     // fuel percent at the last sample
    std::optional<int> lastFuelLap;          // lap number of the last sample
    int fuelSampleCount = 0;
};

struct TireTracking {
    double lastSeenLapTime = -1;
    std::optional<int> lastTrackedLap;
    int frontTireLaps = 0;
    int rearTireLaps = 0;
    double peakTempLF = 0, peakTempRF = 0, peakTempLR = 0, peakTempRR = 0;
    double frontPeakLatG = 0, frontPeakLongG = 0, rearPeakLatG = 0, rearPeakLongG = 0;
};

struct TireTemps {
    double lf = 0, rf = 0, lr = 0, rr = 0;
};

// The lap number: the text before the first "/", trimmed, as an integer; none without a "/" or
// when it does not parse.
GRIDHAWK_APP_EXPORT std::optional<int> lapNumberOf(const QString& lapsRemaining);
// Same, but 0 for a text without a lap number (what the record path hands to tyre tracking).
GRIDHAWK_APP_EXPORT int lapNumberOrZero(const QString& lapsRemaining);

// One fuel sample per completed lap. Returns the console line to print, if any.
GRIDHAWK_APP_EXPORT std::optional<QString> updateFuelEstimation(FuelTracking& fuel, const QString& lapsRemaining,
                                                                bool inPit, double fuelPercent, double lapTime);

// Counts a completed lap on both axles and raises the peaks. `lastLapTime` is the player's last
// lap; latG and longG are the values of this moment.
GRIDHAWK_APP_EXPORT void updateTireTracking(TireTracking& tires, const QString& lapsRemaining, double lastLapTime,
                                            int lap, const TireTemps& temps, double latG, double longG);

// "front", "rear" or "all"; returns false (and changes nothing) for any other text.
GRIDHAWK_APP_EXPORT bool resetTireWear(TireTracking& tires, const QString& which);
GRIDHAWK_APP_EXPORT QString tireResetNotice(const QString& which);

// The tread's age factor for a lap count: 1 - ln(laps + 1) x 0.015, kept within 0.85 to 1.
GRIDHAWK_APP_EXPORT double tireAgeFactor(int laps);

// Remaining tread, 0 to 1.
GRIDHAWK_APP_EXPORT double estimatedWear(const TireTracking& tires, bool isFront, int laps, double peakTemp);

// 85 while parked or without two valid lap times; otherwise 40 to 80.
GRIDHAWK_APP_EXPORT double calculateFocusScore(bool inPit, double speed, double best, double last);

struct RacePositionGap {
    std::optional<DriverStanding> ahead;   // none: the map is empty
    std::optional<DriverStanding> behind;
};
// The cars one place ahead and one behind the player; none when the player is not found or has
// no positive position.
GRIDHAWK_APP_EXPORT std::optional<RacePositionGap> getTrueGapByRacePosition(const Standings& standings,
                                                                           const QString& driverName);

// The player's car name without its maker's first word ("Unknown Car" when not found).
GRIDHAWK_APP_EXPORT QString getCarNameForPlayer(const Standings& standings, const QString& driverName);
GRIDHAWK_APP_EXPORT QString shortenCarName(const QString& carName);

}  // namespace gridhawk
