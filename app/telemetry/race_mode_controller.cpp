/*
 * Carries out the window side of a telemetry page's race mode and of its black-box toggle, through
 * the registered window, display, hotkey and cloud-auth services. A button press goes from
 * enterPressed or exitPressed to runTransition. That releases the point-of-view player, awaits
 * each window step of enterRaceMode or exitRaceMode in order, and only then writes the page's
 * raceMode and rebuilds it. Awaited steps are paired with a QPointer to the page state;
 * restoreWindow runs without a page. installHooks hands the page its layout, restore and Shift+X
 * steps, which reach the controller through of().
 */
#include "app/telemetry/race_mode_controller.h"

#include "app/qml_registration.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_log.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/cloud/cloud.h"
#include "platform/core/async.h"
#include "platform/core/console.h"
#include "platform/displays/display_service.h"
#include "platform/hotkeys/hotkey_service.h"
#include "platform/registry/platform_registry.h"
#include "platform/window/window_manager.h"

#include <QPointer>
#include <QQmlEngine>

namespace gridhawk {

namespace {

// The initializer runs during static initialization, so addQmlRegistration receives the step
// without any caller; that step registers the type for QML and installs the hooks.
const bool registered = addQmlRegistration([] {
    qmlRegisterUncreatableType<RaceModeController>("Gridhawk", 1, 0, "RaceModeController",
                                                   QStringLiteral("reached through TelemetryPageSupport.raceModeFor"));
    RaceModeController::installHooks();
});

// One logger for all pages, kept in a function-local static so it exists before any
// setSessionLogger call; an empty function means no logging.
std::function<void(TelemetryPageState&)>& sessionLogger()
{
    static std::function<void(TelemetryPageState&)> logger;
    return logger;
}

// Throws instead of returning null, so a transition without a window manager fails at once and
// runTransition clears its running flag.
WindowManager& windowManager()
{
    auto* manager = PlatformRegistry::instance().get<WindowManager>(QString::fromLatin1(service::kWindowManager));
    if (!manager)
        throw WindowError(QStringLiteral("no window manager is registered"));
    return *manager;
}

// Only each display's workArea is kept; finding no display throws, so callers can rely on at least
// one rectangle.
QCoro::Task<QList<QRect>> usableAreas()
{
    auto* displays = PlatformRegistry::instance().get<DisplayService>(QString::fromLatin1(service::kDisplays));
    if (!displays)
        throw WindowError(QStringLiteral("no display service is registered"));
    QList<QRect> areas;
    for (const DisplayInfo& display : co_await displays->allDisplays())
        areas << display.workArea;
    if (areas.isEmpty())
        throw WindowError(QStringLiteral("no display reported"));
    co_return areas;
}

bool someoneSignedIn()
{
    auto* auth = PlatformRegistry::instance().get<cloud::CloudAuth>(QString::fromLatin1(service::kCloudAuth));
    return auth && auth->currentUser().has_value();
}

}  // namespace

QRect spanningRectangle(const QList<QRect>& usableAreas)
{
    if (usableAreas.isEmpty())
        throw WindowError(QStringLiteral("no display reported"));
    // The first area seeds all four edges, so the result is not pulled toward the origin when
    // every display lies away from it.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (const QRect& area : usableAreas) {
        if (!area.isValid())
            throw WindowError(QStringLiteral("a display reported no usable area"));
        // x + width, not QRect::right(), which is one pixel short.
        const int areaRight = area.x() + area.width();
        const int areaBottom = area.y() + area.height();
        left = first ? area.x() : std::min(left, area.x());
        top = first ? area.y() : std::min(top, area.y());
        right = first ? areaRight : std::max(right, areaRight);
        bottom = first ? areaBottom : std::max(bottom, areaBottom);
        first = false;
    }
    // Example: areas (0,0 1920×1080) and (-1280,0 1280×1024) give left -1280, top 0, right 1920
    // and bottom 1080, so QRect(-1280, 0, 3200×1080).
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

RaceModeController& RaceModeController::of(TelemetryPageState& state)
{
    // Only direct children count, which keeps one controller per page; a new one is parented to
    // the page and is deleted with it.
    if (auto* existing = state.findChild<RaceModeController*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new RaceModeController(state);
}

RaceModeController::RaceModeController(TelemetryPageState& state)
    : QObject(&state)
    , m_state(state)
{
}

void RaceModeController::setSessionLogger(std::function<void(TelemetryPageState&)> logger)
{
    sessionLogger() = std::move(logger);
}

void RaceModeController::setTransitionRunning(bool running)
{
    if (running == m_transitionRunning)
        return;
    m_transitionRunning = running;
    Q_EMIT transitionRunningChanged();
}

QCoro::Task<> RaceModeController::initialWindowLayout()
{
    // Once the page is closed its restore owns the window: the remaining steps are dropped.
    const QPointer<TelemetryPageState> page(&m_state);
    WindowManager& window = windowManager();
    const QList<QRect> areas = co_await whileAlive(page, usableAreas());
    const QRect bounds = co_await whileAlive(page, window.getBounds());
    // Saved before any change, so restoreWindow can put the window back where it was.
    page->savedWindowBounds = bounds;
    // With several displays, the window becomes borderless and transparent over the spanning
    // rectangle; a single display uses full screen.
    if (areas.size() > 1) {
        const QRect span = spanningRectangle(areas);
        co_await whileAlive(page, window.setFullScreen(false));
        co_await whileAlive(page, window.setTitleBarStyle(TitleBarStyle::Hidden));
        co_await whileAlive(page, window.setFrameless(true));
        co_await whileAlive(page, window.setBackgroundColor(Qt::transparent));
        co_await whileAlive(page, window.setBounds(span, false));
    } else {
        co_await whileAlive(page, window.setFullScreen(true));
    }
}

void RaceModeController::releasePointOfView()
{
    // The video player belongs to the point-of-view overlay, which prints its own lines.
    if (const auto& release = telemetryPageHooks().releasePovController)
        release(m_state);
    // Cleared before any new lookup starts, so no earlier id survives the transition, even when no
    // lookup follows.
    m_state.povVideoId.clear();
    if (m_state.trackName.isEmpty())
        return;
    const TelemetryPageHooks& hooks = telemetryPageHooks();
    // The race-mode lookup is preferred; the record path's lookup is used only when that hook
    // alone is filled.
    if (hooks.fetchPOVVideoIdForRaceMode)
        hooks.fetchPOVVideoIdForRaceMode(m_state, m_state.trackName);
    else if (hooks.fetchPOVVideoId)
        hooks.fetchPOVVideoId(m_state, m_state.trackName);
}

namespace {

// Without a compositor the transparent page is drawn over black: the game is hidden. Say so once a
// run, in the log and on the page, rather than covering the screen without a word.
void reportOpaqueWindowOnce(TelemetryPageState& state)
{
    // Shared by every page in the process, so a second page or a second entry stays silent.
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    const QString text = QStringLiteral("⚠️ Race mode cannot show the game beneath the overlays: no compositing window manager is running.");
    telemetry::logged(text);
    Q_EMIT state.snackBarRequested(text, 6000, QString());
}

}  // namespace

QCoro::Task<> RaceModeController::enterRaceMode()
{
    releasePointOfView();
    // Read before the first await, so the value in force at the button press decides the
    // background.
    const bool black = m_state.vrModeEnabled;
    // Once the page is closed (and this controller with it) its restore owns the window: the
    // remaining steps are dropped.
    const QPointer<TelemetryPageState> page(&m_state);
    WindowManager& window = windowManager();
    const QList<QRect> areas = co_await whileAlive(page, usableAreas());
    if (areas.size() > 1) {
        const QRect span = spanningRectangle(areas);
        co_await whileAlive(page, window.setFullScreen(false));
        co_await whileAlive(page, window.setTitleBarStyle(TitleBarStyle::Hidden));
        co_await whileAlive(page, window.setBounds(span, false));
        co_await whileAlive(page, window.setAlwaysOnTop(true));
        co_await whileAlive(page, window.setSkipTaskbar(true));
        // Only the path for several displays paints black in VR mode; a single display stays
        // transparent either way.
        co_await whileAlive(page, window.setBackgroundColor(black ? QColor(Qt::black) : QColor(Qt::transparent)));
        co_await whileAlive(page, window.setFrameless(true));
    } else {
        co_await whileAlive(page, window.setFullScreen(true));
        co_await whileAlive(page, window.setAlwaysOnTop(true));
        co_await whileAlive(page, window.setSkipTaskbar(true));
        co_await whileAlive(page, window.setBackgroundColor(Qt::transparent));
    }
    // VR mode draws a black background on purpose.
    if (!black && !window.showsWhatLiesBeneath())
        reportOpaqueWindowOnce(*page);
}

QCoro::Task<> RaceModeController::exitRaceMode()
{
    releasePointOfView();
    const QPointer<TelemetryPageState> page(&m_state);  // as in enterRaceMode
    WindowManager& window = windowManager();
    const QList<QRect> areas = co_await whileAlive(page, usableAreas());
    // With several displays, the window goes back to the borderless, transparent arrangement
    // without always-on-top or taskbar hiding; its bounds are left as enterRaceMode set them.
    if (areas.size() > 1) {
        co_await whileAlive(page, window.setFullScreen(false));
        co_await whileAlive(page, window.setAlwaysOnTop(false));
        co_await whileAlive(page, window.setSkipTaskbar(false));
        co_await whileAlive(page, window.setBackgroundColor(Qt::transparent));
        co_await whileAlive(page, window.setFrameless(true));
    } else {
        // With one display, the window stays full screen as in the layout arrangement, with the
        // normal title bar back.
        co_await whileAlive(page, window.setFullScreen(true));
        co_await whileAlive(page, window.setTitleBarStyle(TitleBarStyle::Normal));
        co_await whileAlive(page, window.setAlwaysOnTop(false));
        co_await whileAlive(page, window.setSkipTaskbar(false));
        co_await whileAlive(page, window.setBackgroundColor(Qt::transparent));
    }
}

void RaceModeController::enterPressed()
{
    // One transition at a time: a second press while the window steps run is ignored.
    if (m_transitionRunning)
        return;
    // Checked before the flag is set, so a signed-out press never marks a transition as running.
    if (!someoneSignedIn()) {
        Q_EMIT signInRequired();
        return;
    }
    startDetached(runTransition(true), QStringLiteral("enterRaceMode"));
}

void RaceModeController::exitPressed()
{
    if (m_transitionRunning)
        return;
    startDetached(runTransition(false), QStringLiteral("exitRaceMode"));
}

QCoro::Task<> RaceModeController::runTransition(bool enter)
{
    // The controller is a child of the page and can be deleted while a step is awaited; every use
    // after the await goes through self.
    QPointer<RaceModeController> self(this);
    setTransitionRunning(true);
    try {
        if (enter)
            co_await enterRaceMode();
        else
            co_await exitRaceMode();
    } catch (...) {
        // The flag is cleared even on failure, and the exception is passed on unchanged; raceMode
        // and the page stay as they were.
        if (self)
            self->setTransitionRunning(false);
        throw;
    }
    // The page closed during the transition, so nothing of it is left to update.
    if (!self)
        co_return;
    TelemetryPageState& state = self->m_state;
    // The logger runs while raceMode still holds its old value.
    if (!enter && sessionLogger())
        sessionLogger()(state);
    state.raceMode = enter;
    state.rebuild();
    // Cleared last, so a new press is accepted only after raceMode is written and the page is
    // rebuilt.
    self->setTransitionRunning(false);
}

void RaceModeController::toggleBlackBox()
{
    // Shift+X does nothing while the page is not mounted.
    if (!m_state.isMounted())
        return;
    m_state.blackBoxEnabled = !m_state.blackBoxEnabled;
    m_state.rebuild();
    // The flag flips and the page rebuilds at once, while the window's click-through follows in
    // the detached task; if that task fails, the flag stays flipped.
    startDetached(applyBlackBox(m_state.blackBoxEnabled), QStringLiteral("black box toggle"));
}

QCoro::Task<> RaceModeController::applyBlackBox(bool on)
{
    QPointer<TelemetryPageState> state(&m_state);
    // The window change runs whether or not the page is still there; only the snack bar needs the
    // page.
    co_await windowManager().setIgnoreMouseEvents(on, true);
    if (state)
        Q_EMIT state->snackBarRequested(on ? QStringLiteral("🕶️ Black Box Enabled (mouse passthrough ON)")
                                           : QStringLiteral("🕹️ Black Box Disabled (mouse passthrough OFF)"),
                                        3000, QString());
}

QCoro::Task<> RaceModeController::restoreWindow(std::optional<QRect> savedBounds)
{
    // No page exists here, so the steps are awaited with no page check, and a failing step ends
    // the restore at that point.
    WindowManager& window = windowManager();
    co_await window.setFullScreen(false);
    // Without saved bounds, the window keeps its current size and place.
    if (savedBounds)
        co_await window.setBounds(*savedBounds, false);
    // Back to a normal app window, whatever race mode and black-box mode left behind: a window
    // that ignores the mouse after its page (and its Shift+X switch) is gone could not be used.
    co_await window.setTitleBarStyle(TitleBarStyle::Normal);
    co_await window.setIgnoreMouseEvents(false, false);
    co_await window.setAlwaysOnTop(false);
    co_await window.setSkipTaskbar(false);
    co_await window.setFrameless(false);
}

void RaceModeController::installHooks()
{
    TelemetryPageHooks& hooks = telemetryPageHooks();
    hooks.initialWindowLayout = [](TelemetryPageState& state) {
        // of() creates the controller on first use, so this layout step may be what brings the
        // page's controller into being.
        startDetached(of(state).initialWindowLayout(), QStringLiteral("initial window layout"));
    };
    hooks.restoreWindow = [](const std::optional<QRect>& bounds) {
        startDetached(restoreWindow(bounds), QStringLiteral("window restore"));
    };
    hooks.registerBlackBoxHotkey = [](TelemetryPageState& state) {
        auto* hotkeys = PlatformRegistry::instance().get<HotkeyService>(QString::fromLatin1(service::kHotkeys));
        if (!hotkeys) {
            // The page still opens, just without the hotkey; the missing service is only printed.
            printLine(QStringLiteral("⚠️ Shift+X not registered: no hotkey service"));
            return;
        }
        HotKey key = HotKey::physical(Qt::Key_X, Qt::ShiftModifier);
        key.identifier = state.blackBoxHotKeyId();
        // The callback holds a QPointer, so a press after the page is gone does nothing; the
        // page's identifier is what lets unregisterBlackBoxHotkey remove this key.
        QPointer<TelemetryPageState> page(&state);
        startDetached(hotkeys->registerHotKey(key,
                                              [page] {
                                                  if (page)
                                                      of(*page).toggleBlackBox();
                                              }),
                      QStringLiteral("Shift+X registration"));
    };
    // Returns an empty string in every case; the unregistration runs detached, and its outcome is
    // not reported to the caller.
    hooks.unregisterBlackBoxHotkey = [](const QString& id) -> QString {
        auto* hotkeys = PlatformRegistry::instance().get<HotkeyService>(QString::fromLatin1(service::kHotkeys));
        if (!hotkeys)
            return {};
        startDetached(hotkeys->unregister(id), QStringLiteral("Shift+X unregistration"));
        return {};
    };
}

}  // namespace gridhawk
