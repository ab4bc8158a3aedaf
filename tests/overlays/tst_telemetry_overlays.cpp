/*
 * Tests how the telemetry page state works with its overlays. They check that opening a page state
 * loads the stored layout, that layout edits are written back into the state, and that the driving
 * model's gauges follow the state. init installs a fresh manual clock and in-memory settings store
 * as the app globals and resets the page hooks before installing the overlay hooks; cleanup undoes
 * this in reverse. The pedal tests feed overlay records through handleOverlayDatagram and advance
 * the manual clock to drive frame ticks, so smoothing is measured against exact elapsed time.
 */
#include "app/globals.h"
#include "app/overlays/driving_gauges.h"
#include "app/overlays/driving_overlay_model.h"
#include "app/overlays/overlay_layout.h"
#include "app/overlays/telemetry_overlays.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/overlay_record_builder.h"

#include <QtTest>

#include <cmath>

using namespace gridhawk;

namespace {

// Builds an overlay record that carries only a throttle and a brake reading, as decimal text in
// fields 5 and 6, ready for handleOverlayDatagram.
QByteArray pedalRecord(double throttle, double brake)
{
    return testing::OverlayRecordBuilder()
        .set(5, QString::number(throttle))
        .set(6, QString::number(brake))
        .build();
}

}  // namespace

class TestTelemetryOverlays : public QObject {
    Q_OBJECT
private:
    // Made the current directory for each test, so anything written relative to the working
    // directory lands in a throwaway folder.
    QTemporaryDir m_dir;
    QString m_previousDir;
    // Owned here and lent to the app as globals; cleanup unregisters them before destroying them,
    // so no global is left pointing at a freed clock or store.
    std::unique_ptr<testing::ManualClock> m_clock;
    std::unique_ptr<testing::MemorySettingsStore> m_store;

private Q_SLOTS:
    void init()
    {
        m_previousDir = QDir::currentPath();
        // Switching the working directory happens before any page state exists, so nothing is read
        // from or written to the real working folder.
        QDir::setCurrent(m_dir.path());
        m_clock = std::make_unique<testing::ManualClock>();
        m_store = std::make_unique<testing::MemorySettingsStore>();
        setAppClock(m_clock.get());
        setSettingsStore(m_store.get());
        // Clearing the hooks before installHooks keeps anything an earlier test installed from
        // carrying over into this one.
        telemetryPageHooks() = TelemetryPageHooks{};
        TelemetryOverlays::installHooks();
    }
    void cleanup()
    {
        // The globals are cleared before the objects behind them are reset, in the reverse order
        // of init.
        telemetryPageHooks() = TelemetryPageHooks{};
        setSettingsStore(nullptr);
        setAppClock(nullptr);
        m_store.reset();
        m_clock.reset();
        QDir::setCurrent(m_previousDir);
    }

    void openingLoadsTheStoredLayoutIntoTheState()
    {
        // The stored keys are written before open, because opening is what reads them into the
        // layout and the state.
        m_store->setDouble(QStringLiteral("fuel_overlay_x"), 150);
        m_store->setDouble(QStringLiteral("fuel_overlay_y"), -40);
        m_store->setBool(QStringLiteral("overlay_locked"), true);
        m_store->setBool(QStringLiteral("overlay_visibility_Fuel"), true);
        m_store->setBool(QStringLiteral("vr_mode_enabled"), true);
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        OverlayLayout* layout = TelemetryOverlays::of(state).layout();
        QCOMPARE(layout->offset(QStringLiteral("Fuel")), QPointF(150, -40));
        QCOMPARE(state.fuelOffset, QPointF(150, -40));
        // Speed has no stored offset, so it keeps its default of (960, 540).
        QCOMPARE(state.speedOffset, QPointF(960, 540));
        QVERIFY(state.overlaysLocked);
        QVERIFY(state.vrModeEnabled);
        QCOMPARE(state.overlayVisibility.value(QStringLiteral("Fuel")).toBool(), true);
        // With a stored visibility key present, BlackBox reads false; compare the next test, where
        // nothing is stored and it starts shown.
        QCOMPARE(state.overlayVisibility.value(QStringLiteral("BlackBox")).toBool(), false);
        // Nothing about snapping was stored, so snapping is on by default.
        QVERIFY(state.snappingEnabled);
        state.close();
    }

