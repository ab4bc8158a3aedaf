/*
 * Tests for race mode and black-box mode. They run the code against fakes: a window manager that
 * records each call it gets in m_journal, a manual clock, a display list, hotkeys and a signed-in
 * user, all installed by installRaceMode in init. Each test opens a page, lets the clock run the
 * 100 ms layout arrangement, clears the journal and then compares the exact order of window steps.
 * cleanup clears the global hooks, the registry, the clock and the working directory, so the next
 * test's init starts from nothing.
 */
#include "app/globals.h"
#include "app/telemetry/race_mode_controller.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/cloud/cloud.h"
#include "platform/displays/display_service.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/closable_object.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_hotkey_service.h"
#include "tests/support/fake_user_cloud.h"
#include "tests/support/fake_window_manager.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"
#include "tests/support/race_mode_services.h"

#include <QSignalSpy>
#include <QtTest>

using namespace gridhawk;

namespace {

// Hands out a copy each time: QCoro's co_return of a member lvalue moves it away, so a fake that
// returns its own list directly would report no display from the second call on.
class CopyingDisplayService : public DisplayService {
public:
    // The default display matches what useDisplays({kLeft}) builds, apart from its name: a
    // rectangle 40 px taller than kLeft, then kLeft itself.
    QList<gridhawk::DisplayInfo> displays{{QStringLiteral("primary"), QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}};
    QCoro::Task<QList<gridhawk::DisplayInfo>> allDisplays() override
    {
        QList<gridhawk::DisplayInfo> copy = displays;
        co_return copy;
    }
};

// kRight starts at x = 1920, where kLeft ends. Their span is therefore 1920 + 2560 = 4480 wide and
// max(1040, 1400) = 1400 high.
const QRect kLeft(0, 0, 1920, 1040);
const QRect kRight(1920, 0, 2560, 1400);

// Prefixes each operation with "window." to match the entries the fake window manager records. For
// example, window({"setBounds"}) gives {"window.setBounds"}.
QStringList window(std::initializer_list<const char*> operations)
{
    QStringList out;
    for (const char* op : operations)
        out << QStringLiteral("window.") + QLatin1String(op);
    return out;
}

}  // namespace

class TestRaceMode : public QObject {
    Q_OBJECT
private:
    // Made the working directory in init for every test, so anything the page writes relative to
    // the current directory lands here.
    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<testing::ManualClock> m_clock;
    std::unique_ptr<testing::FakeWindowManager> m_window;
    std::unique_ptr<CopyingDisplayService> m_displays;
    std::unique_ptr<testing::FakeHotkeyService> m_hotkeys;
    std::unique_ptr<testing::FakeUserAuth> m_auth;
    // Filled by the fake window manager, one entry per call. It is cleared after setup so that
    // only the steps under test remain.
    QStringList m_journal;
    // Counted by the session logger set in init. Each completed exit adds exactly one.
    int m_sessionLogs = 0;

    // Each area becomes a display named by its index ("0", "1", ...), with a rectangle 40 px
    // taller in front of it. The window bounds the tests expect are the span of the areas
    // themselves: kLeft and kRight give 4480x1400, not 4480x1440.
    void useDisplays(const QList<QRect>& areas)
    {
        m_displays->displays.clear();
        int i = 0;
        for (const QRect& area : areas)
            m_displays->displays.append({QString::number(i++), area.adjusted(0, 0, 0, 40), area});
    }

