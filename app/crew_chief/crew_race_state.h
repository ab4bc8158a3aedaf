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

// The race-update fields a state copies into the state in use. The race copy and the crew chief
// state name these fields alike, so both copy through this one list.
template <typename State>
void copyRaceUpdateFields(const State& from, State& to)
{
    if (&from == &to)
        return;
    to.position = from.position;
    to.isInGarage = from.isInGarage;
    to.isOnTrack = from.isOnTrack;
    to.onPitRoad = from.onPitRoad;
    to.pitstopActive = from.pitstopActive;
    to.trackName = from.trackName;
    to.sessionType = from.sessionType;
    to.sessionState = from.sessionState;
    to.carName = from.carName;
    to.lapDeltaToBest = from.lapDeltaToBest;
    to.lapDeltaToLast = from.lapDeltaToLast;
    to.steeringTorquePct = from.steeringTorquePct;
    to.throttle = from.throttle;
    to.brake = from.brake;
    to.vertAccel = from.vertAccel;
    to.fuelUsePerHour = from.fuelUsePerHour;
    to.fuelLevelPct = from.fuelLevelPct;
    to.fuelLevel = from.fuelLevel;
    to.trackTemp = from.trackTemp;
    to.airTemp = from.airTemp;
    to.trackWetness = from.trackWetness;
    to.windVel = from.windVel;
    to.myIncidentCount = from.myIncidentCount;
    to.towTime = from.towTime;
    to.sessionTimeRemaining = from.sessionTimeRemaining;
    to.weatherDeclaredWet = from.weatherDeclaredWet;
    to.engineWarnings = from.engineWarnings;
    to.paceMode = from.paceMode;
    to.paceModeText = from.paceModeText;
    to.lastLapTime = from.lastLapTime;
    // The race chat reports this as the best lap, so it carries the listening state's best.
    to.bestLapTime = from.bestLapTime;
    to.incidentCount = from.incidentCount;
    to.gear = from.gear;
    to.speedMph = from.speedMph;
    to.tireSetsUsed = from.tireSetsUsed;
    to.tireSetsAvailable = from.tireSetsAvailable;
    to.pitRepairLeft = from.pitRepairLeft;
    to.optRepairLeft = from.optRepairLeft;
    to.gapAhead = from.gapAhead;
    to.gapBehind = from.gapBehind;
    to.driverAhead = from.driverAhead;
    to.driverBehind = from.driverBehind;
    to.driversList = from.driversList;
    to.sessionFlags = from.sessionFlags;
    to.sessionLapsRemain = from.sessionLapsRemain;
    to.sessionLapsTotal = from.sessionLapsTotal;
}

// Copies a race update into the crew chief state in use (which may be the same state).
GRIDHAWK_APP_EXPORT void copyRaceUpdate(const CrewRaceState& from, CrewRaceState& to);

// The 39-line snapshot printed and logged after each race update, one item per line.
GRIDHAWK_APP_EXPORT QStringList crewTelemetrySnapshot(const CrewRaceState& state, const CrewTelemetryPacket& packet);

// The index of the own car in `drivers`, or -1.
GRIDHAWK_APP_EXPORT qsizetype findOwnDriver(const CrewDriverList& drivers, const QString& driverName, int currentPosition);

}  // namespace gridhawk
