#pragma once

#include "platform/recording/audio_recorder.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QStringList>

namespace gridhawk::testing {

// Stands in for the microphone: lists the given devices, and "records" by writing a short WAV
// header to the path at once (or failing as the real recorder would). Each call is kept.
class FakeAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;
    QStringList devices;
    QString listFailure;       // non-empty: the listing throws this
    int exitCode = 0;          // of each recording
    QString startFailure;      // non-empty: recordings throw this (program missing)
    QStringList recordedDevices;
    QStringList recordedPaths;
    int listings = 0;
    bool holdRecordings = false;  // recordings wait for finishRecordings() (a recording in progress)

    void finishRecordings() { Q_EMIT recordingsReleased(); }

    QString programPath() const override { return QStringLiteral("/fake/ffmpeg"); }
    QCoro::Task<QStringList> listInputDevices() override
    {
        ++listings;
        if (!listFailure.isEmpty())
            throw RecordingError(listFailure);
        co_return QStringList(devices);  // a copy: co_return of a member moves it
    }
    QCoro::Task<RecordingResult> record(const QString& device, int, const QString& wavPath) override
    {
        recordedDevices << device;
        recordedPaths << wavPath;
        if (!startFailure.isEmpty())
            throw RecordingError(startFailure);
        const QString path = wavPath;
        if (holdRecordings)
            co_await qCoro(this, &FakeAudioRecorder::recordingsReleased);
        RecordingResult result;
        result.exitCode = exitCode;
        result.inputFormat = QStringLiteral("fake");
        if (exitCode != 0) {
            result.standardError = QStringLiteral("Could not open the device");
            co_return result;
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArrayLiteral("RIFF\x24\0\0\0WAVEfmt "));
        co_return result;
    }

Q_SIGNALS:
    void recordingsReleased();
};

}  // namespace gridhawk::testing
