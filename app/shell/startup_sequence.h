#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <stdexcept>

namespace gridhawk {

class Clock;
class HotkeyService;
class WebViewService;
class WindowManager;
namespace cloud {
class CloudCore;
}

// The reason start-up ended early; text() is what the user is told.
class GRIDHAWK_APP_EXPORT StartupError : public std::runtime_error {
public:
    explicit StartupError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

inline constexpr char kWebViewRuntimeMissing[] = "❌ WebView2 Runtime not found. Please install it from Microsoft.";
inline constexpr char kWindowTitle[] = "Gridhawk Pro (iRacing)";
inline constexpr char kWebViewUserDataFolderName[] = "/webview2_userdata";
inline constexpr QSize kStartWindowSize{800, 600};

// Everything the start-up sequence talks to. fromRegistry() fills it for the program; tests
// fill it with fakes.
struct GRIDHAWK_APP_EXPORT StartupDependencies {
    std::function<void()> clearLog;
    QPointer<cloud::CloudCore> cloudCore;
    QVariantMap cloudOptions;
    QPointer<WebViewService> webView;
    std::function<QString()> applicationSupportFolder;
    QPointer<WindowManager> windowManager;
    QPointer<HotkeyService> hotkeys;
    Clock* clock = nullptr;
    // Step 10.
    std::function<void()> startDetachedCrewChiefState;
    // Step 11: builds the root screen; throws StartupError when it cannot.
    std::function<void()> startScreenTree;
    // Step 12: runs the action once, after the first frame has been drawn.
    std::function<void(std::function<void()>)> afterFirstFrame;
    // Key-down handler of Shift+Z.
    std::function<void()> pushToTalk;
    // Owns what start-up leaves running (the guard, the browser environment).
    QObject* owner = nullptr;

    // The registered platform services, the app's clock, configuration and hooks. The screen
    // tree and the first frame are left for the caller to fill.
    static StartupDependencies fromRegistry();
};

// The cloud project's options from the configuration ("cloud.apiKey" and so on), passed to the
// cloud initialisation unchanged. Keys without a value are left out.
GRIDHAWK_APP_EXPORT QVariantMap cloudProjectOptions();

// The app's start-up, in order. Awaited steps run one after another; a failing one ends the
// sequence with a StartupError and nothing after it runs. Completes when the push-to-talk
// registration has been queued for after the first frame.
GRIDHAWK_APP_EXPORT QCoro::Task<> runStartupSequence(StartupDependencies deps);

}  // namespace gridhawk
