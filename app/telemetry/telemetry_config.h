#pragma once

#include "platform/core/export.h"

#include <QString>

namespace gridhawk {

class AppConfig;

// Where the telemetry script and the overlay feed are: configuration, with the shipped Windows
// layout as the default (the embedded interpreter under the working folder).
struct GRIDHAWK_APP_EXPORT TelemetryConfig {
    QString interpreter;       // telemetry.interpreter
    QString script;            // telemetry.script, relative to the working folder
    QString bindAddress;       // feeds.bindAddress
    quint16 overlayPort = 0;   // feeds.overlayPort
    QString geolocationUrl;    // telemetry.geolocationUrl (the "/json" document is below it)

    static TelemetryConfig fromConfig(const AppConfig& config);
    static QString defaultInterpreter();
    static QString defaultScript() { return QStringLiteral("iracing_telemetry.py"); }
    static QString defaultBindAddress() { return QStringLiteral("127.0.0.1"); }
    static constexpr quint16 defaultOverlayPort = 5005;
    static QString defaultGeolocationUrl() { return QStringLiteral("https://ipinfo.io"); }
};

}  // namespace gridhawk
