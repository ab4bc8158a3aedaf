#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace gridhawk {

class AppConfig;

// The recorder could not run at all (program missing, cannot start, did not end in time).
class GRIDHAWK_PLATFORM_EXPORT RecordingError : public std::runtime_error {
public:
    explicit RecordingError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What one run of the recording program left behind.
struct RecordingResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
    QString inputFormat;  // the input format the final attempt used
};

// The microphone side of the crew chief (registered as "audio_recording"): lists the input
// devices and records a few seconds from one of them into a WAV file.
class GRIDHAWK_PLATFORM_EXPORT AudioRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The program that records, as logged before each recording.
    virtual QString programPath() const = 0;
    // Device names in the order the system lists them (duplicates kept); throws RecordingError
    // when the listing program cannot run.
    virtual QCoro::Task<QStringList> listInputDevices() = 0;
    // Records `seconds` from `device` into `wavPath` and gives the program's exit code and
    // output; throws RecordingError when the program cannot run.
    virtual QCoro::Task<RecordingResult> record(const QString& device, int seconds, const QString& wavPath) = 0;
};

// How ffmpeg is run, all of it configuration ("recorder.*"), so one code path serves Windows
// (DirectShow), Linux (PulseAudio, then ALSA) and tests (the lavfi sine source as microphone).
struct GRIDHAWK_PLATFORM_EXPORT RecorderSettings {
    enum class ListParser { DirectShow, Sources, Lines };

    QString program;         // ffmpeg
    QString inputFormat;     // "-f" of a recording: dshow, pulse, alsa, lavfi
    QString fallbackFormat;  // tried when a recording with inputFormat fails; empty: none
    QString devicePrefix;    // before the device name in "-i": "audio=" for dshow
    // The listing command (program and arguments). Empty: ffmpeg lists the sources of
    // inputFormat, then of fallbackFormat when the first gives none.
    QStringList listCommand;
    ListParser listParser = ListParser::Sources;
    int timeoutMs = 30000;   // a run that takes longer is ended and reported as failed

    static RecorderSettings platformDefaults();
    // platformDefaults() overridden by the "recorder.*" keys of `config`.
    static RecorderSettings fromConfig(const AppConfig& config);
};

// Names of the audio devices in ffmpeg's DirectShow listing: every `"<name>" (audio)` in order.
GRIDHAWK_PLATFORM_EXPORT QStringList parseDirectShowAudioDevices(const QString& listing);
// Names in ffmpeg's "-sources <format>" listing ("* name [description] (media)").
GRIDHAWK_PLATFORM_EXPORT QStringList parseFfmpegSources(const QString& listing);
// One device per non-empty line.
GRIDHAWK_PLATFORM_EXPORT QStringList parseDeviceLines(const QString& listing);
GRIDHAWK_PLATFORM_EXPORT QStringList parseDeviceListing(RecorderSettings::ListParser parser, const QString& listing);

class GRIDHAWK_PLATFORM_EXPORT FfmpegAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    explicit FfmpegAudioRecorder(RecorderSettings settings, QObject* parent = nullptr);

    QString programPath() const override { return m_settings.program; }
    QCoro::Task<QStringList> listInputDevices() override;
    QCoro::Task<RecordingResult> record(const QString& device, int seconds, const QString& wavPath) override;

    const RecorderSettings& settings() const { return m_settings; }
    // The arguments of one recording (without the program).
    QStringList recordArguments(const QString& format, const QString& device, int seconds, const QString& wavPath) const;

private:
    static QCoro::Task<RecordingResult> run(QString program, QStringList arguments, int timeoutMs);

    RecorderSettings m_settings;
};

}  // namespace gridhawk
