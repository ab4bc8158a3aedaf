/*
 * Turns successive overlay values into the page's race figures: lap numbers from the lap text, a
 * per-lap fuel estimate, tyre laps and peaks with a wear estimate, a focus score, the standings
 * neighbours and a short car name. The fuel and tyre updates change trackers that the caller keeps
 * between records. They drop samples that repeat a lap or belong to an unlimited session. The
 * other functions only read their arguments. Every number taken from text goes through parseInt,
 * so text that is not a base-10 integer gives no value rather than zero.
 */
#include "app/telemetry/race_computations.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace gridhawk {

namespace {

// Matches anywhere in the lap text, so the limit is seen on whichever side of the "/" it stands.
bool isUnlimitedSession(const QString& lapsRemaining)
{
    return lapsRemaining.contains(QStringLiteral("32767"));
}

// Base 10 and strict: "12a", "" or a value beyond int range gives no value.
std::optional<int> parseInt(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A lap time that is not finite is no lap time.
bool isLapTime(double seconds)
{
    return std::isfinite(seconds) && seconds > 0;
}

// A temperature or G value that is not finite is no reading: it never becomes a peak.
void raise(double& peak, double value)
{
    if (std::isfinite(value) && value > peak)
        peak = value;
}

}  // namespace

std::optional<int> lapNumberOf(const QString& lapsRemaining)
{
    const qsizetype slash = lapsRemaining.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    return parseInt(QStringView(lapsRemaining).left(slash).trimmed());
}

// Example: "5/20" gives 5, "7" (no slash, whole text) gives 7, and "/20" or "" gives 0.
int lapNumberOrZero(const QString& lapsRemaining)
{
    const qsizetype slash = lapsRemaining.indexOf(QLatin1Char('/'));
    const QStringView head = slash < 0 ? QStringView(lapsRemaining) : QStringView(lapsRemaining).left(slash);
    return parseInt(head.trimmed()).value_or(0);
}

std::optional<QString> updateFuelEstimation(FuelTracking& fuel, const QString& lapsRemaining, bool inPit,
                                            double fuelPercent, double lapTime)
{
    if (isUnlimitedSession(lapsRemaining))
        return std::nullopt;
    // A pit stop starts the estimate over: the first sample after it only sets a reference, so a
    // refuel never counts as fuel used.
    if (inPit) {
        fuel = FuelTracking{};
        return std::nullopt;
    }
    const std::optional<int> lap = lapNumberOf(lapsRemaining);
    // A missing lap number, a lap time under 30 s or a fuel reading that is not finite leaves the
    // tracker exactly as it was.
    if (!lap || !isLapTime(lapTime) || lapTime < 30 || !std::isfinite(fuelPercent))
        return std::nullopt;

    std::optional<QString> message;
    if (fuel.lastFuelLevel && fuel.lastFuelLap) {
        // A lap number lower than the reference means a new session on the same page: the old
        // reference belongs to the other session, so this sample becomes the new reference.
        const bool newSession = *fuel.lastFuelLap > *lap;
        if (!newSession) {
            // Same lap as the reference: only one sample per lap counts, so repeated records of a
            // lap are ignored.
            if (*fuel.lastFuelLap >= *lap)
                return std::nullopt;
            const double used = *fuel.lastFuelLevel - fuelPercent;
            // A delta of 0.1 or less, or of 20 or more, is rejected; a refuel makes it negative.
            if (used > 0.1 && used < 20 && lapTime > 0) {
                // This reduces to fuelPercent / used, because the lap time cancels out: 50 % left
                // after using 2.5 % gives 20 laps.
                const double estimate = (fuelPercent / (used / lapTime)) / lapTime;
                fuel.fuelLapsEstimate = estimate;
                fuel.fuelSampleCount += 1;
                fuel.lastFuelLevel = fuelPercent;
                fuel.lastFuelLap = *lap;
                return QStringLiteral("✅ Fuel Estimation: Used %1% in %2s → %3 laps remaining (Sample %4)")
                    .arg(QString::number(used, 'f', 2), QString::number(lapTime, 'f', 1),
                         QString::number(estimate, 'f', 1), QString::number(fuel.fuelSampleCount));
            }
            // The rejected sample still becomes the reference below, so the next lap is measured
            // from it.
            message = QStringLiteral("⚠️ Ignored fuel delta: %1 (bad data or refuel)")
                          .arg(QString::number(used, 'g', QLocale::FloatingPointShortest));
        }
    }
    // Reached on the first sample, in a new session or after a rejected delta: the sample becomes
    // the reference without giving an estimate.
    fuel.lastFuelLevel = fuelPercent;
    fuel.lastFuelLap = *lap;
    return message;
}

void updateTireTracking(TireTracking& tires, const QString& lapsRemaining, double lastLapTime, int lap,
                        const TireTemps& temps, double latG, double longG)
{
    const qsizetype slash = lapsRemaining.lastIndexOf(QLatin1Char('/'));
    const QStringView tail = slash < 0 ? QStringView(lapsRemaining) : QStringView(lapsRemaining).mid(slash + 1);
    // The total is read after the last "/", while the lap number is read before the first one.
    if (parseInt(tail.trimmed()).value_or(-1) == kUnlimitedLaps)
        return;
    if (!isLapTime(lastLapTime))
        return;
    // The last lap time changes once per completed lap; an unchanged time means the same lap is
    // still being reported.
    if (lastLapTime == tires.lastSeenLapTime)
        return;
    // Stored before the lap check, so a new time that arrives with the same lap number is used up
    // without being counted.
    tires.lastSeenLapTime = lastLapTime;
    if (tires.lastTrackedLap) {
        if (*tires.lastTrackedLap == lap)
            return;
        // A lower lap number means a new session on the same page: counting resumes from it
        // instead of waiting until the old session's lap number comes round again.
        if (*tires.lastTrackedLap > lap && lap > 0) {
            tires.lastTrackedLap = lap;
        } else if (*tires.lastTrackedLap > lap) {
            // A lower lap number of 0 or below is dropped instead of being taken as a new session.
            return;
        }
    }
    // Example: tracked lap 4 and record lap 5 give tracked lap 5, with one more lap on each axle.
    tires.lastTrackedLap = lap;
    tires.frontTireLaps += 1;
    tires.rearTireLaps += 1;
    raise(tires.peakTempLF, temps.lf);
    raise(tires.peakTempRF, temps.rf);
    raise(tires.peakTempLR, temps.lr);
    raise(tires.peakTempRR, temps.rr);
    // G counts by magnitude, whatever its sign; front and rear take the same peaks but are reset
    // separately.
    const double g = std::abs(latG);
    const double h = std::abs(longG);
    raise(tires.frontPeakLatG, g);
    raise(tires.rearPeakLatG, g);
    raise(tires.frontPeakLongG, h);
    raise(tires.rearPeakLongG, h);
}

bool resetTireWear(TireTracking& tires, const QString& which)
{
    // Exact, case-sensitive match: "Front" changes nothing and returns false.
    const bool all = which == QLatin1String("all");
    const bool front = all || which == QLatin1String("front");
    const bool rear = all || which == QLatin1String("rear");
    if (front) {
        tires.peakTempLF = tires.peakTempRF = 0;
        tires.frontTireLaps = 0;
        tires.frontPeakLatG = tires.frontPeakLongG = 0;
    }
    if (rear) {
        tires.peakTempLR = tires.peakTempRR = 0;
        tires.rearTireLaps = 0;
        tires.rearPeakLatG = tires.rearPeakLongG = 0;
    }
    return front || rear;
}

QString tireResetNotice(const QString& which)
{
    return QStringLiteral("🔁 ") + which.toUpper() + QStringLiteral(" tires reset!");
}

double tireAgeFactor(int laps)
{
    // Example: 0 laps gives 1, and 20 laps gives 1 - ln 21 × 0.015 ≈ 0.954; the 0.85 floor is
    // reached only at about 22 000 laps.
    return std::clamp(1 - std::log(laps + 1.0) * 0.015, 0.85, 1.0);
}

double estimatedWear(const TireTracking& tires, bool isFront, int laps, double peakTemp)
{
    if (laps == 0)
        return 1;
    const double tempFactor = peakTemp < 170 ? 0.9 : peakTemp < 200 ? 1.0 : peakTemp < 220 ? 1.05 : 1.1;
    const double peakLat = isFront ? tires.frontPeakLatG : tires.rearPeakLatG;
    const double peakLong = isFront ? tires.frontPeakLongG : tires.rearPeakLongG;
    // The mean of the two G peaks, so peaks still at 0 give the 0.9 floor.
    const double gFactor = std::clamp((peakLat + peakLong) / 2, 0.9, 1.5);
    const double ageFactor = tireAgeFactor(laps);
    const double rate = isFront ? 0.0058 : 0.005;
    // Example: front axle, 10 laps, peak 180, G peaks 1.2 and 0.8 give factors 1.0, 1.0 and
    // ≈0.964, so 1 - 10 × 0.0058 × 0.964 × 0.935 ≈ 0.948.
    const double remaining = 1 - laps * rate * tempFactor * gFactor * ageFactor * 0.935;
    // NaN (a negative lap count below -1 makes the logarithm undefined) reads as worn out.
    return std::isnan(remaining) ? 0.0 : std::clamp(remaining, 0.0, 1.0);
}

double calculateFocusScore(bool inPit, double speed, double best, double last)
{
    if (inPit || speed < 5)
        return 85;
    if (!isLapTime(last) || !isLapTime(best))
        return 85;
    const double diff = last - best;
    const double consistency = std::clamp(100 - std::abs(diff) * 20, 0.0, 100.0);
    // A fixed 40 plus 30 % of consistency gives 40 to 70. Example: last 90.2 and best 90.0 give
    // diff 0.2, consistency 96 and 40 + 28.8 = 68.8; the bonus adds 2, for 70.8.
    double score = std::clamp(0.3 * 0 + 0.4 * 100 + 0.3 * consistency, 0.0, 100.0);
    if (diff < -0.01)
        score += 10;
    else if (diff < 0.1)
        score += 5;
    else if (diff < 0.25)
        score += 2;
    return std::clamp(score, 0.0, 100.0);
}

std::optional<RacePositionGap> getTrueGapByRacePosition(const Standings& standings, const QString& driverName)
{
    // The first standing with an exactly equal name; a later duplicate name is never chosen.
    const auto player = std::find_if(standings.cbegin(), standings.cend(),
                                      [&](const DriverStanding& d) { return d.name == driverName; });
    if (player == standings.cend())
        return std::nullopt;
    const std::optional<int> p = parseInt(player->position);
    if (!p || *p <= 0)
        return std::nullopt;
    // Returns the first standing whose position text parses to the wanted number; any later
    // standing with the same position is not seen.
    const auto findAt = [&](int wanted) -> std::optional<DriverStanding> {
        for (const DriverStanding& d : standings) {
            if (parseInt(d.position) == wanted)
                return d;
        }
        return std::nullopt;
    };
    // The INT_MAX guard keeps p + 1 from overflowing. For the leader, position 0 is looked up as
    // the car ahead.
    return RacePositionGap{findAt(*p - 1), *p < INT_MAX ? findAt(*p + 1) : std::nullopt};
}

QString shortenCarName(const QString& carName)
{
    QStringList words = carName.split(QLatin1Char(' '));
    // Names of one or two words are kept whole: "A B" stays, "A B C" becomes "B C". The split is
    // on single spaces, so a double space makes an empty word that counts.
    if (words.size() < 3)
        return carName;
    words.removeFirst();
    return words.join(QLatin1Char(' '));
}

QString getCarNameForPlayer(const Standings& standings, const QString& driverName)
{
    for (const DriverStanding& d : standings) {
        if (d.name == driverName)
            return shortenCarName(d.car);
    }
    return QStringLiteral("Unknown Car");
}

}  // namespace gridhawk
