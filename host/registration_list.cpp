#include "host/registration_list.h"

#include "platform/cloud/cloud_services.h"
#include "platform/launcher/url_launcher.h"
#include "platform/registry/platform_registry.h"
#include "platform/window/window_frame.h"

#include <QQuickWindow>

namespace gridhawk::host {

namespace {

template <typename Service>
std::function<QObject*(QQuickWindow&, QObject*)> make()
{
    return [](QQuickWindow&, QObject* owner) -> QObject* { return new Service(owner); };
}

}  // namespace

std::vector<Registration> registrationList()
{
    using namespace service;
    // Entries without a factory are services that no screen uses yet.
    return {
        {QString::fromLatin1(kWindowFrame), make<WindowFrameService>()},
        {QString::fromLatin1(kCloudDocuments), [](QQuickWindow&, QObject* owner) -> QObject* { return cloud::sharedCloudServices(owner).documents; }},
        {QString::fromLatin1(kFileSelection), nullptr},
        {QString::fromLatin1(kCloudAuth), [](QQuickWindow&, QObject* owner) -> QObject* { return cloud::sharedCloudServices(owner).auth; }},
        {QString::fromLatin1(kCloudCore), [](QQuickWindow&, QObject* owner) -> QObject* { return cloud::sharedCloudServices(owner).core; }},
        {QString::fromLatin1(kCloudStorage), [](QQuickWindow&, QObject* owner) -> QObject* { return cloud::sharedCloudServices(owner).storage; }},
        {QString::fromLatin1(kWebView), nullptr},
        {QString::fromLatin1(kHotkeys), nullptr},
        {QString::fromLatin1(kAudioRecording), nullptr},
        {QString::fromLatin1(kDisplays), nullptr},
        {QString::fromLatin1(kShare), nullptr},
        {QString::fromLatin1(kUrlLauncher), make<DesktopUrlLauncher>()},
        {QString::fromLatin1(kWindowManager), nullptr},
        {QString::fromLatin1(kSecondWindowManager), nullptr},
        {QString::fromLatin1(kWindowsAudio), nullptr},
    };
}

void registerAllServices(QQuickWindow& window, QObject* owner)
{
    auto& registry = PlatformRegistry::instance();
    for (const Registration& entry : registrationList()) {
        if (entry.create)
            registry.registerService(entry.name, entry.create(window, owner));
    }
}

}  // namespace gridhawk::host
