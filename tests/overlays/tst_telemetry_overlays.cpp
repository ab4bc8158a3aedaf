#include "app/globals.h"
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

using namespace gridhawk;

namespace {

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
    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<testing::ManualClock> m_clock;
    std::unique_ptr<testing::MemorySettingsStore> m_store;

private Q_SLOTS:
    void init()
    {
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_clock = std::make_unique<testing::ManualClock>();
        m_store = std::make_unique<testing::MemorySettingsStore>();
        setAppClock(m_clock.get());
        setSettingsStore(m_store.get());
        telemetryPageHooks() = TelemetryPageHooks{};
        TelemetryOverlays::installHooks();
    }
    void cleanup()
    {
        telemetryPageHooks() = TelemetryPageHooks{};
        setSettingsStore(nullptr);
        setAppClock(nullptr);
        m_store.reset();
        m_clock.reset();
        QDir::setCurrent(m_previousDir);
    }

    void openingLoadsTheStoredLayoutIntoTheState()
    {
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
        QCOMPARE(state.speedOffset, QPointF(960, 540));
        QVERIFY(state.overlaysLocked);
        QVERIFY(state.vrModeEnabled);
        QCOMPARE(state.overlayVisibility.value(QStringLiteral("Fuel")).toBool(), true);
        QCOMPARE(state.overlayVisibility.value(QStringLiteral("BlackBox")).toBool(), false);
        QVERIFY(state.snappingEnabled);
        state.close();
    }

    void layoutChangesReachTheState()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        OverlayLayout* layout = TelemetryOverlays::of(state).layout();
        QCOMPARE(state.overlayVisibility.value(QStringLiteral("BlackBox")).toBool(), true);  // first start
        layout->dragUpdate(QStringLiteral("YouTubePOV"), 40, 40);
        layout->dragEnd(QStringLiteral("YouTubePOV"));
        QCOMPARE(state.youTubePovOffset, QPointF(1000, 600));
        layout->setOverlayVisible(QStringLiteral("Speed"), true);
        QCOMPARE(state.overlayVisibility.value(QStringLiteral("Speed")).toBool(), true);
        layout->toggleSnapping();
        QVERIFY(!state.snappingEnabled);
        state.close();
    }

    void drivingOverlaysFollowTheStateAndSmoothOnlyWithRecords()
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
        // Rebuilds and frame ticks draw; they are no records, so the pedals do not move.
        for (int i = 0; i < 5; ++i)
            state.rebuild();
        m_clock->advance(1000);
        QCOMPARE(driving->revLightsLit(), 12);
        QCOMPARE(driving->fuelStatus(), QStringLiteral("🟥 Low Fuel – 1.5 Laps Remaining"));
        QCOMPARE(driving->smoothedThrottle(), 0.0);
        QCOMPARE(state.smoothedThrottle, 0.0);

        // One record: one step, for the shown Throttle overlay only.
        state.handleOverlayDatagram(pedalRecord(1, 1));
        m_clock->advance(TelemetryPageState::kDisplayFrameMs);
        QCOMPARE(driving->smoothedThrottle(), 0.23);
        QCOMPARE(state.smoothedThrottle, 0.23);
        QCOMPARE(state.smoothedBrake, 0.0);  // Brake overlay hidden
        state.close();
    }

    // Full throttle and brake from rest: the smoothed values after n records depend on n alone,
    // so at the simulator's 60 records a second the bars are nearly full within a few tenths of a
    // second, and at 360 they fill six times sooner. Records come faster than the display frame at
    // 360 a second; every one of them still takes its step.
    void pedalsSmoothWithEveryRecord_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("records");
        QTest::addColumn<double>("throttle");
        QTest::addColumn<double>("brake");
        QTest::addColumn<QString>("throttleText");
        QTest::addColumn<QString>("brakeText");
        QTest::newRow("60/s, one record") << 60 << 1 << 0.23 << 0.15 << QStringLiteral("23.0%") << QStringLiteral("15.0%");
        QTest::newRow("60/s, 0.1 s") << 60 << 6 << 0.791577619911 << 0.622850484375 << QStringLiteral("79.2%") << QStringLiteral("62.3%");
        QTest::newRow("60/s, 0.3 s") << 60 << 18 << 0.990946155043 << 0.946353590194 << QStringLiteral("99.1%") << QStringLiteral("94.6%");
        QTest::newRow("60/s, 0.45 s") << 60 << 27 << 0.999138511311 << 0.987574582382 << QStringLiteral("99.9%") << QStringLiteral("98.8%");
        QTest::newRow("360/s, six records") << 360 << 6 << 0.791577619911 << 0.622850484375 << QStringLiteral("79.2%") << QStringLiteral("62.3%");
        QTest::newRow("360/s, 0.1 s") << 360 << 36 << 0.999918027892 << 0.997122062715 << QStringLiteral("100.0%") << QStringLiteral("99.7%");
    }
    void pedalsSmoothWithEveryRecord()
    {
        QFETCH(int, rate);
        QFETCH(int, records);
        QFETCH(double, throttle);
        QFETCH(double, brake);
        QFETCH(QString, throttleText);
        QFETCH(QString, brakeText);
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        TelemetryOverlays& overlays = TelemetryOverlays::of(state);
        overlays.layout()->setOverlayVisible(QStringLiteral("Throttle"), true);
        overlays.layout()->setOverlayVisible(QStringLiteral("Brake"), true);
        DrivingOverlayModel* driving = overlays.driving();

        const QByteArray pressed = pedalRecord(1, 1);
        for (int i = 0; i < records; ++i) {
            state.handleOverlayDatagram(pressed);
            m_clock->advance((i + 1) * 1000 / rate - i * 1000 / rate);
        }
        m_clock->advance(TelemetryPageState::kDisplayFrameMs);  // the last display rebuild
        QVERIFY2(qAbs(state.smoothedThrottle - throttle) < 1e-9, qPrintable(QString::number(state.smoothedThrottle)));
        QVERIFY2(qAbs(state.smoothedBrake - brake) < 1e-9, qPrintable(QString::number(state.smoothedBrake)));
        QCOMPARE(driving->throttlePercentText(), throttleText);
        QCOMPARE(driving->brakePercentText(), brakeText);

        // Releasing a pedal empties its bar with the next record.
        state.handleOverlayDatagram(pedalRecord(0, 1));
        m_clock->advance(TelemetryPageState::kDisplayFrameMs);
        QCOMPARE(state.smoothedThrottle, 0.0);
        QCOMPARE(driving->throttlePercentText(), QStringLiteral("0.0%"));
        QCOMPARE(driving->throttleStatus(), QStringLiteral("🛑 Throttle Released"));
        QVERIFY(state.smoothedBrake > brake);
        state.close();
    }
};

QTEST_GUILESS_MAIN(TestTelemetryOverlays)
#include "tst_telemetry_overlays.moc"
