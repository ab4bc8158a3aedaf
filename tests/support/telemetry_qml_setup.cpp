#include "tests/support/telemetry_qml_setup.h"

#include "app/globals.h"
#include "app/qml_registration.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace gridhawk::testing {

void TelemetryQmlSetup::applicationAvailable()
{
    setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
    setSettingsStore(&m_store);
    registerAllQmlTypes();
}

void TelemetryQmlSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                              qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"));
    addToContext(engine->rootContext());
}

}  // namespace gridhawk::testing
