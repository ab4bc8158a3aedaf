/*
 * Routes the crew chief's audio calls through one replaceable, process-wide WindowsAudioPlatform,
 * whose default implementation sends each call as a named method on the audio channel found in the
 * platform registry. The WindowsAudio facade forwards load, setVolume, play and stop to whatever
 * instance is current, so a test that calls setInstance first redirects every later call.
 * waitForEnd races the player's own end report, run as a detached task, against a single-shot
 * fallback timer on the app clock. A shared EndRace object keeps whichever answer comes first and
 * ignores the other.
 */
#include "app/crew_chief/windows_audio.h"

#include "app/globals.h"
#include "platform/audio/windows_audio_channel.h"
#include "platform/core/async.h"
#include "platform/core/clock.h"
#include "platform/registry/platform_registry.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

#include <optional>

namespace gridhawk {

// Every record of the channel passes, from debug up, without touching other categories' rules.
Q_LOGGING_CATEGORY(windowsAudioLog, "MethodChannelWindowsAudio", QtDebugMsg)

namespace {

// A function-local static, so it exists before first use whatever the static initialization order;
// instance() fills it lazily, and setInstance(nullptr) empties it so the next instance() builds a
// fresh channel implementation.
std::shared_ptr<WindowsAudioPlatform>& platformInstance()
{
    static std::shared_ptr<WindowsAudioPlatform> instance;
    return instance;
}

// The first of two answers, the player's report of the end and the fallback time, settles it.
class EndRace : public QObject {
    Q_OBJECT
public:
    std::optional<PlaybackResult> result;
    // Only the first call counts: a later answer, such as the timer firing after the player
    // already reported Finished, returns without touching the result or emitting settled again, so
    // a waiter resumes once.
    void settle(PlaybackResult outcome)
    {
        if (result)
            return;
        result = std::move(outcome);
        Q_EMIT settled();
    }
Q_SIGNALS:
    void settled();
};

// Both shared pointers are taken by value, so the platform and the race stay alive while this is
// suspended, even after waitForEnd has returned; any std::exception from the player becomes a
// Failed result carrying its text instead of leaving the detached task.
QCoro::Task<> reportEnd(std::shared_ptr<WindowsAudioPlatform> platform, std::shared_ptr<EndRace> race)
{
    PlaybackResult outcome;
    try {
        outcome.end = co_await platform->waitForEnd();
    } catch (const std::exception& error) {
        outcome = {PlaybackEnd::Failed, QString::fromUtf8(error.what())};
    }
    race->settle(outcome);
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

QCoro::Task<QVariant> MethodChannelWindowsAudio::invoke(QString method, QVariant argument, QString failureText)
{
    // Looked up on every call, so a channel registered later is picked up; a null pointer means no
    // live channel under the service name and is reported as a missing plugin.
    QPointer<audio::WindowsAudioChannel> channel =
        PlatformRegistry::instance().get<audio::WindowsAudioChannel>(QString::fromLatin1(service::kWindowsAudio));
    if (!channel)
        throw audio::MissingPluginError(method, audio::WindowsAudioChannel::channelName());
    try {
        co_return co_await channel->invokeMethod(method, argument);
    } catch (const audio::PlatformError& error) {
        // A platform error without a message is logged with the word null, giving for example
        // "Failed to play audio: 'null'.".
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

QCoro::Task<> MethodChannelWindowsAudio::stop()
{
    co_await invoke(QStringLiteral("stop"), QVariant(), QStringLiteral("Failed to stop audio"));
}

QCoro::Task<PlaybackEnd> MethodChannelWindowsAudio::waitForEnd()
{
    // Only the reply "stopped" maps to Stopped; any other value, including "idle" or an empty or
    // non-string reply, counts as Finished.
    const QVariant how = co_await invoke(QStringLiteral("waitForEnd"), QVariant(), QStringLiteral("Audio playback broke off"));
    // "idle": nothing was started, so nothing plays.
    co_return how.toString() == QLatin1String("stopped") ? PlaybackEnd::Stopped : PlaybackEnd::Finished;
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

QCoro::Task<> WindowsAudio::stop()
{
    co_await WindowsAudioPlatform::instance().stop();
}

QCoro::Task<PlaybackResult> WindowsAudio::waitForEnd(int fallbackMs)
{
    // The next line reads platformInstance() directly, which is still empty if nothing has asked
    // for the instance yet; calling instance() here fills it first.
    WindowsAudioPlatform::instance();  // made now, so the shared pointer below holds it
    auto race = std::make_shared<EndRace>();
    startDetached(reportEnd(platformInstance(), race), QStringLiteral("audio playback end"));
    // With fallbackMs of 3000 and a silent player, this settles Unreported after 3000 ms; a report
    // that arrives later is dropped by settle.
    appClock().singleShot(fallbackMs, race.get(), [raw = race.get()] { raw->settle({PlaybackEnd::Unreported, {}}); });
    // The result can already be set here when the detached task finished without suspending;
    // waiting on settled then would never resume, since the signal was already emitted.
    if (!race->result)
        co_await qCoro(race.get(), &EndRace::settled);
    co_return *race->result;
}

}  // namespace gridhawk

#include "windows_audio.moc"
