#pragma once

#include "app/crew_chief/crew_telemetry_packet.h"
#include "platform/core/export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace gridhawk {

// What one crew chief state knows about the race: the latest values of the crew feed and the
// memory that race-call selection compares each update with. Plain data, so that the feed's
// processing and the call selection can be tested and measured without any page.
struct GRIDHAWK_APP_EXPORT CrewRaceState {
    // Latest values of the feed.
    QString carName = QStringLiteral("Unknown");
    QString sessionType = QStringLiteral("Unknown");
    QString sessionState = QStringLiteral("Unknown");
    QStringList engineWarnings;
    CrewDriverList driversList;
    std::optional<CrewDriverEntry> driverAhead;
    std::optional<CrewDriverEntry> driverBehind;
    // The best positive lap seen since the last track change; 0 while there is none.
    double bestLapTime = 0.0;
    double lastLapTime = 0.0;
    qint64 incidentCount = 0;
    qint64 sessionFlags = 0;
    int paceMode = 4;
    QString paceModeText = QStringLiteral("Unknown");
    int position = -1;
    bool isInGarage = false;
    bool isOnTrack = false;
    bool onPitRoad = false;
    bool pitstopActive = false;
    int sessionLapsRemain = -1;
    int sessionLapsTotal = -1;
    QString trackName = QStringLiteral("Unknown");
    double speedMph = 0.0;
    int gear = 0;
    double fuelLevel = 100.0;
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
    double gapAhead = -1.0;
    double gapBehind = -1.0;

    // Memory of the previous race update.
    QList<double> lapHistory; // distinct new laps, oldest first, at most kMaxLapHistory
    int carLeftRight = 0;
    QString lastTrackName;
    QString lastLocation = QStringLiteral("unknown");
    bool lastPitstopActive = false;
    int lastPaceMode = -1;
    int lastUpdatePosition = -1;

    static constexpr qsizetype kMaxLapHistory = 100;
};

// The result of the first half of a datagram: the values stored before the trigger test, the
// track change and the test itself.
struct GRIDHAWK_APP_EXPORT CrewPacketStep {
    CrewRaceState state;
    bool trackChanged = false;
    bool triggersRaceUpdate = false;
};

// Stores what every datagram stores (deltas, inputs, weather, drivers, position, places, laps,
// track), applies a track change, and tests whether the datagram leads to a race update.
// The own car is the first entry named `driverName`; when no entry has that name, the entry at
// the packet's "CurrentPosition".
GRIDHAWK_APP_EXPORT CrewPacketStep processCrewPacket(const CrewRaceState& previous, const CrewTelemetryPacket& packet,
                                                     const QString& driverName);

// Stores the rest of a datagram once its race update has run.
GRIDHAWK_APP_EXPORT void storeRaceUpdate(CrewRaceState& state, const CrewTelemetryPacket& packet);

// Copies a race update into the crew chief state in use (which may be the same state).
GRIDHAWK_APP_EXPORT void copyRaceUpdate(const CrewRaceState& from, CrewRaceState& to);

// The 39-line snapshot printed and logged after each race update.
GRIDHAWK_APP_EXPORT QString crewTelemetrySnapshot(const CrewRaceState& state, const CrewTelemetryPacket& packet);

// The index of the own car in `drivers`, or -1.
GRIDHAWK_APP_EXPORT qsizetype findOwnDriver(const CrewDriverList& drivers, const QString& driverName, int currentPosition);

}  // namespace gridhawk
