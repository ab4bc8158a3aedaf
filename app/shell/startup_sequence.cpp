/*
 * Runs the app's start-up as one coroutine over a `StartupDependencies` bundle. `fromRegistry`
 * fills the bundle from the platform registry and the app hooks, and `runStartupSequence` goes
 * through steps 2 to 12 in order. `step()` turns a std::exception from an awaited task into a
 * StartupError naming the step; `require` turns a missing service into one as well. The window
 * set-up and the Shift+Z registration run detached, so their failures do not end start-up, and the
 * registration reports its own failure.
 */
#include "app/shell/startup_sequence.h"

#include "app/globals.h"
#include "app/shell/config_notice.h"
#include "app/shell/gridhawk_logger.h"
#include "app/shell/minimum_size_guard.h"
#include "app/shell/push_to_talk.h"
#include "app/shell/startup_hooks.h"
#include "platform/cloud/cloud.h"
#include "platform/core/app_config.h"
#include "platform/core/app_paths.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/core/console.h"
#include "platform/hotkeys/hotkey_service.h"
#include "platform/registry/platform_registry.h"
#include "platform/webview/web_view_service.h"
#include "platform/window/window_manager.h"

#include <QDir>

namespace gridhawk {

namespace {

template <typename T>
T& require(const QPointer<T>& service, const char* name)
{
    // A null QPointer covers both a service never registered and one destroyed since.
    if (!service)
        throw StartupError(QStringLiteral("❌ The %1 service is not available").arg(QLatin1String(name)));
    return *service;
}

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Runs one awaited step; any failure ends start-up with the step's name and its error.
template <typename T>
QCoro::Task<T> step(const char* what, QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (const StartupError&) {
        throw;
    } catch (const std::exception& error) {
        // E.g. a cloud error "bad key" becomes "❌ Cloud initialisation failed: bad key".
        throw StartupError(QStringLiteral("❌ %1 failed: %2").arg(QLatin1String(what), describe(error)));
    }
}

// Step 7's callback, once the window manager has applied the ready-to-show options.
QCoro::Task<> showMainWindow(QPointer<WindowManager> windowManager)
{
    // The window manager can be gone by the time the window is ready to show; nothing is shown
    // then. Title, show and focus are awaited in that order.
    if (!windowManager)
        co_return;
    co_await windowManager->setTitle(QString::fromUtf8(kWindowTitle));
    co_await windowManager->show();
    co_await windowManager->focus();
}

// Every std::exception, including a missing service, is caught and reported, so push-to-talk being
// unavailable never ends start-up.
QCoro::Task<> registerPushToTalk(QPointer<HotkeyService> hotkeys, std::function<void()> handler)
{
    std::optional<QString> failure;
    try {
        if (!hotkeys)
            throw HotkeyError(QStringLiteral("the hotkey service is not available"));
        co_await hotkeys->registerHotKey(HotKey::logical(Qt::Key_Z, Qt::ShiftModifier), std::move(handler));
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (failure)
        reportPushToTalkUnavailable(*failure);
}

}  // namespace

// The API key is read as a secret and the other keys as plain strings, all under "cloud.". For
// example, "cloud.projectId" becomes "projectId". Empty values are left out, so cloud
// initialisation sees absent keys rather than empty strings.
QVariantMap cloudProjectOptions()
{
    static const char* const plain[] = {"appId", "messagingSenderId", "projectId", "authDomain", "storageBucket",
                                        "measurementId"};
    QVariantMap options;
    const QString apiKey = appConfig().secret(QStringLiteral("cloud.apiKey"));
    if (!apiKey.isEmpty())
        options.insert(QStringLiteral("apiKey"), apiKey);
    for (const char* name : plain) {
        const QString value = appConfig().string(QStringLiteral("cloud.") + QLatin1String(name));
        if (!value.isEmpty())
            options.insert(QLatin1String(name), value);
    }
    return options;
}

// `startScreenTree`, `afterFirstFrame` and `owner` are left empty here.
StartupDependencies StartupDependencies::fromRegistry()
{
    auto& registry = PlatformRegistry::instance();
    StartupDependencies deps;
    deps.clearLog = &GridhawkLogger::clearLog;
    deps.cloudCore = registry.get<cloud::CloudCore>(QString::fromLatin1(service::kCloudCore));
    deps.cloudOptions = cloudProjectOptions();
    deps.webView = registry.get<WebViewService>(QString::fromLatin1(service::kWebView));
    deps.applicationSupportFolder = &applicationSupportDir;
    deps.windowManager = registry.get<WindowManager>(QString::fromLatin1(service::kWindowManager));
    deps.hotkeys = registry.get<HotkeyService>(QString::fromLatin1(service::kHotkeys));
    deps.clock = &appClock();
    deps.startDetachedCrewChiefState = &gridhawk::startDetachedCrewChiefState;
    deps.pushToTalk = &runPushToTalkHandler;
    return deps;
}

QCoro::Task<> runStartupSequence(StartupDependencies deps)
{
    // 1. The engine is bound already: the host made it before calling the app library.

    // 2.
    if (deps.clearLog)
        deps.clearLog();

    // 3.
    co_await step("Cloud initialisation", require(deps.cloudCore, "cloud").initialize(deps.cloudOptions));

    // 4.
    WebViewService& webView = require(deps.webView, "web view");
    // A query that succeeds with no version ends start-up with the missing-runtime text, without
    // the step prefix.
    const std::optional<QString> runtime = co_await step("Web view runtime query", webView.runtimeVersion());
    if (!runtime)
        throw StartupError(QString::fromUtf8(kWebViewRuntimeMissing));

    // 5. Forward slash whatever the platform's separator.
    const QString supportFolder = QDir::fromNativeSeparators(deps.applicationSupportFolder());
    const QString userDataFolder = supportFolder + QLatin1String(kWebViewUserDataFolderName);
    WebViewEnvironment* environment =
        co_await step("Web view environment", webView.createEnvironment(userDataFolder, deps.owner));
    setAppWebViewEnvironment(environment);
    GridhawkLogger::log(QStringLiteral("✅ WebViewEnvironment created at ") + userDataFolder);

    // 6.
    WindowManager& windowManager = require(deps.windowManager, "window manager");
    // Initialisation comes before the minimum size and resizable calls, each awaited so that a
    // failure stops here.
    co_await step("Window initialisation", windowManager.initialize());
    co_await step("Window minimum size", windowManager.setMinimumSize(MinimumSizeGuard::kMinimumSize));
    co_await step("Window resizable", windowManager.setResizable(true));

    // 7. Not awaited: the window is set up alongside the steps below.
    WindowOptions options;
    options.size = kStartWindowSize;
    options.center = true;
    options.backgroundColor = Qt::black;
    options.skipTaskbar = false;
    options.titleBarStyle = TitleBarStyle::Normal;
    // The callback captures a QPointer rather than the reference, so a window manager destroyed
    // before ready-to-show is caught in `showMainWindow`.
    QPointer<WindowManager> windowManagerRef = deps.windowManager;
    startDetached(windowManager.waitUntilReadyToShow(options, [windowManagerRef] { return showMainWindow(windowManagerRef); }),
                  QStringLiteral("Window set-up"));

    // 8.
    auto* guard = new MinimumSizeGuard(deps.windowManager, deps.clock ? *deps.clock : appClock(), deps.owner);
    guard->start();

    // 9.
    co_await step("Clearing the system-wide hotkeys", require(deps.hotkeys, "hotkey").unregisterAll());

    // 10.
    if (deps.startDetachedCrewChiefState)
        deps.startDetachedCrewChiefState();

    // 11.
    if (deps.startScreenTree)
        deps.startScreenTree();
    // The log is fresh and the screen exists: a configuration file that could not be used is
    // said now, before the program goes on with defaults.
    reportConfigurationProblem(appConfig());

    // 12.
    QPointer<HotkeyService> hotkeys = deps.hotkeys;
    // An absent handler becomes a no-op, so the key is registered with a callable either way.
    std::function<void()> pushToTalk = deps.pushToTalk ? deps.pushToTalk : std::function<void()>([] {});
    // Captures copies because `afterFirstFrame` may run the lambda after this coroutine has ended.
    const auto registerAfterFrame = [hotkeys, pushToTalk] {
        startDetached(registerPushToTalk(hotkeys, pushToTalk), QStringLiteral("Shift+Z registration"));
    };
    // Without `afterFirstFrame`, registration starts at once. Either way, the sequence completes
    // without awaiting it.
    if (deps.afterFirstFrame)
        deps.afterFirstFrame(registerAfterFrame);
    else
        registerAfterFrame();
}

}  // namespace gridhawk
