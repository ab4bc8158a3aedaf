#pragma once

#include "app/telemetry/driver_standing.h"
#include "platform/core/export.h"

#include <QString>

#include <optional>

// What the DriverProfile, FocusMeter, LineDeviation and Simagotchi overlays show, as plain
// functions of the race values: no GUI types, so the tables of cases test them directly.
namespace gridhawk::driver {

// Shared palette (Material): accent = A200.
namespace colour {
inline const QString kBlueAccent = QStringLiteral("#448AFF");
inline const QString kGreenAccent = QStringLiteral("#69F0AE");
inline const QString kYellowAccent = QStringLiteral("#FFFF00");
inline const QString kYellow = QStringLiteral("#FFEB3B");
inline const QString kOrangeAccent = QStringLiteral("#FFAB40");
inline const QString kRedAccent = QStringLiteral("#FF5252");
inline const QString kCyanAccent = QStringLiteral("#18FFFF");
inline const QString kAmberAccent = QStringLiteral("#FFD740");
inline const QString kPurpleAccent = QStringLiteral("#E040FB");
inline const QString kGrey = QStringLiteral("#9E9E9E");
inline const QString kWhite = QStringLiteral("#FFFFFF");
inline const QString kRed = QStringLiteral("#F44336");
inline const QString kOrange = QStringLiteral("#FF9800");
inline const QString kGreen = QStringLiteral("#4CAF50");
inline const QString kBlue = QStringLiteral("#2196F3");
inline const QString kPurple = QStringLiteral("#9C27B0");
}  // namespace colour

// ---- DriverProfile ----

struct PlayerLicense {
    QString licenseClass;
    QString iRating;
    bool operator==(const PlayerLicense&) const = default;
};
// The first standings entry named `driverName`; "Unknown" and "0" without one.
GRIDHAWK_APP_EXPORT PlayerLicense getPlayerLicenseData(const Standings& standings, const QString& driverName);

// The colour of a licence class text (trimmed, compared exactly; anything else white).
GRIDHAWK_APP_EXPORT QString licenceColour(const QString& licenseClass);

// The mood word from position / entries; "🏁 Waiting..." without a position (below 1) and for an
// empty field, neither of which has a ratio.
GRIDHAWK_APP_EXPORT QString moodWord(qint64 position, qsizetype entryCount);
// Width of the position bar's fill on its 80 px track: ratio x 80, within the track; empty
// without a ratio.
GRIDHAWK_APP_EXPORT double positionBarFill(qint64 position, qsizetype entryCount);
// Grey with at most one entry or without a ratio; otherwise by ratio from blue accent (leading)
// to red accent.
GRIDHAWK_APP_EXPORT QString positionBarColour(qint64 position, qsizetype entryCount);
inline constexpr double kPositionBarWidth = 80;

// ---- FocusMeter ----

GRIDHAWK_APP_EXPORT QString focusColour(double speed, double score);
GRIDHAWK_APP_EXPORT QString focusStateWord(double speed, double score);
// The inner circle: 40 px at score 0 to 120 px at 100.
GRIDHAWK_APP_EXPORT double focusInnerDiameter(double score);

// ---- LineDeviation ----

// "1:05.123" for 65.123 s; "N/A" when not above 0, beyond a day (limits::kMaxLapSeconds) or not
// a number.
GRIDHAWK_APP_EXPORT QString lapTimeText(double seconds);
// The same for a time the feed sent as text: "N/A" when it does not parse.
GRIDHAWK_APP_EXPORT QString lapTimeText(const QString& seconds);
// The entry whose position text is exactly "1".
GRIDHAWK_APP_EXPORT std::optional<DriverStanding> leaderEntry(const Standings& standings);
// "👑 Leader: <name> (<licence> / <iRating> iR) — 🕓 Current: <time>"; with no leader, "Unknown",
// dashes and "N/A".
GRIDHAWK_APP_EXPORT QString leaderLine(const Standings& standings);
// "-3.10 G" above 10 mph, "--" otherwise and for a value beyond limits::kMaxG either way.
GRIDHAWK_APP_EXPORT QString gForceBoxText(double speed, double value);
// |value| clamped to 0..2.5.
GRIDHAWK_APP_EXPORT double gForceBarValue(double value);
inline constexpr double kGForceBarWidth = 140;
inline constexpr double kGForceBarMax = 2.5;
GRIDHAWK_APP_EXPORT QString brakingState(double speed, double brake);

// ---- Simagotchi ----

struct MascotMood {
    QString name;
    QString status;
    QString sprite;  // "assets/simagotchi_<mood>.png"
    bool operator==(const MascotMood&) const = default;
};
// The first rule that applies: wrecks, fuel, then the delta while moving or in the pits, else bored.
GRIDHAWK_APP_EXPORT MascotMood mascotMood(qint64 incidentCount, double fuelPercent, double speed, bool inPit,
                                          double liveDelta);
// "simagotchi_happy_frame_3.png" for ("assets/simagotchi_happy.png", 3): the asset name of one frame.
GRIDHAWK_APP_EXPORT QString spriteFrameAsset(const QString& spritePath, int frame);
// The sprite of a mascot button's action ("wave", "sleep", "dance"); empty for anything else.
GRIDHAWK_APP_EXPORT QString mascotActionSprite(const QString& action);
inline constexpr int kMascotAnimationMs = 2000;

}  // namespace gridhawk::driver
