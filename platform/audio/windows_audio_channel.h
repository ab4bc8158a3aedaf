#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <stdexcept>

class QAudioOutput;
class QMediaPlayer;

namespace gridhawk::audio {

// An error the native side of a method channel answers with: a code and an optional message.
class GRIDHAWK_PLATFORM_EXPORT PlatformError : public std::runtime_error {
public:
    PlatformError(const QString& code, const QString& message, bool hasMessage = true);
    QString code() const { return m_code; }
    QString message() const { return m_message; }
    bool hasMessage() const { return m_hasMessage; }

private:
    QString m_code;
    QString m_message;
    bool m_hasMessage;
};

// No native handler answers the channel (nothing registered, or an unknown method).
class GRIDHAWK_PLATFORM_EXPORT MissingPluginError : public std::runtime_error {
public:
    MissingPluginError(const QString& method, const QString& channel);
};

// The native side of the "windows_audio" channel: "load" (text: the path prefixed with
// "data/app_assets/"), "setVolume" (double, the app's 0..4 scale), "play" (no argument), "stop"
// (no argument: ends the sound that plays) and "waitForEnd" (no argument: answers "finished" or
// "stopped" once the sound last started has ended, at once when it already has, "idle" when none
// was started; a sound that broke off answers PLAY_FAILED). Registered as service::kWindowsAudio.
class GRIDHAWK_PLATFORM_EXPORT WindowsAudioChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static QString channelName() { return QStringLiteral("windows_audio"); }
    static QString assetPrefix() { return QStringLiteral("data/app_assets/"); }

    // Answers when the native side is done with the call; throws PlatformError or
    // MissingPluginError.
    virtual QCoro::Task<QVariant> invokeMethod(const QString& method, const QVariant& argument) = 0;
};

// Plays with Qt Multimedia. "load" waits until the file is loaded (or refused) and stops the sound
// that still plays; "play" waits until playback has started (or failed) and answers without
// waiting for the end, which "waitForEnd" reports.
class GRIDHAWK_PLATFORM_EXPORT MultimediaAudioChannel final : public WindowsAudioChannel {
    Q_OBJECT
public:
    // Relative paths after the prefix are resolved in `assetsFolder` (default: data/app_assets
    // beside the executable); absolute ones are used as they are.
    explicit MultimediaAudioChannel(QObject* parent = nullptr, const QString& assetsFolder = {});
    ~MultimediaAudioChannel() override;

    QCoro::Task<QVariant> invokeMethod(const QString& method, const QVariant& argument) override;

    // The app's 0..4 volume onto the output's 0..1 gain: equal steps sound equally louder
    // (a perceptual scale), 4 is full gain, values outside are clamped.
    static float gainForVolume(double appVolume);
    // How long load and play wait for the player before they report a failure.
    void setResponseTimeoutMs(int ms) { m_timeoutMs = ms; }
    QString resolvePath(const QString& argument) const;
    QMediaPlayer* player() const { return m_player; }
    QAudioOutput* output() const { return m_output; }

    // How the sound last started ended, as "waitForEnd" answers it.
    enum class Sound { None, Starting, Playing, Finished, Stopped, Failed };

Q_SIGNALS:
    void playbackStarted();
    void playbackFinished();
    void playbackFailed(const QString& error);
    void playbackStopped();
    // One of the three above happened; `how` is Finished, Stopped or Failed.
    void soundEnded(gridhawk::audio::MultimediaAudioChannel::Sound how);

private:
    QCoro::Task<QVariant> load(const QVariant& argument);
    QCoro::Task<QVariant> play();
    QCoro::Task<QVariant> waitForEnd();
    void setVolume(const QVariant& argument);
    // Ends the sound that is starting or playing (a new one was loaded, or "stop"): once only,
    // so the player's own later reports of the same sound change nothing.
    void endSound(Sound how, const QString& error = {});
    bool soundRuns() const { return m_sound == Sound::Starting || m_sound == Sound::Playing; }

    QString m_assetsFolder;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    int m_timeoutMs = 10000;
    Sound m_sound = Sound::None;
    QString m_soundError;
};

}  // namespace gridhawk::audio
