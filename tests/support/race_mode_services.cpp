/*
 * Clears the process-wide PlatformRegistry and registers the four given services under their
 * service keys, then resets the telemetry page hooks and lets RaceModeController install its own,
 * so each test starts from the same wiring.
 */
#include "tests/support/race_mode_services.h"

#include "app/telemetry/race_mode_controller.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "platform/displays/display_service.h"
#include "platform/hotkeys/hotkey_service.h"
#include "platform/registry/platform_registry.h"
#include "platform/window/window_manager.h"

namespace gridhawk::testing {

void installRaceMode(WindowManager& windows, DisplayService& displays, HotkeyService& hotkeys,
                     cloud::CloudAuth& auth)
{
    PlatformRegistry& registry = PlatformRegistry::instance();
    registry.clear();
    registry.registerService(QString::fromLatin1(service::kWindowManager), &windows);
    registry.registerService(QString::fromLatin1(service::kDisplays), &displays);
    registry.registerService(QString::fromLatin1(service::kHotkeys), &hotkeys);
    registry.registerService(QString::fromLatin1(service::kCloudAuth), &auth);
    // Resetting before installHooks() drops hooks an earlier test left in place.
    telemetryPageHooks() = TelemetryPageHooks{};
    RaceModeController::installHooks();
}

}  // namespace gridhawk::testing
