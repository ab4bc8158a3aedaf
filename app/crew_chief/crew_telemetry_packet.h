#pragma once

#include "platform/core/export.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <string_view>

namespace gridhawk {

// One car of the crew feed's "Drivers" text, after sorting by position.
struct GRIDHAWK_APP_EXPORT CrewDriverEntry {
    QString name;              // field 1, untrimmed
    int position = -1;         // digits of field 2; -1 when none are readable
    double lastLapTime = -1.0; // field 3; -1 when unreadable
    QString license;           // field 4
    int iRating = 0;           // field 5; 0 when unreadable
    QString gap = QStringLiteral("+0.00s");
    double gapValue = -1.0;    // `gap` without "+" and "s"; -1 when unreadable
    double gapToAhead = -1.0;
    double gapToBehind = -1.0;

    // The entry as the race chat sees it: "Name", "Position", "LastLapTime", "License",
    // "IRating", "Gap", "GapValue", "GapToAhead", "GapToBehind".
    QVariantMap toVariantMap() const;
    bool operator==(const CrewDriverEntry&) const = default;
};

using CrewDriverList = QList<CrewDriverEntry>;

// One crew feed datagram, every key decoded to its kind (or its default when missing or null).
struct GRIDHAWK_APP_EXPORT CrewTelemetryPacket {
    double lapLastLapTime = -1.0;
    qint64 incidentCount = 0;
    qint64 sessionFlags = 0;
    double speedMph = 0.0;
    int gear = 0;
    double fuelLevel = 100.0;
    QString carName = QStringLiteral("Unknown");
    QString sessionType = QStringLiteral("Unknown");
    QString sessionState = QStringLiteral("Unknown");
    double lapDeltaToBest = -1.0;
    double lapDeltaToLast = -1.0;
    double steeringTorquePct = 0.0;
    double throttle = 0.0;
    double brake = 0.0;
    double vertAccel = 0.0;
    double fuelUsePerHour = 0.0;
    double fuelLevelPct = 100.0;
    int tireSetsUsed = 0;
    int tireSetsAvailable = 0;
    int pitRepairLeft = 0;
    int optRepairLeft = 0;
    double trackTemp = 0.0;
    double trackWetness = 0.0;
    double airTemp = 0.0;
    double windVel = 0.0;
    int myIncidentCount = 0;
    double towTime = 0.0;
    double sessionTimeRemaining = -1.0;
    bool weatherDeclaredWet = false;
    QStringList engineWarnings;
    QString drivers;
    double gapAhead = -1.0;
    double gapBehind = -1.0;
    int carLeftRight = 0;
    // 0 (single file start) when missing, not 4: a packet without it always reaches a race update.
    int paceMode = 0;
    int currentPosition = -1;
    bool isInGarage = false;
    bool isOnTrack = false;
    bool onPitRoad = false;
    bool pitstopActive = false;
    int sessionLapsRemainEx = -1;
    int sessionLapsTotal = -1;
    QString trackName = QStringLiteral("Unknown");
};

struct GRIDHAWK_APP_EXPORT CrewPacketDecodeResult {
    std::optional<CrewTelemetryPacket> packet;
    QString error; // set when packet is empty; names the key and what was wrong, never echoes input
};

// Strict decoder of one datagram: UTF-8 text, surrounding white space removed, one JSON object.
// Integer keys reject 3.0 and "3"; "LapLastLapTime" rejects a whole number written without a
// decimal point. Unknown keys are ignored; a missing or null key takes its default.
GRIDHAWK_APP_EXPORT CrewPacketDecodeResult decodeCrewTelemetryPacket(const QByteArray& datagram);

// The "Drivers" text: entries split by ";", fields by "|"; entries with fewer than 5 fields are
// dropped; the rest are sorted by position and given the gaps to their neighbours.
GRIDHAWK_APP_EXPORT CrewDriverList parseCrewDrivers(std::string_view text);
GRIDHAWK_APP_EXPORT CrewDriverList parseCrewDrivers(const QString& text);

// The simulator's spotter value (CarLeftRight) and pace mode, by name.
GRIDHAWK_APP_EXPORT QString crewSideName(qint64 carLeftRight);
GRIDHAWK_APP_EXPORT QString crewPaceModeName(qint64 paceMode);

}  // namespace gridhawk
