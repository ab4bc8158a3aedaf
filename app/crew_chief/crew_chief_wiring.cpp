// Plugs the crew chief into start-up (the detached state of step 10) and into the telemetry page
// (which keeps a mounted state in use), through the hooks those subsystems expose.

#include "app/crew_chief/crew_chief_globals.h"
#include "app/shell/startup_hooks.h"
#include "app/telemetry/telemetry_page_hooks.h"

namespace gridhawk {

namespace {

const bool wired = [] {
    setDetachedCrewChiefStateStarter([] { createDetachedCrewChiefState(); });
    telemetryPageHooks().ensureCrewChiefState = [] { ensureDetachedCrewChiefState(); };
    return true;
}();

}  // namespace

}  // namespace gridhawk
