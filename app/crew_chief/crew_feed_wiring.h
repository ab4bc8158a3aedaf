#pragma once

#include "app/crew_chief/crew_message_tables.h"
#include "app/crew_chief/crew_race_state.h"
#include "platform/core/export.h"

namespace gridhawk {

class CrewChiefPageState;
class CrewTelemetryListener;

// Connects the crew feed to CrewChiefPageState: installs its startListeningToCrewTelemetry and
// stopListeningToCrewTelemetry (done once when the app library loads; tests may call it again
// after clearing the hooks).
GRIDHAWK_APP_EXPORT void installCrewTelemetryListener();

// The listener of a state, made on its first start; nullptr before.
GRIDHAWK_APP_EXPORT CrewTelemetryListener* crewTelemetryListenerOf(const CrewChiefPageState& state);

// The random source of listeners made from now on (tests pick the lines); empty for the system's.
GRIDHAWK_APP_EXPORT void setCrewFeedRandomIndex(CrewRandomIndex random);

// The race fields of a state as plain data, and back. The driver list and the cars ahead and
// behind are left out when `withDrivers` is false: a datagram replaces them before it reads them,
// and an unchanged list need not be converted again.
GRIDHAWK_APP_EXPORT CrewRaceState crewRaceOf(const CrewChiefPageState& state, bool withDrivers = true);
GRIDHAWK_APP_EXPORT void storeCrewRace(const CrewRaceState& race, CrewChiefPageState& state, bool withDrivers = true);

// Copies a race update from the listening state into the crew chief state in use (which may be
// the same state), the same fields as copyRaceUpdate; the driver list is shared, not duplicated.
GRIDHAWK_APP_EXPORT void copyRaceUpdate(const CrewChiefPageState& from, CrewChiefPageState& to);

GRIDHAWK_APP_EXPORT QVariantMap driverEntryMap(const CrewDriverEntry& entry);
GRIDHAWK_APP_EXPORT CrewDriverEntry driverEntryFromMap(const QVariantMap& map);

}  // namespace gridhawk
