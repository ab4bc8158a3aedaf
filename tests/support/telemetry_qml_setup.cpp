/*
 * Feeds decoded telemetry records to the telemetry page and prepares the QML engine for a Qt Quick
 * Test run. RecordFeeder turns core fields and driver groups into a datagram, decodes it and
 * applies it to a TelemetryPageState. TelemetryQmlSetup's two slots run in order: the first points
 * assets and settings at test locations before any QML loads, and the second gives the root
 * context the feeder and the screenshot folder.
 */
#include "tests/support/telemetry_qml_setup.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/telemetry/overlay_record.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/support/overlay_record_builder.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

namespace gridhawk::testing {

bool RecordFeeder::apply(QObject* target, const QVariantMap& core, const QStringList& drivers)
{
    // A target that is not a TelemetryPageState makes apply return false before any record is
    // built.
    auto* state = qobject_cast<TelemetryPageState*>(target);
    if (!state)
        return false;
    OverlayRecordBuilder builder;
    for (auto it = core.cbegin(); it != core.cend(); ++it)
        builder.set(it.key().toInt(), it.value().toString());
    for (const QString& group : drivers)
        builder.addDriverGroup(group);
    const OverlayDecodeResult result = decodeOverlayRecord(builder.build());
    if (!result.accepted())
        return false;
    // The spy is made before applyRecord so that a stateChanged emitted at once is caught;
    // otherwise the call waits up to one second for a later one.
    QSignalSpy shown(state, &TelemetryPageState::stateChanged);
    state->applyRecord(result.record);
    return !shown.isEmpty() || shown.wait(1000);
}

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
    engine->rootContext()->setContextProperty(QStringLiteral("feeder"), &m_feeder);
    addToContext(engine->rootContext());
}

}  // namespace gridhawk::testing
