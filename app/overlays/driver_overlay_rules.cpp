/*
 * Pure functions that turn race values into the driver overlays' texts, colours and sizes.
 * moodWord, positionBarFill and positionBarColour all go through positionRatio, so they agree on
 * when there is no ratio. Mood and colour also share the 0.15/0.33/0.5/0.75 bands. Lap times are
 * checked against limits::kMaxLapSeconds before formatting. The G-force and brake texts only
 * report once the speed passes a threshold.
 */
#include "app/overlays/driver_overlay_rules.h"

#include "app/overlays/timing_overlays.h"
#include "app/telemetry/reading_limits.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace gridhawk::driver {

namespace {

// position / entries; nullopt when there is no ratio to speak of: an empty field, or a driver
// without a position (the feed sends -1 or nothing before the race has placed him; 0 is no
// place either).
std::optional<double> positionRatio(qint64 position, qsizetype entryCount)
{
    if (entryCount <= 0 || position < 1)
        return std::nullopt;
    // For example, position 3 of 20 gives 0.15. That is not below 0.15, so it falls in the second
    // band: "😃 Happy" and green accent.
    return static_cast<double>(position) / static_cast<double>(entryCount);
}

}  // namespace

PlayerLicense getPlayerLicenseData(const Standings& standings, const QString& driverName)
{
    // The first entry with the name wins if several share it.
    for (const DriverStanding& entry : standings) {
        if (entry.name == driverName)
            return {entry.licenseClass, entry.iRating};
    }
    return {QStringLiteral("Unknown"), QStringLiteral("0")};
}

QString licenceColour(const QString& licenseClass)
{
    // One licence rule for the driver card and the standings rows.
    return timing::getLicenseColor(licenseClass);
}

QString moodWord(qint64 position, qsizetype entryCount)
{
    const std::optional<double> a = positionRatio(position, entryCount);
    if (!a)
        return QStringLiteral("🏁 Waiting...");
    if (*a < 0.15)
        return QStringLiteral("🏆 Dominating");
    if (*a < 0.33)
        return QStringLiteral("😃 Happy");
    if (*a < 0.5)
        return QStringLiteral("😐 Neutral");
    if (*a < 0.75)
        return QStringLiteral("😬 Struggling");
    return QStringLiteral("😡 Frustrated");
}

double positionBarFill(qint64 position, qsizetype entryCount)
{
    const std::optional<double> a = positionRatio(position, entryCount);
    // The fill stays within its track at both ends: a position past the number of entries (the
    // standings lag the position by a record, or a car left the session) is a full bar, not one
    // that spills out of the panel.
    return a ? std::clamp(*a * kPositionBarWidth, 0.0, kPositionBarWidth) : 0.0;
}

QString positionBarColour(qint64 position, qsizetype entryCount)
{
    const std::optional<double> a = positionRatio(position, entryCount);
    // A lone entry at position 1 has ratio 1.0, which would otherwise read red. It is grey
    // instead.
    if (entryCount <= 1 || !a)
        return colour::kGrey;
    if (*a < 0.15)
        return colour::kBlueAccent;
    if (*a < 0.33)
        return colour::kGreenAccent;
    if (*a < 0.5)
        return colour::kYellowAccent;
    if (*a < 0.75)
        return colour::kOrangeAccent;
    return colour::kRedAccent;
}

QString focusColour(double speed, double score)
{
    // At speed 4 or below, the colour is blue whatever the score. focusStateWord uses speed < 5
    // and score bands 75/60 instead. For example, score 70 at speed 30 gives yellow and "LOSING
    // FOCUS".
    if (speed <= 4)
        return colour::kBlueAccent;
    if (score >= 85)
        return colour::kGreenAccent;
    if (score >= 65)
        return colour::kYellow;
    if (score >= 45)
        return colour::kOrangeAccent;
    return colour::kRedAccent;
}

QString focusStateWord(double speed, double score)
{
    if (speed < 5)
        return QStringLiteral("NOT RACING");
    if (score >= 75)
        return QStringLiteral("FOCUSED IN");
    if (score >= 60)
        return QStringLiteral("LOSING FOCUS");
    return QStringLiteral("DISTRACTED");
}

double focusInnerDiameter(double score)
{
    // Not clamped: score 50 gives 80 px, and a score outside 0..100 lands outside 40..120.
    return score / 100.0 * 80.0 + 40.0;
}

