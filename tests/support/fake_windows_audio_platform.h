#pragma once

#include "app/crew_chief/windows_audio.h"
#include "platform/core/next_signal.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QStringList>

#include <optional>

namespace gridhawk::testing {

// Stands in for the audio channel: records each call ("setVolume 1", "load <path>", "play",
// "stop") and can refuse any of them as the native side would. A sound that was played goes on
// until the test ends it (endPlayback) or stop() is called; until then the player says nothing,
// as a player that never reports would.
class FakeWindowsAudioPlatform : public QObject, public WindowsAudioPlatform {
    Q_OBJECT
public:
    QStringList calls;
    QString failLoad;    // non-empty: load fails with this text
    QString failPlay;    // non-empty: play fails with this text
    QString failVolume;  // non-empty: setVolume fails with this text
    // Sounds cut off while they played: by stop() or by another sound loaded over them.
    int stops = 0;

    // A sound was played and has not ended yet.
    bool isPlaying() const { return m_playing; }
    // Ends the sound that plays as the player would report it; `error` for PlaybackEnd::Failed.
    void endPlayback(PlaybackEnd how, const QString& error = {})
    {
        if (!m_playing)
            return;
        m_playing = false;
        stops += how == PlaybackEnd::Stopped ? 1 : 0;
        m_lastEnd = how;
        m_lastError = error;
        Q_EMIT ended();
    }

    QCoro::Task<> load(const QString& path) override
    {
        calls << QStringLiteral("load ") + path;
        if (!failLoad.isEmpty())
            throw AudioPlaybackError(failLoad);
        // A new sound replaces the one that plays.
        endPlayback(PlaybackEnd::Stopped);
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
        m_playing = true;
        m_lastEnd.reset();
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop");
        endPlayback(PlaybackEnd::Stopped);
        co_return;
    }
    QCoro::Task<PlaybackEnd> waitForEnd() override
    {
        if (m_playing) {
            auto ending = nextSignal(this, &FakeWindowsAudioPlatform::ended);
            co_await std::move(ending);
        }
        if (m_lastEnd == PlaybackEnd::Failed)
            throw AudioPlaybackError(m_lastError);
        co_return m_lastEnd.value_or(PlaybackEnd::Finished);
    }

Q_SIGNALS:
    void ended();

private:
    bool m_playing = false;
    std::optional<PlaybackEnd> m_lastEnd;
    QString m_lastError;
};

}  // namespace gridhawk::testing
