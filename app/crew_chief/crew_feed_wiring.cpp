/*
 * Connects each crew chief page state to the shared telemetry hub and converts race data between
 * the listener's types and the state's fields. Loading the file registers startListening and
 * stopListening with CrewChiefPageState. A listener is created as a named child of a state and
 * given hooks that read and write that state. The hub is told to deliver datagrams only to the
 * listener whose parent is the state in use. crewRaceOf and storeCrewRace move a race snapshot
 * between CrewRaceState, which holds typed driver entries, and the state, which holds them as
 * QVariantMap. A failed bind is remembered until the enabled switch changes.
 */
#include "app/crew_chief/crew_feed_wiring.h"

#include "app/crew_chief/crew_chief_globals.h"
#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/crew_race_state.h"
#include "app/crew_chief/crew_telemetry_hub.h"
#include "app/crew_chief/crew_telemetry_listener.h"
#include "app/globals.h"
#include "platform/core/async.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace gridhawk {

namespace {

CrewRandomIndex& feedRandom()
{
    // Empty until setCrewFeedRandomIndex sets it. listenerFor uses it when it is set and the
    // system source otherwise.
    static CrewRandomIndex random;
    return random;
}

int clampedInt(qint64 value)
{
    // Saturates instead of wrapping: 3000000000 becomes 2147483647.
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<QVariantMap> entryMap(const std::optional<CrewDriverEntry>& entry)
{
    // An absent entry stays absent in both directions.
    return entry ? std::optional(entry->toVariantMap()) : std::nullopt;
}

std::optional<CrewDriverEntry> entryFrom(const std::optional<QVariantMap>& map)
{
    return map ? std::optional(driverEntryFromMap(*map)) : std::nullopt;
}

CrewListenerHooks hooksFor(CrewChiefPageState& state)
{
    // The hooks capture the state by reference, so they are only valid while it lives. The
    // listener that gets them is created as the state's direct child.
    CrewListenerHooks hooks;
    hooks.driverName = [&state] { return state.driverName; };
    hooks.isAttached = [&state] { return state.isMounted(); };
    hooks.lastMessage = [&state] { return state.lastMessage; };
    // Sets the field and redraws, whether or not the page is mounted.
    hooks.setLastMessage = [&state](const QString& text) {
        state.lastMessage = text;
        state.screenUpdate();
    };
    // The speech is started detached, so the listener never waits for the line.
    hooks.speak = [&state](const QString& text) { startDetached(state.speak(text), QStringLiteral("crew chief speech")); };
    // Copies this state's race fields onto the state in use, which may be a different state. It
    // throws when no state is in use.
    hooks.publish = [&state](const CrewRaceState&) {
        CrewChiefPageState* inUse = crewChiefState();
        if (!inUse)
            throw std::runtime_error("crewChiefState is not set");
        copyRaceUpdate(state, *inUse);
    };
    // Loaded without drivers, so the race's driver list, driver ahead and driver behind start
    // empty.
    hooks.loadRace = [&state] { return crewRaceOf(state, /*withDrivers=*/false); };
    // The driver maps are rebuilt only when the datagram brought a new list.
    auto lastStored = std::make_shared<CrewDriverList>();
    // lastStored is shared by every copy of these hooks. A list passed on unchanged still shares
    // its data with lastStored, so the map conversion is skipped. An empty list always counts as
    // new.
    hooks.storeRace = [&state, lastStored](const CrewRaceState& race) {
        const bool newDrivers = !race.driversList.isSharedWith(*lastStored) || race.driversList.isEmpty();
        storeCrewRace(race, state, newDrivers);
        if (newDrivers)
            *lastStored = race.driversList;
    };
    return hooks;
}

// A datagram goes to the state in use when it listens (the subscription belongs to a state's
// listener, which belongs to the state).
bool ofStateInUse(const CrewTelemetrySubscription& subscription)
{
    // A subscription whose parent is not a listener owned by the state in use gets nothing. While
    // no state is in use, no subscription gets datagrams.
    const QObject* listener = subscription.parent();
    return listener && crewChiefState() && listener->parent() == crewChiefState();
}

CrewTelemetryListener* listenerFor(CrewChiefPageState& state)
{
    // Set on every call, always to the same function.
    CrewTelemetryHub::instance().setReceiverChoice(&ofStateInUse);
    // Each state has at most one listener: a direct child with this name is reused.
    if (CrewTelemetryListener* existing = crewTelemetryListenerOf(state))
        return existing;
    CrewRandomIndex random = feedRandom() ? feedRandom() : systemCrewRandomIndex();
    // With &state as parent, the listener is a direct child of the state and is deleted with it.
    auto* listener = new CrewTelemetryListener(CrewTelemetryHub::instance(), appClock(), std::move(random),
                                               hooksFor(state), &state);
    listener->setObjectName(QStringLiteral("crewTelemetryListener"));
    // The state is the connection's context, so the connection ends when the state is destroyed.
    QObject::connect(listener, &CrewTelemetryListener::raceUpdated, &state, [&state] {
        // On a state whose page has closed the fields are set directly; only an attached one redraws.
        if (state.isMounted())
            state.screenUpdate();
    });
    return listener;
}

// The port could not be bound since the crew chief was last switched on or off. A state that
// takes the feed over later (a page closing, the telemetry page) does not try again: a bind
// fails for a reason that stays, and the switch is the driver's way to try again.
bool& bindFailedSinceSwitch()
{
    static bool failed = false;
    // Connected on the first call. Any change of the enabled switch, on or off, clears the flag.
    static const QMetaObject::Connection reset =
        QObject::connect(&Globals::instance(), &Globals::crewChiefEnabledChanged, [] { failed = false; });
    return failed;
}

QCoro::Task<> startListening(CrewChiefPageState& state)
{
    // After a failed bind nothing is tried, not even creating a listener, until the switch
    // changes.
    if (bindFailedSinceSwitch())
        co_return;
    CrewTelemetryListener* listener = listenerFor(state);
    // Both fields are cleared first, so a failed start leaves them null. On success both point to
    // the same listener.
    state.crewSocket = nullptr;
    state.crewSubscription = nullptr;
    if (listener->start()) {
        state.crewSocket = listener;
        state.crewSubscription = listener;
    } else {
        bindFailedSinceSwitch() = true;
    }
    co_return;
}

QCoro::Task<> stopListening(CrewChiefPageState& state)
{
    // With no listener there is nothing to stop, and only the message is printed.
    if (CrewTelemetryListener* listener = crewTelemetryListenerOf(state))
        listener->stop();
    else
        printLine(QStringLiteral("🔴 Stopped UDP listener."));
    state.crewSocket = nullptr;
    state.crewSubscription = nullptr;
    co_return;
}

const bool installed = [] {
    // Runs during static initialisation, so the start and stop functions are registered when the
    // program loads.
    installCrewTelemetryListener();
    return true;
}();

}  // namespace

void installCrewTelemetryListener()
{
    CrewChiefPageState::setCrewTelemetryListener(&startListening, &stopListening);
}

CrewTelemetryListener* crewTelemetryListenerOf(const CrewChiefPageState& state)
{
    // Searches direct children only, by the name listenerFor sets.
    return state.findChild<CrewTelemetryListener*>(QStringLiteral("crewTelemetryListener"), Qt::FindDirectChildrenOnly);
}

void setCrewFeedRandomIndex(CrewRandomIndex random)
{
    // Only listeners created afterwards use the new source; existing ones keep theirs.
    feedRandom() = std::move(random);
}

QVariantMap driverEntryMap(const CrewDriverEntry& entry)
{
    return entry.toVariantMap();
}

CrewDriverEntry driverEntryFromMap(const QVariantMap& map)
{
    // Missing keys get defaults: Position -1, lap time and the three gap values -1.0, IRating 0,
    // Gap "+0.00s", Name and License empty. A map holding only Name gives a driver at position -1.
    CrewDriverEntry e;
    e.name = map.value(QStringLiteral("Name")).toString();
    e.position = map.value(QStringLiteral("Position"), -1).toInt();
    e.lastLapTime = map.value(QStringLiteral("LastLapTime"), -1.0).toDouble();
    e.license = map.value(QStringLiteral("License")).toString();
    e.iRating = map.value(QStringLiteral("IRating"), 0).toInt();
    e.gap = map.value(QStringLiteral("Gap"), QStringLiteral("+0.00s")).toString();
    e.gapValue = map.value(QStringLiteral("GapValue"), -1.0).toDouble();
    e.gapToAhead = map.value(QStringLiteral("GapToAhead"), -1.0).toDouble();
    e.gapToBehind = map.value(QStringLiteral("GapToBehind"), -1.0).toDouble();
    return e;
}

CrewRaceState crewRaceOf(const CrewChiefPageState& s, bool withDrivers)
{
    // When withDrivers is false, driversList, driverAhead and driverBehind stay empty. Every other
    // field is copied as is.
    CrewRaceState r;
    r.carName = s.carName;
    r.sessionType = s.sessionType;
    r.sessionState = s.sessionState;
    r.engineWarnings = s.engineWarnings;
    if (withDrivers) {
        for (const QVariantMap& map : s.driversList)
            r.driversList.append(driverEntryFromMap(map));
        r.driverAhead = entryFrom(s.driverAhead);
        r.driverBehind = entryFrom(s.driverBehind);
    }
    r.bestLapTime = s.bestLapTime;
    r.lastLapTime = s.lastLapTime;
    r.incidentCount = s.incidentCount;
    r.sessionFlags = s.sessionFlags;
    r.paceMode = s.paceMode;
    r.paceModeText = s.paceModeText;
    r.position = s.position;
    r.isInGarage = s.isInGarage;
    r.isOnTrack = s.isOnTrack;
    r.onPitRoad = s.onPitRoad;
    r.pitstopActive = s.pitstopActive;
    r.sessionLapsRemain = s.sessionLapsRemain;
    r.sessionLapsTotal = s.sessionLapsTotal;
    r.trackName = s.trackName;
    r.speedMph = s.speedMph;
    r.gear = s.gear;
    r.fuelLevel = s.fuelLevel;
    r.lapDeltaToBest = s.lapDeltaToBest;
    r.lapDeltaToLast = s.lapDeltaToLast;
    r.steeringTorquePct = s.steeringTorquePct;
    r.throttle = s.throttle;
    r.brake = s.brake;
    r.vertAccel = s.vertAccel;
    r.fuelUsePerHour = s.fuelUsePerHour;
    r.fuelLevelPct = s.fuelLevelPct;
    r.tireSetsUsed = s.tireSetsUsed;
    r.tireSetsAvailable = s.tireSetsAvailable;
    r.pitRepairLeft = s.pitRepairLeft;
    r.optRepairLeft = s.optRepairLeft;
    r.trackTemp = s.trackTemp;
    r.trackWetness = s.trackWetness;
    r.airTemp = s.airTemp;
    r.windVel = s.windVel;
    r.myIncidentCount = s.myIncidentCount;
    r.towTime = s.towTime;
    r.sessionTimeRemaining = s.sessionTimeRemaining;
    r.weatherDeclaredWet = s.weatherDeclaredWet;
    r.gapAhead = s.gapAhead;
    r.gapBehind = s.gapBehind;
    r.lapHistory = s.lapHistory;
    r.carLeftRight = s.carLeftRight;
    r.lastTrackName = s.lastTrackName;
    r.lastLocation = s.lastLocation;
    r.lastPitstopActive = s.lastPitstopActive;
    r.lastPaceMode = s.lastPaceMode;
    r.lastUpdatePosition = s.lastUpdatePosition;
    return r;
}

void storeCrewRace(const CrewRaceState& r, CrewChiefPageState& s, bool withDrivers)
{
    // When withDrivers is false, the state keeps its current driver maps. Apart from the driver
    // conversion, every field is copied straight across except incidentCount, which is clamped to
    // the int range.
    s.carName = r.carName;
    s.sessionType = r.sessionType;
    s.sessionState = r.sessionState;
    s.engineWarnings = r.engineWarnings;
    if (withDrivers) {
        QList<QVariantMap> maps;
        maps.reserve(r.driversList.size());
        for (const CrewDriverEntry& entry : r.driversList)
            maps.append(entry.toVariantMap());
        s.driversList = std::move(maps);
        s.driverAhead = entryMap(r.driverAhead);
        s.driverBehind = entryMap(r.driverBehind);
    }
    s.bestLapTime = r.bestLapTime;
    s.lastLapTime = r.lastLapTime;
    s.incidentCount = clampedInt(r.incidentCount);
    s.sessionFlags = r.sessionFlags;
    s.paceMode = r.paceMode;
    s.paceModeText = r.paceModeText;
    s.position = r.position;
    s.isInGarage = r.isInGarage;
    s.isOnTrack = r.isOnTrack;
    s.onPitRoad = r.onPitRoad;
    s.pitstopActive = r.pitstopActive;
    s.sessionLapsRemain = r.sessionLapsRemain;
    s.sessionLapsTotal = r.sessionLapsTotal;
    s.trackName = r.trackName;
    s.speedMph = r.speedMph;
    s.gear = r.gear;
    s.fuelLevel = r.fuelLevel;
    s.lapDeltaToBest = r.lapDeltaToBest;
    s.lapDeltaToLast = r.lapDeltaToLast;
    s.steeringTorquePct = r.steeringTorquePct;
    s.throttle = r.throttle;
    s.brake = r.brake;
    s.vertAccel = r.vertAccel;
    s.fuelUsePerHour = r.fuelUsePerHour;
    s.fuelLevelPct = r.fuelLevelPct;
    s.tireSetsUsed = r.tireSetsUsed;
    s.tireSetsAvailable = r.tireSetsAvailable;
    s.pitRepairLeft = r.pitRepairLeft;
    s.optRepairLeft = r.optRepairLeft;
    s.trackTemp = r.trackTemp;
    s.trackWetness = r.trackWetness;
    s.airTemp = r.airTemp;
    s.windVel = r.windVel;
    s.myIncidentCount = r.myIncidentCount;
    s.towTime = r.towTime;
    s.sessionTimeRemaining = r.sessionTimeRemaining;
    s.weatherDeclaredWet = r.weatherDeclaredWet;
    s.gapAhead = r.gapAhead;
    s.gapBehind = r.gapBehind;
    s.lapHistory = r.lapHistory;
    s.carLeftRight = r.carLeftRight;
    s.lastTrackName = r.lastTrackName;
    s.lastLocation = r.lastLocation;
    s.lastPitstopActive = r.lastPitstopActive;
    s.lastPaceMode = r.lastPaceMode;
    s.lastUpdatePosition = r.lastUpdatePosition;
}

void copyRaceUpdate(const CrewChiefPageState& from, CrewChiefPageState& to)
{
    // The field-by-field copy is done by copyRaceUpdateFields.
    copyRaceUpdateFields(from, to);
}

}  // namespace gridhawk
