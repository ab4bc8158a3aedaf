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
    showGlobalSnackbar(problem);
}

}  // namespace gridhawk