    // The layout arrangement fires 100 ms after open (layoutArrangementAfterOpening shows nothing
    // at 99 ms). Advancing past it and clearing the journal keeps its calls out of the steps being
    // compared.
    std::unique_ptr<TelemetryPageState> openState()
    {
        auto state = std::make_unique<TelemetryPageState>(testing::isolatedTelemetryConfig());
        state->open();
        m_clock->advance(100);  // the layout arrangement
        m_journal.clear();
        return state;
    }

private Q_SLOTS:
    void init()
    {
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_clock = std::make_unique<testing::ManualClock>();
        // The global clock must point at the new clock before installRaceMode and any page start
        // timers.
        setAppClock(m_clock.get());
        m_window = std::make_unique<testing::FakeWindowManager>();
        // Set before anything can call the window manager, so no call goes unrecorded.
        m_window->journal = &m_journal;
        m_displays = std::make_unique<CopyingDisplayService>();
        m_hotkeys = std::make_unique<testing::FakeHotkeyService>();
        m_auth = std::make_unique<testing::FakeUserAuth>();
        m_auth->user = testing::signedInRacer();
        testing::installRaceMode(*m_window, *m_displays, *m_hotkeys, *m_auth);
        m_sessionLogs = 0;
        // The lambda captures this. cleanup removes it before the test object could be gone.
        RaceModeController::setSessionLogger([this](TelemetryPageState&) { ++m_sessionLogs; });
        m_journal.clear();
    }
    void cleanup()
    {
        // setAppClock(nullptr) runs before the next init replaces m_clock, so the global never
        // points at a destroyed clock in between.
        RaceModeController::setSessionLogger({});
        telemetryPageHooks() = TelemetryPageHooks{};
        PlatformRegistry::instance().clear();
        setAppClock(nullptr);
        QDir::setCurrent(m_previousDir);
    }

    // "one at negative x": -1280 + 1280 ends at 0, kLeft ends at 1920, so the width is 3200 and
    // the height is max(984, 1040) = 1040. "stacked above": y runs from -1080 to 1040, so the
    // height is 2120, and x runs 0 to max(1800, 1920), so the width is 1920.
    void spanningRectangle_data()
    {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QRect>("span");
        QTest::newRow("two side by side") << QList<QRect>{kLeft, kRight} << QRect(QPoint(0, 0), QSize(4480, 1400));
        QTest::newRow("one at negative x") << QList<QRect>{QRect(-1280, 0, 1280, 984), kLeft}
                                           << QRect(QPoint(-1280, 0), QSize(3200, 1040));
        QTest::newRow("stacked above") << QList<QRect>{kLeft, QRect(200, -1080, 1600, 1050)}
                                       << QRect(QPoint(0, -1080), QSize(1920, 2120));
        QTest::newRow("one display") << QList<QRect>{kLeft} << kLeft;
    }
    void spanningRectangle()
    {
        QFETCH(QList<QRect>, areas);
        QFETCH(QRect, span);
        QCOMPARE(gridhawk::spanningRectangle(areas), span);
    }

    // An empty list throws WindowError, and so does a list holding one null rectangle beside a
    // valid one.
    void spanningFailsWithoutUsableArea()
    {
        QVERIFY_THROWS_EXCEPTION(WindowError, gridhawk::spanningRectangle({}));
        QVERIFY_THROWS_EXCEPTION(WindowError, gridhawk::spanningRectangle({kLeft, QRect()}));
    }

    // With an empty display list, enterPressed makes no window call, leaves raceMode false and
    // reports the reason on the console.
    void noDisplayEndsTheTransition()
    {
        auto state = openState();
        m_displays->displays.clear();
        testing::ConsoleCapture console;
        RaceModeController::of(*state).enterPressed();
        QVERIFY(m_journal.isEmpty());
        QVERIFY(!state->raceMode);
        QVERIFY(console.contains(QStringLiteral("no display reported")));
        state->close();
    }

    void layoutArrangementAfterOpening()
    {
        useDisplays({kLeft, kRight});
        const QRect before = m_window->bounds;
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        m_clock->advance(99);
        QVERIFY(m_journal.isEmpty());
        m_clock->advance(1);
        // getBounds comes first; its result becomes savedWindowBounds. The window is then spread
        // across both areas, frameless, on a transparent background.
        QCOMPARE(m_journal, window({"getBounds", "setFullScreen", "setTitleBarStyle", "setFrameless",
                                    "setBackgroundColor", "setBounds"}));
        QCOMPARE(state.savedWindowBounds, std::optional<QRect>(before));
        QCOMPARE(m_window->bounds, QRect(0, 0, 4480, 1400));
        QVERIFY(m_window->frameless);
        QCOMPARE(m_window->backgroundColor, QColor(Qt::transparent));
        state.close();
    }

