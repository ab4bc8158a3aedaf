#include "app/globals.h"
#include "app/overlays/driving_overlay_model.h"
#include "app/overlays/overlay_layout.h"
#include "app/overlays/telemetry_overlays.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"

#include <QtTest>

using namespace gridhawk;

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

    void drivingOverlaysFollowTheStateAndSmoothOncePerFrameTick()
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
        // Records rebuild the screen many times between frame ticks: no smoothing step there.
        for (int i = 0; i < 5; ++i)
            state.rebuild();
        QCOMPARE(driving->revLightsLit(), 12);
        QCOMPARE(driving->fuelStatus(), QStringLiteral("🟥 Low Fuel – 1.5 Laps Remaining"));
        QCOMPARE(driving->smoothedThrottle(), 0.0);

        m_clock->advance(100);  // one frame tick
        QCOMPARE(driving->smoothedThrottle(), 0.23);
        QCOMPARE(state.smoothedThrottle, 0.23);
        QCOMPARE(state.smoothedBrake, 0.0);  // Brake overlay hidden
        m_clock->advance(100);
        QVERIFY(qAbs(state.smoothedThrottle - (0.23 + 0.77 * 0.23)) < 1e-12);
        state.close();
    }
};

QTEST_GUILESS_MAIN(TestTelemetryOverlays)
#include "tst_telemetry_overlays.moc"
