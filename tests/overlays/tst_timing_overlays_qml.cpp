// Qt Quick Test of the timing, car and track overlays on the telemetry page, in layout and race
// mode. Records reach the page state through the record decoder, as they do from the feed.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/telemetry/overlay_record.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/overlay_record_builder.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// Builds a record from core fields (index -> text) over the builder's defaults and driver groups
// ("name|car|position|best|licence|safety|iRating|last|lapDistPct|inPit"), decodes it and copies
// it into the state.
class RecordFeeder : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE bool apply(QObject* target, const QVariantMap& core, const QStringList& drivers)
    {
        auto* state = qobject_cast<gridhawk::TelemetryPageState*>(target);
        if (!state)
            return false;
        gridhawk::testing::OverlayRecordBuilder builder;
        for (auto it = core.cbegin(); it != core.cend(); ++it)
            builder.set(it.key().toInt(), it.value().toString());
        for (const QString& group : drivers)
            builder.addDriverGroup(group);
        const gridhawk::OverlayDecodeResult result = gridhawk::decodeOverlayRecord(builder.build());
        if (!result.accepted())
            return false;
        state->applyRecord(result.record);
        return true;
    }
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        gridhawk::setAssetsDir(QStringLiteral(GRIDHAWK_BINARY_DIR "/data/app_assets"));
        gridhawk::setSettingsStore(&m_store);
        gridhawk::registerAllQmlTypes();
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("feeder"), &m_feeder);
        // Set GRIDHAWK_SCREENSHOT_DIR to keep pictures of both modes.
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  qEnvironmentVariable("GRIDHAWK_SCREENSHOT_DIR"));
    }

private:
    gridhawk::testing::MemorySettingsStore m_store;
    RecordFeeder m_feeder;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_timing_overlays_qml, Setup)
#include "tst_timing_overlays_qml.moc"
