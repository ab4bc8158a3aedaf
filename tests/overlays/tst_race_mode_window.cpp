// Race mode and black-box mode on a real window under X11 (Xvfb in CI): the window flags the
// window manager sets, and the normal window that closing the page gives back.

#include "app/telemetry/race_mode_controller.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/cloud/cloud.h"
#include "platform/displays/display_service.h"
#include "platform/registry/platform_registry.h"
#include "platform/window/window_manager.h"
#include "tests/support/fake_hotkey_service.h"
#include "tests/support/fake_user_cloud.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/race_mode_services.h"

#include <QQuickWindow>
#include <QtTest>

using namespace gridhawk;

// The same race-mode flow, but driven by QtWindowManager on a real QQuickWindow. Real timers and
// the window manager's own handling replace the manual clock, so each check waits with QTRY.
class TestRaceModeWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void flagsFollowRaceModeAndBlackBoxAndCloseGivesANormalWindow()
    {
        // Only the xcb platform provides the window flags and the taskbar state checked here.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        QTemporaryDir dir;
        // Anything the page writes relative to the working directory goes to this temporary
        // directory.
        QDir::setCurrent(dir.path());
        QQuickWindow window;
        window.setGeometry(100, 100, 800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QtWindowManager manager(&window);
        QtDisplayService displays;
        testing::FakeHotkeyService hotkeys;
        testing::FakeUserAuth auth;
        auth.user = testing::signedInRacer();
        testing::installRaceMode(manager, displays, hotkeys, auth);

        auto state = std::make_unique<TelemetryPageState>(testing::isolatedTelemetryConfig());
        state->open();
        // The layout arrangement runs on a real timer after open. Once savedWindowBounds is set,
        // the bounds to restore are known.
        QTRY_VERIFY(state->savedWindowBounds.has_value());  // the layout arrangement ran
        const QRect saved = *state->savedWindowBounds;

        RaceModeController& race = RaceModeController::of(*state);
        race.enterPressed();
        QTRY_VERIFY(state->raceMode);
        QVERIFY(window.flags() & Qt::WindowStaysOnTopHint);
        QVERIFY(manager.skipsTaskbar());
        // Full screen is applied by the window manager asynchronously, so it is awaited rather
        // than checked at once.
        QTRY_VERIFY(window.windowStates() & Qt::WindowFullScreen);

        // Shift+X turns black-box mode on, which the window shows as WindowTransparentForInput.
        QVERIFY(hotkeys.press(Qt::Key_X, Qt::ShiftModifier));
        QTRY_VERIFY(window.flags() & Qt::WindowTransparentForInput);

        // The page closes in black-box mode: the window must take the mouse again.
        state->close();
        state.reset();
        QTRY_VERIFY(!(window.flags() & Qt::WindowTransparentForInput));
        QTRY_VERIFY(!(window.flags() & Qt::WindowStaysOnTopHint));
        QVERIFY(!(window.flags() & Qt::FramelessWindowHint));
        QVERIFY(!manager.skipsTaskbar());
        QTRY_VERIFY(!(window.windowStates() & Qt::WindowFullScreen));
        // Only the size of the saved bounds is compared.
        QTRY_COMPARE(window.geometry().size(), saved.size());

        // Clears the global hooks and the registry, which still refer to this test's stack
        // objects.
        telemetryPageHooks() = TelemetryPageHooks{};
        PlatformRegistry::instance().clear();
    }
};

QTEST_MAIN(TestRaceModeWindow)
#include "tst_race_mode_window.moc"
