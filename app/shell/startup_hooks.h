#pragma once

#include "platform/core/export.h"

#include <functional>

namespace gridhawk {

// Points where other subsystems plug into the start-up sequence. They are set from those
// subsystems' own files (at library load, like the QML registrations), so the sequence itself
// does not depend on them.

// Start-up step 10: creates the detached crew chief state (a CrewChiefPageState that no page
// shows), stores it in `crewChiefState` and starts its loadSettings, loadDriverName and
// loadHardwarePreferences without awaiting them. Until one is set, step 10 does nothing.
GRIDHAWK_APP_EXPORT void setDetachedCrewChiefStateStarter(std::function<void()> starter);
GRIDHAWK_APP_EXPORT void startDetachedCrewChiefState();
GRIDHAWK_APP_EXPORT bool hasDetachedCrewChiefStateStarter();

// The Shift+Z key-down handler (push-to-talk). Until one is set, the key is registered and its
// presses are ignored.
GRIDHAWK_APP_EXPORT void setPushToTalkHandler(std::function<void()> handler);
GRIDHAWK_APP_EXPORT void runPushToTalkHandler();

}  // namespace gridhawk