    // With several displays the window is not made full screen; it gets setBounds to the span
    // instead. With one display it is made full screen, with no title bar, bounds or frameless
    // step. VR makes the background black only with several displays.
    void enterSteps_data()
    {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<bool>("vr");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QColor>("background");
        const QStringList several = window({"setFullScreen", "setTitleBarStyle", "setBounds", "setAlwaysOnTop",
                                            "setSkipTaskbar", "setBackgroundColor", "setFrameless"});
        const QStringList one = window({"setFullScreen", "setAlwaysOnTop", "setSkipTaskbar", "setBackgroundColor"});
        QTest::newRow("two displays") << QList<QRect>{kLeft, kRight} << false << several << QColor(Qt::transparent);
        QTest::newRow("two displays, VR: black") << QList<QRect>{kLeft, kRight} << true << several << QColor(Qt::black);
        QTest::newRow("one display") << QList<QRect>{kLeft} << false << one << QColor(Qt::transparent);
        QTest::newRow("one display, VR stays transparent") << QList<QRect>{kLeft} << true << one
                                                          << QColor(Qt::transparent);
    }
    void enterSteps()
    {
        QFETCH(QList<QRect>, areas);
        QFETCH(bool, vr);
        QFETCH(QStringList, steps);
        QFETCH(QColor, background);
        useDisplays(areas);
        auto state = openState();
        state->vrModeEnabled = vr;
        RaceModeController::of(*state).enterPressed();
        QCOMPARE(m_journal, steps);
        QVERIFY(state->raceMode);
        QVERIFY(m_window->alwaysOnTop);
        QVERIFY(m_window->skipTaskbar);
        QCOMPARE(m_window->backgroundColor, background);
        // Full screen holds only in the one-display case. With two displays the bounds are
        // compared to the span instead.
        QCOMPARE(m_window->fullScreen, areas.size() == 1);
        if (areas.size() > 1)
            QCOMPARE(m_window->bounds, gridhawk::spanningRectangle(areas));
        state->close();
    }

    void exitSteps_data()
    {
        // Leaving with two displays keeps the spanned bounds (there is no setBounds step). Leaving
        // with one display keeps full screen and restores the title bar.
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("two displays keep the span")
            << QList<QRect>{kLeft, kRight}
            << window({"setFullScreen", "setAlwaysOnTop", "setSkipTaskbar", "setBackgroundColor", "setFrameless"});
        QTest::newRow("one display stays full screen with a title bar")
            << QList<QRect>{kLeft}
            << window({"setFullScreen", "setTitleBarStyle", "setAlwaysOnTop", "setSkipTaskbar", "setBackgroundColor"});
    }
    void exitSteps()
    {
        QFETCH(QList<QRect>, areas);
        QFETCH(QStringList, steps);
        useDisplays(areas);
        auto state = openState();
        RaceModeController& race = RaceModeController::of(*state);
        race.enterPressed();
        // Taken after entering, so the exit can be shown to leave the bounds untouched.
        const QRect spanned = m_window->bounds;
        m_journal.clear();
        race.exitPressed();
        QCOMPARE(m_journal, steps);
        QVERIFY(!state->raceMode);
        QCOMPARE(m_sessionLogs, 1);
        QVERIFY(!m_window->alwaysOnTop);
        QVERIFY(!m_window->skipTaskbar);
        if (areas.size() == 1) {
            QVERIFY(m_window->fullScreen);
            QCOMPARE(m_window->titleBarStyle, TitleBarStyle::Normal);
        } else {
            QVERIFY(!m_window->fullScreen);
            QCOMPARE(m_window->bounds, spanned);
        }
        state->close();
    }

