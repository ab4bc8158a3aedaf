/*
 * Builds the host's service table and fills the platform registry from it. registrationList()
 * pairs each registration name with a factory that takes the main window and an owner.
 * registerAllServices() walks that list in order, calls each factory that is present and hands the
 * object it returns to PlatformRegistry. main calls it before prepareMainWindow, which looks the
 * window-frame service up in the registry, so that order must hold.
 */
#include "host/registration_list.h"

#include "platform/audio/windows_audio_channel.h"
#include "platform/cloud/cloud_services.h"
#include "platform/displays/display_service.h"
#include "platform/files/file_selection.h"
#include "platform/hotkeys/hotkey_service.h"
#include "platform/launcher/url_launcher.h"
#include "platform/recording/audio_recorder.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "platform/share/share_service.h"
#include "platform/webview/web_view_service.h"
#include "platform/window/window_frame.h"
#include "platform/window/window_manager.h"

#include <QQuickWindow>

namespace gridhawk::host {

namespace {

// Factory for a service whose constructor takes only its parent: the window argument is ignored
// and the owner becomes the parent.
template <typename Service>
std::function<QObject*(QQuickWindow&, QObject*)> make()
{
    return [](QQuickWindow&, QObject* owner) -> QObject* { return new Service(owner); };
}

// Serves two registration names; each call makes a separate QtWindowManager on the same window.
QObject* makeWindowManager(QQuickWindow& window, QObject* owner)
{
    return new QtWindowManager(&window, owner);
}

QObject* makeAudioRecorder(QQuickWindow&, QObject* owner)
{
    // The recorder settings are read from AppConfig when the factory runs, that is, at
    // registration.
    return new FfmpegAudioRecorder(RecorderSettings::fromConfig(AppConfig::instance()), owner);
}

QObject* makeFileSelection(QQuickWindow& window, QObject* owner)
{
    return new QtFileSelectionService(&window, owner);
}

QObject* makeHotkeys(QQuickWindow&, QObject* owner)
{
    return createSystemHotkeyService(owner);
}

}  // namespace

// The four cloud entries each call cloud::sharedCloudServices with the owner and register a
// different member of what it returns. Services are created and registered in the order of this
// list.
std::vector<Registration> registrationList()
{
    using namespace service;
    // Entries without a factory are services that no screen uses yet.
    return {
        {QString::fromLatin1(kWindowFrame), make<WindowFrameService>()},
        {QString::fromLatin1(kCloudDocuments), [](QQuickWindow&, QObject* owner) -> QObject* { return cloud::sharedCloudServices(owner).documents; }},
        {QString::fromLatin1(kFileSelection), makeFileSelection},
        {QString::fromLatin1(kCloudAuth), [](QQuickWindow&, QObject* owner) -> QObject* { return cloud::sharedCloudServices(owner).auth; }},
        {QString::fromLatin1(kCloudCore), [](QQuickWindow&, QObject* owner) -> QObject* { return cloud::sharedCloudServices(owner).core; }},
        {QString::fromLatin1(kCloudStorage), [](QQuickWindow&, QObject* owner) -> QObject* { return cloud::sharedCloudServices(owner).storage; }},
        {QString::fromLatin1(kWebView), make<QtWebEngineService>()},
        {QString::fromLatin1(kHotkeys), makeHotkeys},
        {QString::fromLatin1(kAudioRecording), makeAudioRecorder},
        {QString::fromLatin1(kDisplays), make<QtDisplayService>()},
        {QString::fromLatin1(kShare), make<ClipboardShareService>()},
        {QString::fromLatin1(kUrlLauncher), make<DesktopUrlLauncher>()},
        {QString::fromLatin1(kWindowManager), makeWindowManager},
        {QString::fromLatin1(kSecondWindowManager), makeWindowManager},
        {QString::fromLatin1(kWindowsAudio), make<audio::MultimediaAudioChannel>()},
    };
}

void registerAllServices(QQuickWindow& window, QObject* owner)
{
    auto& registry = PlatformRegistry::instance();
    for (const Registration& entry : registrationList()) {
        // An entry with an empty std::function is skipped, so its name stays unregistered.
        if (entry.create)
            registry.registerService(entry.name, entry.create(window, owner));
    }
}

}  // namespace gridhawk::host
