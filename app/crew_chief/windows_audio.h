#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace gridhawk {

GRIDHAWK_APP_EXPORT Q_DECLARE_LOGGING_CATEGORY(windowsAudioLog)

// A call on the audio channel that the native side refused. The channel has already written its
// record; the caller gets this so that a sound that did not play is never taken as played.
class GRIDHAWK_APP_EXPORT AudioPlaybackError : public std::runtime_error {
public:
    explicit AudioPlaybackError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// How a sound that was started came to its end.
enum class PlaybackEnd {
    Finished,    // played to its end
    Stopped,     // stopped, or replaced by another sound
    Failed,      // broke off; `error` says why
    Unreported,  // the player said nothing within the fallback time
};

struct PlaybackResult {
    PlaybackEnd end = PlaybackEnd::Unreported;
    QString error;
};

// The app side of the audio playback channel: one process-wide implementation behind a small
// interface, so tests can stand in for it.
class GRIDHAWK_APP_EXPORT WindowsAudioPlatform {
public:
    virtual ~WindowsAudioPlatform();
    virtual QCoro::Task<> load(const QString& path) = 0;
    virtual QCoro::Task<> setVolume(double volume) = 0;
    virtual QCoro::Task<> play() = 0;
    // Ends the sound that plays; nothing when none does.
    virtual QCoro::Task<> stop() = 0;
    // Completes when the sound last started has ended (at once when it already has): Finished or
    // Stopped; throws AudioPlaybackError when it broke off.
    virtual QCoro::Task<PlaybackEnd> waitForEnd() = 0;

    // Made on first use as a MethodChannelWindowsAudio; lives for the rest of the process.
    static WindowsAudioPlatform& instance();
    // Replaces the implementation (tests); nullptr goes back to the channel one.
    static void setInstance(std::shared_ptr<WindowsAudioPlatform> platform);
};

// Sends each call as a message on the "windows_audio" channel, whose native side is the platform
// service registered under that name.
class GRIDHAWK_APP_EXPORT MethodChannelWindowsAudio : public WindowsAudioPlatform {
public:
    MethodChannelWindowsAudio();
    QCoro::Task<> load(const QString& path) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> play() override;
    QCoro::Task<> stop() override;
    QCoro::Task<PlaybackEnd> waitForEnd() override;

private:
    QCoro::Task<QVariant> invoke(QString method, QVariant argument, QString failureText);
};

// The facade each crew chief state holds (audioPlayer). Keeps no state of its own.
class GRIDHAWK_APP_EXPORT WindowsAudio {
public:
    QCoro::Task<> load(const QString& path);
    QCoro::Task<> setVolume(double volume);
    QCoro::Task<> play();
    QCoro::Task<> stop();
    // Waits for the end of the sound last started, as the player reports it; a player that says
    // nothing for `fallbackMs` on the app clock gives Unreported then. Never throws.
    QCoro::Task<PlaybackResult> waitForEnd(int fallbackMs);
};

}  // namespace gridhawk
