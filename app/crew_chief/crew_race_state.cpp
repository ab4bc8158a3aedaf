/*
 * Turns each crew telemetry packet into race state in two steps. processCrewPacket copies the
 * previous state and overwrites the values that every datagram carries. It then locates the own
 * car to pick the neighbours ahead and behind, resets lap memory on a track change, and reports
 * whether a race update is due. storeRaceUpdate writes the remaining fields once that update has
 * run. copyRaceUpdate passes the state on to the state in use, and crewTelemetrySnapshot formats a
 * state and its packet as display lines.
 */
#include "app/crew_chief/crew_race_state.h"

#include "app/crew_chief/race_call_selector.h"

namespace gridhawk {

namespace {

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString gapText(double gap)
{
    // A negative gap means unknown and shows "N/A"; otherwise 1.234 shows "+1.23s", and 0 shows
    // "+0.00s".
    return gap >= 0 ? QStringLiteral("+") + fixed(gap, 2) + QStringLiteral("s") : QStringLiteral("N/A");
}

QString driverSummary(const CrewDriverEntry& d)
{
    // For example: "Ann (P3, <lap time>, A 3.2, 2500 iRating, Gap: +1.2)". The gap is already text
    // here, so it is shown exactly as the entry holds it.
    return d.name + QStringLiteral(" (P") + QString::number(d.position) + QStringLiteral(", ")
        + formatLapTime(d.lastLapTime) + QStringLiteral(", ") + d.license + QStringLiteral(", ")
        + QString::number(d.iRating) + QStringLiteral(" iRating, Gap: ") + d.gap + QStringLiteral(")");
}

bool isNewLap(double lapTime, double lastLapTime)
{
    // A zero or negative time never counts. A lap equal to the stored one also does not count, so
    // 92.5 following 92.5 is not seen as new.
    return lapTime > 0 && lapTime != lastLapTime;
}

}  // namespace

qsizetype findOwnDriver(const CrewDriverList& drivers, const QString& driverName, int currentPosition)
{
    // The name must match exactly and case-sensitively, and with duplicate names the first entry
    // wins.
    for (qsizetype i = 0; i < drivers.size(); ++i) {
        if (drivers[i].name == driverName)
            return i;
    }
    // The first name from the account rarely equals the simulator's full name; the car at our
    // own position is then the best guess. An unknown position (-1) matches nothing.
    if (currentPosition > 0) {
        for (qsizetype i = 0; i < drivers.size(); ++i) {
            if (drivers[i].position == currentPosition)
                return i;
        }
    }
    return -1;
}

CrewPacketStep processCrewPacket(const CrewRaceState& previous, const CrewTelemetryPacket& p, const QString& driverName)
{
    // The result starts as a copy of `previous`, so memory fields such as lapHistory,
    // lastTrackName and lastUpdatePosition carry over unless changed below.
    CrewPacketStep step{previous, false, false};
    CrewRaceState& s = step.state;
    s.lapDeltaToBest = p.lapDeltaToBest;
    s.lapDeltaToLast = p.lapDeltaToLast;
    s.steeringTorquePct = p.steeringTorquePct;
    s.throttle = p.throttle;
    s.brake = p.brake;
    s.vertAccel = p.vertAccel;
    s.fuelUsePerHour = p.fuelUsePerHour;
    s.fuelLevelPct = p.fuelLevelPct;
    s.tireSetsUsed = p.tireSetsUsed;
    s.tireSetsAvailable = p.tireSetsAvailable;
    s.pitRepairLeft = p.pitRepairLeft;
    s.optRepairLeft = p.optRepairLeft;
    s.trackTemp = p.trackTemp;
    s.trackWetness = p.trackWetness;
    s.airTemp = p.airTemp;
    s.windVel = p.windVel;
    s.myIncidentCount = p.myIncidentCount;
    s.towTime = p.towTime;
    s.sessionTimeRemaining = p.sessionTimeRemaining;
    s.weatherDeclaredWet = p.weatherDeclaredWet;
    s.driversList = parseCrewDrivers(p.drivers);

    const qsizetype own = findOwnDriver(s.driversList, driverName, p.currentPosition);
    // Both neighbours are cleared first, so a packet in which the own car is not found leaves no
    // stale neighbours from the previous state.
    s.driverAhead.reset();
    s.driverBehind.reset();
    // Neighbours follow list order. Entry 0 has no car ahead and the last entry has none behind;
    // for example, own = 2 in five entries gives ahead = entry 1 and behind = entry 3.
    if (own > 0)
        s.driverAhead = s.driversList[own - 1];
    if (own >= 0 && own + 1 < s.driversList.size())
        s.driverBehind = s.driversList[own + 1];

    s.position = p.currentPosition;
    s.isInGarage = p.isInGarage;
    s.isOnTrack = p.isOnTrack;
    s.onPitRoad = p.onPitRoad;
    s.pitstopActive = p.pitstopActive;
    s.sessionLapsRemain = p.sessionLapsRemainEx;
    s.sessionLapsTotal = p.sessionLapsTotal;
    s.trackName = p.trackName;

    // "Unknown" never counts as a change, so a packet without a track name keeps the lap history.
    // lastTrackName starts empty, so the first real name counts as a change. lastLapTime becomes
    // -1 so that any positive lap in the next packet passes isNewLap.
    if (s.trackName != s.lastTrackName && s.trackName != QLatin1String("Unknown")) {
        step.trackChanged = true;
        s.lapHistory.clear();
        s.lastLapTime = -1;
        s.bestLapTime = 0;
        s.lastTrackName = s.trackName;
    }

    // This test runs before storeRaceUpdate, so lastLapTime still holds the previous update's lap.
    // carLeftRight values 0 and 1 do not trigger, and paceMode 4 does not either. A nonzero
    // incidentCount or sessionFlags triggers on every packet for as long as it stays nonzero.
    step.triggersRaceUpdate = isNewLap(p.lapLastLapTime, s.lastLapTime) || p.incidentCount != 0
        || (p.carLeftRight != 0 && p.carLeftRight != 1) || p.sessionFlags != 0 || p.paceMode != 4
        || s.position != s.lastUpdatePosition;
    return step;
}

void storeRaceUpdate(CrewRaceState& s, const CrewTelemetryPacket& p)
{
    // lastLapTime is written only here, so a lap registers as new until a race update has stored
    // it. lastUpdatePosition is not set by this function.
    s.lastLapTime = p.lapLastLapTime;
    s.incidentCount = p.incidentCount;
    s.sessionFlags = p.sessionFlags;
    s.paceMode = p.paceMode;
    s.paceModeText = crewPaceModeName(p.paceMode);
    s.speedMph = p.speedMph;
    s.gear = p.gear;
    s.fuelLevel = p.fuelLevel;
    s.carName = p.carName;
    s.sessionType = p.sessionType;
    s.sessionState = p.sessionState;
    s.engineWarnings = p.engineWarnings;
    s.gapAhead = p.gapAhead;
    s.gapBehind = p.gapBehind;
}

void copyRaceUpdate(const CrewRaceState& from, CrewRaceState& to)
{
    // Uses the same field list as the page-state overload through the shared template, which
    // returns at once when both arguments are the same object.
    copyRaceUpdateFields(from, to);
}

QStringList crewTelemetrySnapshot(const CrewRaceState& s, const CrewTelemetryPacket& p)
{
    QStringList summaries;
    summaries.reserve(s.driversList.size());
    for (const CrewDriverEntry& driver : s.driversList)
        summaries.append(driverSummary(driver));

    // Last lap, pace mode, spotter, incident count, gear and fuel litres come from the packet
    // rather than the state, so they show the current datagram even before storeRaceUpdate.
    // Throttle, brake and steering torque are fractions shown as whole percents; for example,
    // 0.734 prints as "73%".
    return {
        QStringLiteral("📡 Crew Chief Telemetry Snapshot:"),
        QStringLiteral("🏁 Last Lap         → ") + fixed(p.lapLastLapTime, 3) + QStringLiteral("s"),
        QStringLiteral("📉 Δ to Best Lap    → ") + fixed(s.lapDeltaToBest, 3) + QStringLiteral("s"),
        QStringLiteral("📉 Δ to Last Lap    → ") + fixed(s.lapDeltaToLast, 3) + QStringLiteral("s"),
        QStringLiteral("🚗 Car              → ") + s.carName,
        QStringLiteral("🗓️  Session Type     → ") + s.sessionType,
        QStringLiteral("🎯 Session State    → ") + s.sessionState,
        QStringLiteral("📍 Track            → ") + s.trackName,
        QStringLiteral("🌡️  Air Temp         → ") + fixed(s.airTemp, 1) + QStringLiteral("°C"),
        QStringLiteral("🌡️  Track Temp       → ") + fixed(s.trackTemp, 1) + QStringLiteral("°C"),
        QStringLiteral("💧 Track Wetness    → ") + fixed(s.trackWetness, 1) + QStringLiteral("%"),
        QStringLiteral("🍃 Wind Speed       → ") + fixed(s.windVel, 1) + QStringLiteral(" m/s"),
        QStringLiteral("📊 Pace Mode        → ") + crewPaceModeName(p.paceMode) + QStringLiteral(" (")
            + QString::number(p.paceMode) + QStringLiteral(")"),
        QStringLiteral("📈 Position         → P") + QString::number(s.position),
        QStringLiteral("🚦 Spotter          → ") + crewSideName(p.carLeftRight),
        QStringLiteral("⚠️  Incidents        → ") + QString::number(p.incidentCount) + QStringLiteral(" (Mine: ")
            + QString::number(s.myIncidentCount) + QStringLiteral(")"),
        QStringLiteral("🏳️🌈 Flags            → 0x") + formatSessionFlags(p.sessionFlags),
        QStringLiteral("🛠️  Pitstop Active   → ") + yesNo(s.pitstopActive),
        QStringLiteral("🧰 Pit Road         → ") + yesNo(s.onPitRoad),
        QStringLiteral("🏠 Garage           → ") + yesNo(s.isInGarage),
        QStringLiteral("🟢 On Track         → ") + yesNo(s.isOnTrack),
        QStringLiteral("🧯 Repairs Left     → ") + QString::number(s.optRepairLeft) + QStringLiteral("s opt / ")
            + QString::number(s.pitRepairLeft) + QStringLiteral("s req"),
        QStringLiteral("📆 Laps             → ") + QString::number(s.sessionLapsRemain) + QStringLiteral(" / ")
            + QString::number(s.sessionLapsTotal),
        QStringLiteral("💨 Speed            → ") + fixed(s.speedMph, 1) + QStringLiteral(" MPH"),
        QStringLiteral("🧭 Gear             → ") + QString::number(p.gear),
        QStringLiteral("⛽ Fuel             → ") + fixed(p.fuelLevel, 1) + QStringLiteral(" L (")
            + fixed(s.fuelLevelPct, 0) + QStringLiteral("%)"),
        QStringLiteral("⏱️ Gap to Leader    → ") + gapText(s.gapAhead),
        QStringLiteral("↕️ Gap Behind You   → ") + gapText(s.gapBehind),
        QStringLiteral("🔥 Fuel/hr          → ") + fixed(s.fuelUsePerHour, 2) + QStringLiteral(" L/hr"),
        QStringLiteral("🚀 Throttle         → ") + fixed(s.throttle * 100, 0) + QStringLiteral("%"),
        QStringLiteral("🛑 Brake            → ") + fixed(s.brake * 100, 0) + QStringLiteral("%"),
        QStringLiteral("🌀 Steering Torque  → ") + fixed(s.steeringTorquePct * 100, 0) + QStringLiteral("%"),
        QStringLiteral("📉 Vertical G       → ") + fixed(s.vertAccel, 3) + QStringLiteral(" G"),
        QStringLiteral("👟 Tires            → Used: ") + QString::number(s.tireSetsUsed)
            + QStringLiteral(" / Available: ") + QString::number(s.tireSetsAvailable),
        QStringLiteral("⏱️ Tow Time         → ") + fixed(s.towTime, 1) + QStringLiteral("s"),
        QStringLiteral("⏳ Session Time Left→ ") + fixed(s.sessionTimeRemaining, 1) + QStringLiteral("s"),
        QStringLiteral("🌧️ Declared Wet     → ") + yesNo(s.weatherDeclaredWet),
        QStringLiteral("🚨 Engine Warnings  → ")
            + (s.engineWarnings.isEmpty() ? QStringLiteral("None") : s.engineWarnings.join(QStringLiteral(", "))),
        QStringLiteral("👥 Drivers → ") + summaries.join(QStringLiteral(" | ")),
    };
}

}  // namespace gridhawk
