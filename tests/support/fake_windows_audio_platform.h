#pragma once

#include "app/crew_chief/windows_audio.h"

#include <QStringList>

namespace gridhawk::testing {

// Stands in for the audio channel: records each call ("setVolume 1", "load <path>", "play") and
// can refuse any of them as the native side would.
class FakeWindowsAudioPlatform : public WindowsAudioPlatform {
public:
    QStringList calls;
    QString failLoad;    // non-empty: load fails with this text
    QString failPlay;    // non-empty: play fails with this text
    QString failVolume;  // non-empty: setVolume fails with this text

    QCoro::Task<> load(const QString& path) override
    {
        calls << QStringLiteral("load ") + path;
        if (!failLoad.isEmpty())
            throw AudioPlaybackError(failLoad);
        co_return;
    }
    QCoro::Task<> setVolume(double volume) override
    {
        calls << QStringLiteral("setVolume ") + QString::number(volume);
        if (!failVolume.isEmpty())
            throw AudioPlaybackError(failVolume);
        co_return;
    }
    QCoro::Task<> play() override
    {
        calls << QStringLiteral("play");
        if (!failPlay.isEmpty())
            throw AudioPlaybackError(failPlay);
        co_return;
    }
};

}  // namespace gridhawk::testing