QString lapTimeText(double seconds)
{
    // Beyond a day it is no lap (and its milliseconds would not fit 64 bits further on).
    if (!(seconds > 0) || !(seconds <= limits::kMaxLapSeconds))
        return QStringLiteral("N/A");
    // Whole milliseconds first, so that 59.9996 s reads 1:00.000 rather than 0:60.000.
    const qint64 millis = std::llround(seconds * 1000.0);
    // For 65.1234 s: millis 65123, minutes 1, rest 5.123. That is padded to width 6 as "05.123",
    // giving "1:05.123".
    const qint64 minutes = millis / 60000;
    const double rest = static_cast<double>(millis % 60000) / 1000.0;
    return QString::number(minutes) + QLatin1Char(':') + QStringLiteral("%1").arg(rest, 6, 'f', 3, QLatin1Char('0'));
}

QString lapTimeText(const QString& seconds)
{
    bool ok = false;
    // Surrounding spaces are trimmed first. Empty or non-numeric text fails the parse and reads
    // "N/A".
    const double value = seconds.trimmed().toDouble(&ok);
    return ok ? lapTimeText(value) : QStringLiteral("N/A");
}

std::optional<DriverStanding> leaderEntry(const Standings& standings)
{
    for (const DriverStanding& entry : standings) {
        // An exact text match, so " 1" or "01" is not taken as the leader. The first such entry
        // wins.
        if (entry.position == QLatin1String("1"))
            return entry;
    }
    return std::nullopt;
}

QString leaderLine(const Standings& standings)
{
    const std::optional<DriverStanding> leader = leaderEntry(standings);
    const QString name = leader ? leader->name : QStringLiteral("Unknown");
    const QString licence = leader ? leader->licenseClass : QStringLiteral("-");
    const QString rating = leader ? leader->iRating : QStringLiteral("-");
    const QString time = leader ? lapTimeText(leader->lastLapTime) : QStringLiteral("N/A");
    return QStringLiteral("👑 Leader: ") + name + QStringLiteral(" (") + licence + QStringLiteral(" / ") + rating
           + QStringLiteral(" iR) — 🕓 Current: ") + time;
}

QString gForceBoxText(double speed, double value)
{
    // NaN speed or NaN value also gives "--". At speed 50, a value of -1.234 gives "-1.23 G".
    if (!(speed > 10) || !(std::abs(value) <= limits::kMaxG))
        return QStringLiteral("--");
    return QString::number(value, 'f', 2) + QStringLiteral(" G");
}

double gForceBarValue(double value)
{
    // Needed because std::clamp passes NaN through unchanged. For example, -3.1 becomes 2.5.
    if (std::isnan(value))
        return 0;
    return std::clamp(std::abs(value), 0.0, kGForceBarMax);
}

QString brakingState(double speed, double brake)
{
    // A brake of 0.5 falls in the 0.4 band: "⚡ MODERATE BRAKE".
    if (speed <= 4)
        return QStringLiteral("NOT RACING");
    if (brake >= 0.75)
        return QStringLiteral("💥 HARD BRAKING");
    if (brake >= 0.4)
        return QStringLiteral("⚡ MODERATE BRAKE");
    if (brake >= 0.1)
        return QStringLiteral("👌 LIGHT BRAKE");
    return QStringLiteral("🧊 NO BRAKE");
}

MascotMood mascotMood(qint64 incidentCount, double fuelPercent, double speed, bool inPit, double liveDelta)
{
    const auto mood = [](const char* name, const char* status, const char* file) {
        return MascotMood{QString::fromUtf8(name), QString::fromUtf8(status),
                          QStringLiteral("assets/simagotchi_") + QLatin1String(file) + QStringLiteral(".png")};
    };
    // The order decides ties: 6 incidents with almost no fuel is still "Angry".
    if (incidentCount >= 6)
        return mood("Angry", "TOO MANY WRECKS!", "angry");
    if (fuelPercent < 5)
        return mood("Hungry", "NEED FUEL!", "hungry");
    // A car stopped in the pits still gets a delta-based mood. A delta of -0.8 gives "Happy", and
    // 0.0 gives "Chill".
    if (speed > 0 || inPit) {
        if (liveDelta < -0.5)
            return mood("Happy", "YOU'RE FAST!", "happy");
        if (liveDelta > 1.5)
            return mood("Worried", "DELTA BAD!", "worried");
        return mood("Chill", "ALL GOOD.", "chill");
    }
    return mood("Bored", "WAITING...", "bored");
}

QString spriteFrameAsset(const QString& spritePath, int frame)
{
    // completeBaseName drops the directory and the last suffix: "assets/simagotchi_wave.png"
    // becomes "simagotchi_wave".
    return QFileInfo(spritePath).completeBaseName() + QStringLiteral("_frame_") + QString::number(frame)
           + QStringLiteral(".png");
}

QString mascotActionSprite(const QString& action)
{
    if (action == QLatin1String("wave") || action == QLatin1String("sleep") || action == QLatin1String("dance"))
        return QStringLiteral("assets/simagotchi_") + action + QStringLiteral(".png");
    return {};
}

}  // namespace gridhawk::driver
