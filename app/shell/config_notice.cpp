#include "app/shell/config_notice.h"

#include "app/shell/global_snackbar.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/core/app_config.h"
#include "platform/core/console.h"

namespace gridhawk {

void reportConfigurationProblem(const AppConfig& config)
{
    const QString problem = config.loadError();
    if (problem.isEmpty() || shownSnackMessages().contains(problem))
        return;
    printLine(problem);
    GridhawkLogger::log(problem);
    // The program comes up on defaults behind the splash: the notice waits for the user to close
    // it instead of passing before the dashboard appears.
    showGlobalSnackbar(problem, QColor(0xFF, 0x52, 0x52), SnackbarLife::UntilClosed);
}

}  // namespace gridhawk