    void signedOutEnterAsksForSignIn()
    {
        // With no signed-in user, enterPressed only emits signInRequired and makes no window call.
        m_auth->user.reset();
        auto state = openState();
        RaceModeController& race = RaceModeController::of(*state);
        QSignalSpy asked(&race, &RaceModeController::signInRequired);
        race.enterPressed();
        QCOMPARE(asked.count(), 1);
        QVERIFY(m_journal.isEmpty());
        QVERIFY(!state->raceMode);
        state->close();
    }

    void secondPressDuringATransitionIsIgnored()
    {
        useDisplays({kLeft});
        auto state = openState();
        RaceModeController& race = RaceModeController::of(*state);
        // The fake keeps setAlwaysOnTop unanswered, so the enter transition stays running while
        // the next presses arrive. QTRY then lets the event loop finish the remaining steps. A
        // single setFullScreen shows that neither the second enter nor the exit started anything.
        m_window->held = {QStringLiteral("setAlwaysOnTop")};
        race.enterPressed();
        QVERIFY(race.transitionRunning());
        race.enterPressed();
        race.exitPressed();
        m_window->release(QStringLiteral("setAlwaysOnTop"));
        QTRY_VERIFY(!race.transitionRunning());
        QCOMPARE(m_journal.count(QStringLiteral("window.setFullScreen")), 1);
        QVERIFY(state->raceMode);

        // Exit twice while its steps run: one exit, one session record.
        m_journal.clear();
        // The same check while exiting: setSkipTaskbar is held, and two exit presses still give
        // one session record and one setFullScreen.
        m_window->held = {QStringLiteral("setSkipTaskbar")};
        race.exitPressed();
        race.exitPressed();
        m_window->release(QStringLiteral("setSkipTaskbar"));
        QTRY_VERIFY(!race.transitionRunning());
        QCOMPARE(m_sessionLogs, 1);
        QCOMPARE(m_journal.count(QStringLiteral("window.setFullScreen")), 1);
        QVERIFY(!state->raceMode);
        state->close();
    }

    void failingStepEndsTheTransition()
    {
        useDisplays({kLeft, kRight});
        auto state = openState();
        RaceModeController& race = RaceModeController::of(*state);
        testing::ConsoleCapture console;
        // setSkipTaskbar is refused, so the transition stops there. setFrameless, which comes
        // later among the steps for two displays, never runs, raceMode stays false and
        // transitionRunning is cleared, so the next press runs the whole transition again.
        m_window->failing = {QStringLiteral("setSkipTaskbar")};
        race.enterPressed();
        QVERIFY(!state->raceMode);
        QVERIFY(!race.transitionRunning());
        QVERIFY(!m_journal.contains(QStringLiteral("window.setFrameless")));
        QVERIFY(console.contains(QStringLiteral("setSkipTaskbar refused")));
        // The next press runs again.
        m_window->failing.clear();
        race.enterPressed();
        QVERIFY(state->raceMode);
        state->close();
    }

