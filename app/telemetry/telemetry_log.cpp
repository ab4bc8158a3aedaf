#include "app/telemetry/telemetry_log.h"

#include "app/shell/gridhawk_logger.h"
#include "platform/core/console.h"

namespace gridhawk::telemetry {

void logged(const QString& line)
{
    printLine(line);
    GridhawkLogger::log(line);
}

void logOnly(const QString& line)
{
    GridhawkLogger::log(line);
}

}  // namespace gridhawk::telemetry
