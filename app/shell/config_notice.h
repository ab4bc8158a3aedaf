#pragma once

#include "platform/core/export.h"

namespace gridhawk {

class AppConfig;

// When the configuration file could not be used (unreadable, or not valid JSON), says so once per
// run on the console, in the log and in a notification bar that stays until the user closes it:
// the file's path, the parser's error and where the mistake is. The program then runs on defaults, which without this line looks as if
// the settings (a shared server's address, with its accounts) had silently gone. Called once the
// log is fresh and the screen exists.
GRIDHAWK_APP_EXPORT void reportConfigurationProblem(const AppConfig& config);

}  // namespace gridhawk