    void shiftXTwice()
    {
        auto state = openState();
        // Opening the page registers exactly one hotkey: physical Shift+X, with the page's
        // blackBoxHotKeyId as its identifier.
        QCOMPARE(m_hotkeys->registrations.size(), 1);
        const HotKey key = m_hotkeys->registrations.first().hotKey;
        QCOMPARE(key.key, Qt::Key_X);
        QCOMPARE(key.kind, HotKey::KeyKind::Physical);
        QCOMPARE(key.modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(key.identifier, state->blackBoxHotKeyId());

        QSignalSpy notes(state.get(), &TelemetryPageState::snackBarRequested);
        // Each press toggles blackBoxEnabled together with the window's ignoreMouseEvents, and
        // raises one snack bar. The second snack bar carries 3000 as its second argument.
        QVERIFY(m_hotkeys->press(Qt::Key_X, Qt::ShiftModifier));
        QVERIFY(state->blackBoxEnabled);
        QVERIFY(m_window->ignoreMouseEvents);
        QVERIFY(m_hotkeys->press(Qt::Key_X, Qt::ShiftModifier));
        QVERIFY(!state->blackBoxEnabled);
        QVERIFY(!m_window->ignoreMouseEvents);
        QCOMPARE(notes.count(), 2);
        QCOMPARE(notes.at(0).at(0).toString(), QStringLiteral("🕶️ Black Box Enabled (mouse passthrough ON)"));
        QCOMPARE(notes.at(1).at(0).toString(), QStringLiteral("🕹️ Black Box Disabled (mouse passthrough OFF)"));
        QCOMPARE(notes.at(1).at(1).toInt(), 3000);
        state->close();
    }

    // The page may close while the window steps of entering race mode are on their way; with no
    // compositor the last step would warn on the page. The closed page is never touched again.
    void pageClosedDuringTheEnterSteps_data()
    {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QString>("held");
        QTest::newRow("one display") << QList<QRect>{kLeft} << "setAlwaysOnTop";
        QTest::newRow("two displays") << QList<QRect>{kLeft, kRight} << "setFrameless";
    }
    void pageClosedDuringTheEnterSteps()
    {
        QFETCH(QList<QRect>, areas);
        QFETCH(QString, held);
        useDisplays(areas);
        // With no transparency available, the last enter step would warn on the page.
        // ClosableObject lets the test destroy the page while the held step is still waiting.
        m_window->transparencyAvailable = false;
        testing::ClosableObject<TelemetryPageState> page(testing::isolatedTelemetryConfig());
        QVERIFY(page.isOpen());
        page->open();
        m_clock->advance(100);  // the layout arrangement
        m_window->held = {held};
        RaceModeController::of(*page).enterPressed();
        QVERIFY(RaceModeController::of(*page).transitionRunning());

        page->close();
        QVERIFY(page.close());
        testing::ConsoleCapture console;
        // Releasing the held step after the page is gone must not log a failure. The closed page's
        // restore, run 100 ms later, must still leave a normal window.
        m_window->release(held);
        QCoreApplication::processEvents();  // the step on its way answers
        m_clock->advance(100);  // the closed page's restore
        QCoreApplication::processEvents();
        QVERIFY(!console.contains(QStringLiteral("failed")));
        // A normal window again, nothing of race mode left over.
        QVERIFY(!m_window->fullScreen);
        QVERIFY(!m_window->alwaysOnTop);
        QVERIFY(!m_window->skipTaskbar);
        QVERIFY(!m_window->frameless);
    }

    void closingRestoresANormalWindow()
    {
        useDisplays({kLeft, kRight});
        const QRect before = m_window->bounds;
        auto state = openState();
        RaceModeController::of(*state).enterPressed();
        QVERIFY(m_hotkeys->press(Qt::Key_X, Qt::ShiftModifier));
        QVERIFY(m_window->ignoreMouseEvents);

        state->close();
        // Destroying the page unregisters Shift+X. The window restore waits for the clock: only
        // after 100 ms are the saved bounds, the title bar and every race-mode and black-box flag
        // back.
        state.reset();
        QVERIFY(m_hotkeys->registrations.isEmpty());  // Shift+X is gone with the page
        m_clock->advance(100);
        QVERIFY(!m_window->fullScreen);
        QCOMPARE(m_window->bounds, before);
        QCOMPARE(m_window->titleBarStyle, TitleBarStyle::Normal);
        QVERIFY(!m_window->ignoreMouseEvents);
        QVERIFY(!m_window->alwaysOnTop);
        QVERIFY(!m_window->skipTaskbar);
        QVERIFY(!m_window->frameless);
    }
};

// No GUI application is needed, since every window call goes to the fakes.
QTEST_GUILESS_MAIN(TestRaceMode)
#include "tst_race_mode.moc"