    void layoutChangesReachTheState()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        OverlayLayout* layout = TelemetryOverlays::of(state).layout();
        QCOMPARE(state.overlayVisibility.value(QStringLiteral("BlackBox")).toBool(), true);  // first start
        // The drag of (40, 40) plus the starting offset gives the (1000, 600) that dragEnd leaves
        // in the state, so the start was (960, 540).
        layout->dragUpdate(QStringLiteral("YouTubePOV"), 40, 40);
        layout->dragEnd(QStringLiteral("YouTubePOV"));
        QCOMPARE(state.youTubePovOffset, QPointF(1000, 600));
        layout->setOverlayVisible(QStringLiteral("Speed"), true);
        QCOMPARE(state.overlayVisibility.value(QStringLiteral("Speed")).toBool(), true);
        // The toggle flips the default-on snapping to off, and the state follows at once.
        layout->toggleSnapping();
        QVERIFY(!state.snappingEnabled);
        state.close();
    }

    void drivingOverlaysFollowTheState()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        TelemetryOverlays& overlays = TelemetryOverlays::of(state);
        overlays.layout()->setOverlayVisible(QStringLiteral("Throttle"), true);
        DrivingOverlayModel* driving = overlays.driving();

        state.rpm = 9000;
        state.throttle = 1;
        state.brake = 1;
        state.fuel.fuelLapsEstimate = 1.5;
        state.fuel.fuelSampleCount = 3;
        // rebuild pushes the values just set into the driving model; the fuel text needs both the
        // estimate and the sample count set.
        state.rebuild();
        QCOMPARE(driving->revLightsLit(), 12);
        QCOMPARE(driving->fuelStatus(), QStringLiteral("🟥 Low Fuel – 1.5 Laps Remaining"));
        // The smoothed bars move only with clock time, so right after rebuild the throttle bar is
        // still empty.
        QCOMPARE(driving->smoothedThrottle(), 0.0);  // no time has passed yet

        // The frame ticks carry the shown Throttle overlay to the pedal; the hidden Brake keeps 0.
        m_clock->advance(1000);
        QCOMPARE(driving->smoothedThrottle(), 1.0);
        QCOMPARE(state.smoothedThrottle, 1.0);
        // Brake was pressed as hard as the throttle, but its overlay was never shown, so its bar
        // stays at 0.
        QCOMPARE(state.smoothedBrake, 0.0);
        state.close();
    }

    // Full throttle and brake from rest: the bars follow the pedals by time, whatever the feed's
    // rate, so 60 and 360 records a second show the same bars at the same moment.
    void pedalsFollowByTimeAtAnyRate_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<QString>("throttleText");
        QTest::addColumn<QString>("brakeText");
        // For 100 ms, 79.2% and 62.3% equal 1 − 0.77^6 and 1 − 0.85^6, i.e. six smoothing steps;
        // 300 ms gives eighteen and 50 ms three.
        QTest::newRow("60/s, 0.1 s") << 60 << 100 << QStringLiteral("79.2%") << QStringLiteral("62.3%");
        QTest::newRow("360/s, 0.1 s") << 360 << 100 << QStringLiteral("79.2%") << QStringLiteral("62.3%");
        QTest::newRow("60/s, 0.3 s") << 60 << 300 << QStringLiteral("99.1%") << QStringLiteral("94.6%");
        QTest::newRow("360/s, 0.3 s") << 360 << 300 << QStringLiteral("99.1%") << QStringLiteral("94.6%");
        QTest::newRow("360/s, 0.05 s") << 360 << 50 << QStringLiteral("54.3%") << QStringLiteral("38.6%");
    }
    void pedalsFollowByTimeAtAnyRate()
    {
        QFETCH(int, rate);
        QFETCH(int, durationMs);
        QFETCH(QString, throttleText);
        QFETCH(QString, brakeText);
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        TelemetryOverlays& overlays = TelemetryOverlays::of(state);
        overlays.layout()->setOverlayVisible(QStringLiteral("Throttle"), true);
        overlays.layout()->setOverlayVisible(QStringLiteral("Brake"), true);
        DrivingOverlayModel* driving = overlays.driving();
        m_clock->advance(37);  // records fall between the frame ticks

        const QByteArray pressed = pedalRecord(1, 1);
        const qint64 start = m_clock->nowMs();
        // Records land at i·1000/rate ms after start, using integer division: at 60/s that is 0,
        // 16, 33, 50, 66 and 83 ms within 100 ms.
        for (int i = 0; i * 1000 / rate < durationMs; ++i) {
            // Advancing by the difference places the clock exactly on each record's time, whatever
            // the frame ticks did in between.
            m_clock->advance(start + i * 1000 / rate - m_clock->nowMs());
            state.handleOverlayDatagram(pressed);
        }
        // The clock is then carried to exactly start + durationMs, so the elapsed time is the same
        // at every rate, however late the last record fell.
        m_clock->advance(start + durationMs - m_clock->nowMs());
        state.rebuild();
        const double steps = durationMs / gauges::kPedalStepMs;
        // The 1e-9 tolerance means the result may depend only on elapsed time, not on how many
        // records arrived.
        QVERIFY2(qAbs(state.smoothedThrottle - (1 - std::pow(0.77, steps))) < 1e-9,
                 qPrintable(QString::number(state.smoothedThrottle)));
        QVERIFY2(qAbs(state.smoothedBrake - (1 - std::pow(0.85, steps))) < 1e-9,
                 qPrintable(QString::number(state.smoothedBrake)));
        QCOMPARE(driving->throttlePercentText(), throttleText);
        QCOMPARE(driving->brakePercentText(), brakeText);

        // Releasing a pedal empties its bar with the record that says so; the held brake goes on
        // filling with the next frame tick.
        state.handleOverlayDatagram(pedalRecord(0, 1));
        // The release takes effect with the record itself, before any frame tick runs.
        QCOMPARE(state.smoothedThrottle, 0.0);
        m_clock->advance(100);
        QCOMPARE(driving->throttlePercentText(), QStringLiteral("0.0%"));
        QCOMPARE(driving->throttleStatus(), QStringLiteral("🛑 Throttle Released"));
        // The brake is still held, so a further 100 ms leaves it above its earlier value.
        QVERIFY(state.smoothedBrake > 1 - std::pow(0.85, steps));
        state.close();
    }

    // When the feed stops, the frame ticks carry the bars on to the last reading, exactly (every
    // segment of it lit), and once there the overlays are not told again.
    void pedalsSettleOnTheLastReadingWhenTheFeedStops()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        TelemetryOverlays& overlays = TelemetryOverlays::of(state);
        overlays.layout()->setOverlayVisible(QStringLiteral("Throttle"), true);
        overlays.layout()->setOverlayVisible(QStringLiteral("Brake"), true);
        DrivingOverlayModel* driving = overlays.driving();

        const QByteArray reading = pedalRecord(0.8, 0.3);
        // Six records with gaps of 16, 17, 17, 16, 17 and 17 ms span 100 ms at about 60 records a
        // second.
        for (int i = 0; i < 6; ++i) {
            state.handleOverlayDatagram(reading);
            m_clock->advance(i % 3 == 0 ? 16 : 17);
        }
        // After 100 ms the bars are still well short of the 0.8 and 0.3 readings.
        QVERIFY(driving->smoothedThrottle() < 0.7);
        QVERIFY(driving->smoothedBrake() < 0.25);

        // A second with no records lets the frame ticks alone carry the bars to the last reading.
        m_clock->advance(1000);
        QCOMPARE(state.smoothedThrottle, 0.8);
        QCOMPARE(state.smoothedBrake, 0.3);
        QCOMPARE(driving->throttlePercentText(), QStringLiteral("80.0%"));
        // 80% lights 8 segments and 30% lights 3, with no segment left out by rounding.
        QCOMPARE(driving->throttleSegmentsLit(), 8);
        QCOMPARE(driving->brakePercentText(), QStringLiteral("30.0%"));
        QCOMPARE(driving->brakeSegmentsLit(), 3);

        // The spy is made only after the bars have settled, so it counts only signals sent
        // afterwards.
        QSignalSpy pedals(driving, &DrivingOverlayModel::pedalsChanged);
        m_clock->advance(1000);
        QCOMPARE(pedals.count(), 0);
        state.close();
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTelemetryOverlays)
#include "tst_telemetry_overlays.moc"
