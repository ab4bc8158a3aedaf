#pragma once

#include "app/telemetry/telemetry_config.h"

namespace gridhawk::testing {

// A telemetry page that never reaches outside the test: an unreachable location service (unless a
// fixture's address is given), a script that does not exist, and a port chosen by the system.
inline TelemetryConfig isolatedTelemetryConfig(const QString& geolocationUrl = QStringLiteral("http://127.0.0.1:9"))
{
    TelemetryConfig c;
    c.interpreter = TelemetryConfig::defaultInterpreter();
    c.script = QStringLiteral("no_such_script.py");
    c.bindAddress = QStringLiteral("127.0.0.1");
    c.overlayPort = 0;
    c.geolocationUrl = geolocationUrl;
    return c;
}

}  // namespace gridhawk::testing
