/*
 * Drives the web-view page's state: its link, load progress and browser events go to three
 * rate-limited WebConsoleLog writers, and opening and closing the page switch the main window into
 * and out of full screen. The full-screen work lives in a FullscreenSession shared by the page and
 * its coroutines, so the leave steps can finish after the page object is destroyed. pageStarted
 * stores the enter task in the session; exit awaits that task first, then restores the window to
 * maximised or normal according to what enter read.
 */
#include "app/shell/in_app_web_view_page_state.h"

#include "app/qml_registration.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/web_console_log.h"
#include "platform/core/async.h"
#include "platform/registry/platform_registry.h"
#include "platform/window/window_manager.h"

#include <QPointer>
#include <QQmlEngine>

#include <optional>

namespace gridhawk {

namespace {
const QString kConsolePrefix = QStringLiteral("Console log from WebView: ");

const bool registered = addQmlRegistration([] {
    qmlRegisterType<InAppWebViewPageState>("Gridhawk", 1, 0, "InAppWebViewPageState");
});

QPointer<WindowManager> mainWindowManager()
{
    // Null when no window manager is registered; require turns that into a WindowError at each
    // use.
    return PlatformRegistry::instance().get<WindowManager>(QString::fromLatin1(service::kWindowManager));
}

WindowManager& require(const QPointer<WindowManager>& windowManager)
{
    // Checked before every call because the QPointer can become null between awaits.
    if (!windowManager)
        throw WindowError(QStringLiteral("the window manager is not available"));
    return *windowManager;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

// Shared by the page and its coroutines; state is a QPointer, so a session that outlives the page
// emits nothing.
struct InAppWebViewPageState::FullscreenSession {
    QPointer<WindowManager> windowManager;
    QPointer<InAppWebViewPageState> state;
    bool wasMaximized = false;
    // The pending enter task, kept so exit can await it; empty when pageStarted never ran or exit
    // already took it.
    std::optional<QCoro::Task<>> entering;

    static QCoro::Task<> enter(std::shared_ptr<FullscreenSession> session)
    {
        try {
            WindowManager& windowManager = require(session->windowManager);
            const bool maximized = co_await windowManager.isMaximized();
            // Stored before going full screen, so exit knows the earlier state even if
            // setFullScreen then fails.
            session->wasMaximized = maximized;
            if (session->state)
                Q_EMIT session->state->wasMaximizedChanged();
            co_await require(session->windowManager).setFullScreen(true);
            GridhawkLogger::log(QStringLiteral("Entered fullscreen mode (wasMaximized=") + boolText(maximized)
                                + QStringLiteral(")"));
        } catch (const std::exception& error) {
            GridhawkLogger::log(QStringLiteral("Error in _enterFullscreen: ") + QString::fromUtf8(error.what()));
        }
    }

    static QCoro::Task<> exit(std::shared_ptr<FullscreenSession> session)
    {
        if (session->entering) {
            // Moved out and reset first, so a second exit never awaits the same task again.
            QCoro::Task<> entering = std::move(*session->entering);
            session->entering.reset();
            co_await std::move(entering);  // never throws: enter() catches its own errors
        }
        try {
            co_await require(session->windowManager).setFullScreen(false);
            if (session->wasMaximized) {
                co_await require(session->windowManager).maximize();
                GridhawkLogger::log(QStringLiteral("Restored maximized window"));
            } else {
                co_await require(session->windowManager).unmaximize();
                GridhawkLogger::log(QStringLiteral("Restored unmaximized window"));
            }
        } catch (const std::exception& error) {
            GridhawkLogger::log(QStringLiteral("Error in _exitFullscreen: ") + QString::fromUtf8(error.what()));
        }
    }
};

InAppWebViewPageState::InAppWebViewPageState(QObject* parent)
    : QObject(parent),
      m_session(std::make_shared<FullscreenSession>()),
      m_console(new WebConsoleLog(appClock(), kConsolePrefix, this)),
      m_navigation(new WebConsoleLog(appClock(), QStringLiteral("WebView navigation: "), this)),
      m_progress(new WebConsoleLog(appClock(), QStringLiteral("WebView progress: "), this, kProgressLinesPerSecond))
{
    // A QPointer back to the page, which becomes null when the page is destroyed.
    m_session->state = this;
}

// pageClosed acts only when started and not yet closed, and the exit coroutine it starts keeps the
// session after this object is gone.
InAppWebViewPageState::~InAppWebViewPageState()
{
    // A page torn down without its close handler still gives the window back.
    if (m_started && !m_closed)
        pageClosed();
}

void InAppWebViewPageState::setTradingPaintsLink(const QString& link)
{
    if (m_link == link)
        return;
    m_link = link;
    Q_EMIT tradingPaintsLinkChanged();
}

bool InAppWebViewPageState::wasMaximized() const
{
    return m_session->wasMaximized;
}

void InAppWebViewPageState::componentComplete()
{
    logRedraw();
}

void InAppWebViewPageState::logRedraw()
{
    // Goes through the progress budget like other progress lines; a progress of 0.42 logs as 42%.
    m_progress->write(QStringLiteral("InAppWebViewPage build (progress %1%)").arg(qRound(m_loadProgress * 100)), {});
}

void InAppWebViewPageState::pageStarted()
{
    // Repeated calls are ignored, so at most one enter task is recorded per page.
    if (m_started)
        return;
    m_started = true;
    GridhawkLogger::log(QStringLiteral("InAppWebViewPage opened: ") + m_link);
    m_session->windowManager = mainWindowManager();
    m_session->entering.emplace(FullscreenSession::enter(m_session));
}

void InAppWebViewPageState::pageClosed()
{
    if (!m_started || m_closed)
        return;
    m_closed = true;
    GridhawkLogger::log(QStringLiteral("InAppWebViewPage closed: ") + m_link);
    // Detached: the task holds its own shared_ptr to the session, so it runs on after the page is
    // freed.
    startDetached(FullscreenSession::exit(m_session), QStringLiteral("Leaving full screen"));
}

QCoro::Task<> InAppWebViewPageState::enterFullscreen()
{
    // Refreshes the window manager; unlike pageStarted it does not record the task, so
    // exitFullscreen does not wait for it.
    m_session->windowManager = mainWindowManager();
    return FullscreenSession::enter(m_session);
}

QCoro::Task<> InAppWebViewPageState::exitFullscreen()
{
    return FullscreenSession::exit(m_session);
}

void InAppWebViewPageState::webViewCreated()
{
    GridhawkLogger::log(QStringLiteral("WebView created"));
}

void InAppWebViewPageState::progressChanged(int percent)
{
    // Clamped to 0..100 and scaled; for example 150 becomes 1.0 and -5 becomes 0.0.
    const double progress = qBound(0, percent, 100) / 100.0;
    // Adding 1.0 to both makes qFuzzyCompare usable near zero, where a direct comparison with 0.0
    // would never report equality.
    if (!qFuzzyCompare(progress + 1.0, m_loadProgress + 1.0)) {
        m_loadProgress = progress;
        Q_EMIT loadProgressChanged();
        logRedraw();
    }
    // Logs the raw, unclamped percent on every call, even when the stored progress did not change.
    m_progress->write(QStringLiteral("WebView progress: %1%").arg(percent), {});
}

void InAppWebViewPageState::loadStarted(const QUrl& address)
{
    m_navigation->write(QStringLiteral("WebView load started: "), address.toString());
}

void InAppWebViewPageState::loadFinished(const QUrl& address)
{
    m_navigation->write(QStringLiteral("WebView load completed: "), address.toString());
}

void InAppWebViewPageState::loadFailed(const QUrl& address, int code, const QString& message)
{
    m_navigation->write(QStringLiteral("WebView load error: "),
                        QStringLiteral("%1 (code: %2, message: %3)").arg(address.toString(), QString::number(code), message));
}

void InAppWebViewPageState::consoleMessage(const QString& message)
{
    m_console->write(kConsolePrefix, message);
}

void InAppWebViewPageState::closedByUser()
{
    GridhawkLogger::log(QStringLiteral("User closed WebView via FAB"));
}

}  // namespace gridhawk
