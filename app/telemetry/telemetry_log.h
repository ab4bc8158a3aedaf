#pragma once

#include "platform/core/export.h"

#include <QString>

namespace gridhawk::telemetry {

// "Logged": printed to the console and written to the app's log file.
GRIDHAWK_APP_EXPORT void logged(const QString& line);
// Written to the app's log file only.
GRIDHAWK_APP_EXPORT void logOnly(const QString& line);

}  // namespace gridhawk::telemetry
