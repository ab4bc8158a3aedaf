// Qt Quick Test of the timing, car and track overlays on the telemetry page, in layout and race
// mode. Records reach the page state through the record decoder, as they do from the feed.

#include "app/telemetry/overlay_record.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/support/overlay_record_builder.h"
#include "tests/support/telemetry_qml_setup.h"

#include <QQmlContext>
#include <QSignalSpy>
#include <QtQuickTest>

// Builds a record from core fields (index -> text) over the builder's defaults and driver groups
// ("name|car|position|best|licence|safety|iRating|last|lapDistPct|inPit"), decodes it and copies
// it into the state, then waits until the screen has been told (records are shown once per display
// frame).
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
        QSignalSpy shown(state, &gridhawk::TelemetryPageState::stateChanged);
        state->applyRecord(result.record);
        return !shown.isEmpty() || shown.wait(1000);
    }
};

class Setup : public gridhawk::testing::TelemetryQmlSetup {
    Q_OBJECT

protected:
    void addToContext(QQmlContext* context) override
    {
        context->setContextProperty(QStringLiteral("feeder"), &m_feeder);
    }

private:
    RecordFeeder m_feeder;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_timing_overlays_qml, Setup)
#include "tst_timing_overlays_qml.moc"
