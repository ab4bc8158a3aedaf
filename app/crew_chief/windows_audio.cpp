#include "app/crew_chief/windows_audio.h"

#include "platform/audio/windows_audio_channel.h"
#include "platform/registry/platform_registry.h"

#include <QPointer>

namespace gridhawk {

// Every record of the channel passes, from debug up, without touching other categories' rules.
Q_LOGGING_CATEGORY(windowsAudioLog, "MethodChannelWindowsAudio", QtDebugMsg)

namespace {

std::shared_ptr<WindowsAudioPlatform>& platformInstance()
{
    static std::shared_ptr<WindowsAudioPlatform> instance;
    return instance;
}

}  // namespace

WindowsAudioPlatform::~WindowsAudioPlatform() = default;

WindowsAudioPlatform& WindowsAudioPlatform::instance()
{
    auto& instance = platformInstance();
    if (!instance)
        instance = std::make_shared<MethodChannelWindowsAudio>();
    return *instance;
}

void WindowsAudioPlatform::setInstance(std::shared_ptr<WindowsAudioPlatform> platform)
{
    platformInstance() = std::move(platform);
}

MethodChannelWindowsAudio::MethodChannelWindowsAudio() = default;

QCoro::Task<> MethodChannelWindowsAudio::invoke(QString method, QVariant argument, QString failureText)
{
    QPointer<audio::WindowsAudioChannel> channel =
        PlatformRegistry::instance().get<audio::WindowsAudioChannel>(QString::fromLatin1(service::kWindowsAudio));
    if (!channel)
        throw audio::MissingPluginError(method, audio::WindowsAudioChannel::channelName());
    try {
        co_await channel->invokeMethod(method, argument);
    } catch (const audio::PlatformError& error) {
        const QString message = error.hasMessage() ? error.message() : QStringLiteral("null");
        const QString record = failureText + QStringLiteral(": '") + message + QStringLiteral("'.");
        qCCritical(windowsAudioLog).noquote() << record;
        // The record alone would let the caller count a sound that never played as played.
        throw AudioPlaybackError(record);
    }
}

QCoro::Task<> MethodChannelWindowsAudio::load(const QString& path)
{
    co_await invoke(QStringLiteral("load"), audio::WindowsAudioChannel::assetPrefix() + path,
                    QStringLiteral("Failed to load audio"));
}

QCoro::Task<> MethodChannelWindowsAudio::setVolume(double volume)
{
    co_await invoke(QStringLiteral("setVolume"), QVariant(volume), QStringLiteral("Failed to set volume"));
}

QCoro::Task<> MethodChannelWindowsAudio::play()
{
    co_await invoke(QStringLiteral("play"), QVariant(), QStringLiteral("Failed to play audio"));
}

QCoro::Task<> WindowsAudio::load(const QString& path)
{
    co_await WindowsAudioPlatform::instance().load(path);
}

QCoro::Task<> WindowsAudio::setVolume(double volume)
{
    co_await WindowsAudioPlatform::instance().setVolume(volume);
}

QCoro::Task<> WindowsAudio::play()
{
    co_await WindowsAudioPlatform::instance().play();
}

}  // namespace gridhawk
