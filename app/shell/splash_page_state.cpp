/*
 * Drives the splash page. `componentComplete` shows step 0 at once. Once the component is complete
 * and a window is set, `startAtFirstVisibleFrame` waits for the next frame, and also for nonzero
 * opacity if the window is still transparent. Then `runStartupSequence` walks the steps on the app
 * clock and replaces the splash with `nextPage`. The flags `m_complete`, `m_waiting` and
 * `m_started` make the start happen once, whichever of `setWindow` and `componentComplete` comes
 * last.
 */
#include "app/shell/splash_page_state.h"

#include "app/globals.h"
#include "app/qml_registration.h"
#include "app/shell/navigator.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/window/next_frame.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace gridhawk {

namespace {
const bool registered = addQmlRegistration([] { qmlRegisterType<SplashPageState>("Gridhawk", 1, 0, "SplashPageState"); });
}  // namespace

SplashPageState::SplashPageState(QObject* parent)
    : QObject(parent), m_clock(appClock()), m_nextPage(QString::fromLatin1(kDashboardPageUrl))
{
}

QList<LoadStep> SplashPageState::loadSteps()
{
    return {
        {QStringLiteral("Checking Crew Chief…"), 800},
        {QStringLiteral("Checking Telemetry…"), 800},
        {QStringLiteral("Loading Settings…"), 800},
        {QStringLiteral("Starting Engines…"), 800},
    };
}

// Exposes `loadSteps` to QML as maps, e.g. the first entry is {text: "Checking Crew Chief…",
// durationMs: 800}.
QVariantList SplashPageState::stepList() const
{
    QVariantList list;
    for (const LoadStep& step : loadSteps())
        list.append(QVariantMap{{QStringLiteral("text"), step.text}, {QStringLiteral("durationMs"), step.durationMs}});
    return list;
}

void SplashPageState::setNextPage(const QUrl& page)
{
    if (m_nextPage == page)
        return;
    m_nextPage = page;
    Q_EMIT nextPageChanged();
}

// A window set before `componentComplete` is only recorded here; `startAtFirstVisibleFrame`
// returns until `m_complete` is true.
void SplashPageState::setWindow(QQuickWindow* window)
{
    if (m_window == window)
        return;
    m_window = window;
    Q_EMIT windowChanged();
    startAtFirstVisibleFrame();
}

void SplashPageState::componentComplete()
{
    if (m_complete)
        return;
    m_complete = true;
    showStep(0);
    startAtFirstVisibleFrame();
}

// `index` must lie in 0..3. The step being shown counts as done: index 0 gives 1/4 = 0.25 and
// index 3 gives 1.0.
void SplashPageState::showStep(int index)
{
    const QList<LoadStep> steps = loadSteps();
    m_stepText = steps[index].text;
    m_progress = double(index + 1) / double(steps.size());
    Q_EMIT changed();
}

void SplashPageState::startAtFirstVisibleFrame()
{
    // `m_waiting` is never cleared, so a window changed during the wait does not arm a second
    // wait.
    if (!m_complete || m_waiting || m_started || !m_window)
        return;
    m_waiting = true;
    QPointer<SplashPageState> self(this);
    QPointer<QQuickWindow> window(m_window);
    runAfterNextFrame(*m_window, [self, window] {
        if (!self || !window)
            return;
        // A window shown transparent until its first frame is in (the host's) is seen when it
        // turns opaque: the frame already presented is what appears then.
        if (window->opacity() > 0.0) {
            self->startSteps();
            return;
        }
        // The connection is held in a shared_ptr so the lambda can disconnect itself on the first
        // nonzero opacity and not start twice.
        auto revealed = std::make_shared<QMetaObject::Connection>();
        *revealed = connect(window, &QWindow::opacityChanged, self, [self, window, revealed] {
            if (window->opacity() <= 0.0)
                return;
            disconnect(*revealed);
            self->startSteps();
        });
    });
}

void SplashPageState::startSteps()
{
    if (m_started)
        return;
    m_started = true;
    startDetached(runStartupSequence(), QStringLiteral("Splash sequence"));
}

QCoro::Task<> SplashPageState::runStartupSequence()
{
    QPointer<SplashPageState> self(this);
    // The steps and the clock sit in the coroutine frame, so the awaited sleep reads no members.
    // `self` is checked after each sleep before `this` is used again.
    Clock& clock = m_clock;
    const QList<LoadStep> steps = loadSteps();
    for (int i = 0; i < steps.size(); ++i) {
        showStep(i);
        co_await clock.sleep(steps[i].durationMs);
        // The page may have been taken down meanwhile (the window closed).
        if (!self)
            co_return;
    }
    // Reached only if all four 800 ms sleeps end with the state alive, i.e. 3.2 s after
    // `startSteps`.
    navigatorKey().replace(m_nextPage);
}

}  // namespace gridhawk
