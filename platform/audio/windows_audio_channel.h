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

// The native side of the "windows_audio" channel: the three methods "load" (text: the path
// prefixed with "data/app_assets/"), "setVolume" (double, the app's 0..4 scale) and "play" (no
// argument). Registered as service::kWindowsAudio.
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

// Plays with Qt Multimedia. "load" waits until the file is loaded (or refused); "play" waits until
// playback has started (or failed) and answers without waiting for the end.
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

Q_SIGNALS:
    void playbackStarted();
    void playbackFinished();
    void playbackFailed(const QString& error);

private:
    QCoro::Task<QVariant> load(const QVariant& argument);
    QCoro::Task<QVariant> play();
    void setVolume(const QVariant& argument);

    QString m_assetsFolder;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    int m_timeoutMs = 10000;
};

}  // namespace gridhawk::audio
