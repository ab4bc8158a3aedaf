#include "app/telemetry/telemetry_config.h"

#include "platform/core/app_config.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace gridhawk {

QString TelemetryConfig::defaultInterpreter()
{
#ifdef Q_OS_WIN
    return QDir::currentPath() + QStringLiteral("\\windows\\python-embed\\python.exe");
#else
    // The system interpreter rather than the first one on PATH: a wrapper (a version manager's
    // shim) would start a different program image, which the stale-process clean-up could not
    // recognise as ours.
    const QString system = QStringLiteral("/usr/bin/python3");
    if (QFileInfo(system).isExecutable())
        return system;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return found.isEmpty() ? system : found;
#endif
}

TelemetryConfig TelemetryConfig::fromConfig(const AppConfig& config)
{
    TelemetryConfig c;
    c.interpreter = config.string(QStringLiteral("telemetry.interpreter"));
    if (c.interpreter.isEmpty())
        c.interpreter = defaultInterpreter();
    c.script = config.string(QStringLiteral("telemetry.script"), defaultScript());
    if (c.script.isEmpty())
        c.script = defaultScript();
    c.bindAddress = config.string(QStringLiteral("feeds.bindAddress"), defaultBindAddress());
    if (c.bindAddress.isEmpty())
        c.bindAddress = defaultBindAddress();
    const int port = config.integer(QStringLiteral("feeds.overlayPort"), defaultOverlayPort);
    // 0 lets the system pick a free port (the page reports the one bound).
    c.overlayPort = (port >= 0 && port <= 65535) ? static_cast<quint16>(port) : defaultOverlayPort;
    c.geolocationUrl = config.string(QStringLiteral("telemetry.geolocationUrl"), defaultGeolocationUrl());
    if (c.geolocationUrl.endsWith(QLatin1Char('/')))
        c.geolocationUrl.chop(1);
    return c;
}

}  // namespace gridhawk
