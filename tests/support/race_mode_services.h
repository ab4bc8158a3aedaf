#pragma once

#include "platform/cloud/cloud.h"

namespace gridhawk {
class DisplayService;
class HotkeyService;
class WindowManager;
}  // namespace gridhawk

namespace gridhawk::testing {

// A user signed in before the test begins (no sign-in event): race mode is for signed-in drivers.
inline cloud::CloudUser signedInRacer()
{
    return cloud::CloudUser{QStringLiteral("uid-1"), QStringLiteral("racer@example.com"), {}};
}

// Puts the services race mode reaches into a cleared registry and race mode's hooks on a fresh
// telemetry page, as the app wires them at start-up.
void installRaceMode(WindowManager& windows, DisplayService& displays, HotkeyService& hotkeys,
                     cloud::CloudAuth& auth);

}  // namespace gridhawk::testing
