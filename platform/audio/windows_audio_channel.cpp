/*
 * Implements an audio channel that answers named calls (load, setVolume, play, stop, waitForEnd)
 * with one QMediaPlayer and QAudioOutput. m_sound follows the current sound: play() sets Starting,
 * the player's state signal moves it to Playing, and endSound() records Finished, Stopped or
 * Failed and emits the matching signals. load() and play() are coroutines that wait on a
 * PlayerWatch, which wakes them on any player report or when m_timeoutMs runs out. Failures are
 * thrown as PlatformError with a code such as LOAD_FAILED, and unknown methods as
 * MissingPluginError.
 */
#include "platform/audio/windows_audio_channel.h"

#include "platform/core/next_signal.h"

#include <QAudio>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace gridhawk::audio {

// Builds what() as PlatformException(code, message), with "null" in place of the message when
// hasMessage is false.
PlatformError::PlatformError(const QString& code, const QString& message, bool hasMessage)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)")
                             .arg(code, hasMessage ? message : QStringLiteral("null"))
                             .toStdString()),
      m_code(code), m_message(message), m_hasMessage(hasMessage)
{
}

MissingPluginError::MissingPluginError(const QString& method, const QString& channel)
    : std::runtime_error(QStringLiteral("MissingPluginException(No implementation found for method %1 on channel %2)")
                             .arg(method, channel)
                             .toStdString())
{
}

namespace {

// Wakes a waiting coroutine whenever the player reports anything, or when the deadline passes;
// the waiter then looks at the player's state again.
struct PlayerWatch {
    QTimer wake;
    QTimer deadline;
    QList<QMetaObject::Connection> connections;

    // The wake timer is restarted at 0 ms, so several player reports in one event-loop pass
    // coalesce into one timeout. The deadline also pokes it, so a waiter resumes and sees
    // expired(). The lambdas capture this, so the watch must stay where it was built, in the
    // coroutine frame.
    PlayerWatch(QMediaPlayer* player, int timeoutMs)
    {
        wake.setSingleShot(true);
        deadline.setSingleShot(true);
        auto poke = [this] { wake.start(0); };
        connections << QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &wake, poke);
        connections << QObject::connect(player, &QMediaPlayer::playbackStateChanged, &wake, poke);
        connections << QObject::connect(player, &QMediaPlayer::errorOccurred, &wake, poke);
        QObject::connect(&deadline, &QTimer::timeout, &wake, poke);
        deadline.start(timeoutMs);
    }
    // Drops the player connections, since the player outlives each watch.
    ~PlayerWatch()
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
    }
    // True once the single-shot deadline has fired.
    bool expired() const { return !deadline.isActive(); }
    QCoro::Task<> next() { co_await qCoro(&wake, &QTimer::timeout); }
};

QString playerError(QMediaPlayer* player)
{
    const QString text = player->errorString();
    // Falls back to the numeric error code when the player gives no text.
    return text.isEmpty() ? QStringLiteral("playback error %1").arg(int(player->error())) : text;
}

}  // namespace

// An empty assetsFolder means data/app_assets beside the executable, and relative load paths
// resolve against it. The initial gain is the one for app volume 1.0.
MultimediaAudioChannel::MultimediaAudioChannel(QObject* parent, const QString& assetsFolder)
    : WindowsAudioChannel(parent),
      m_assetsFolder(assetsFolder.isEmpty()
                         ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app_assets"))
                         : assetsFolder),
      m_player(new QMediaPlayer(this)),
      m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    m_output->setVolume(gainForVolume(1.0));
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState && m_sound == Sound::Starting)
            m_sound = Sound::Playing;
        // The player stops by itself at the end of the sound (our own stops end the sound first).
        else if (state == QMediaPlayer::StoppedState && m_sound == Sound::Playing)
            endSound(Sound::Finished);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia && soundRuns())
            endSound(Sound::Finished);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        if (error != QMediaPlayer::NoError && soundRuns())
            endSound(Sound::Failed, text.isEmpty() ? playerError(m_player) : text);
    });
}

// Ends the running sound: it records how and why, emits the specific signal, then soundEnded for
// waitForEnd. Once no sound runs, further calls do nothing, so each sound ends and signals once.
void MultimediaAudioChannel::endSound(Sound how, const QString& error)
{
    if (!soundRuns())
        return;
    m_sound = how;
    m_soundError = error;
    if (how == Sound::Finished)
        Q_EMIT playbackFinished();
    else if (how == Sound::Stopped)
        Q_EMIT playbackStopped();
    else
        Q_EMIT playbackFailed(error);
    Q_EMIT soundEnded(how);
}

MultimediaAudioChannel::~MultimediaAudioChannel() = default;

float MultimediaAudioChannel::gainForVolume(double appVolume)
{
    // App volume runs from 0 to 4 and is clamped. For example, 1.0 becomes 0.25 on the logarithmic
    // scale before conversion to the player's linear gain, and 9.0 is clamped to 4.0, the top of
    // the scale.
    const double clamped = qBound(0.0, appVolume, 4.0);
    return float(QAudio::convertVolume(clamped / 4.0, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale));
}

QString MultimediaAudioChannel::resolvePath(const QString& argument) const
{
    QString path = argument;
    // The asset prefix is stripped first. An absolute path is then used as it is, and a relative
    // one joins the assets folder: sounds/a.wav becomes <assets>/sounds/a.wav.
    if (path.startsWith(assetPrefix()))
        path.remove(0, assetPrefix().size());
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    return QDir::cleanPath(QDir(m_assetsFolder).filePath(path));
}

QCoro::Task<QVariant> MultimediaAudioChannel::invokeMethod(const QString& method, const QVariant& argument)
{
    if (method == QLatin1String("load"))
        co_return co_await load(argument);
    if (method == QLatin1String("setVolume")) {
        setVolume(argument);
        co_return QVariant();
    }
    if (method == QLatin1String("play"))
        co_return co_await play();
    if (method == QLatin1String("stop")) {
        // The sound is ended as Stopped before the player stops, so the player's own StoppedState
        // no longer finds it Playing and does not report it as Finished.
        endSound(Sound::Stopped);
        m_player->stop();
        co_return QVariant();
    }
    if (method == QLatin1String("waitForEnd"))
        co_return co_await waitForEnd();
    // Unknown method names throw as an unimplemented platform method.
    throw MissingPluginError(method, channelName());
}

void MultimediaAudioChannel::setVolume(const QVariant& argument)
{
    bool ok = false;
    const double volume = argument.toDouble(&ok);
    // Fails on a value that does not convert to a number, and on an invalid QVariant.
    if (!ok || !argument.isValid())
        throw PlatformError(QStringLiteral("BAD_ARGUMENT"), QStringLiteral("setVolume needs a number"));
    m_output->setVolume(gainForVolume(volume));
}

QCoro::Task<QVariant> MultimediaAudioChannel::load(const QVariant& argument)
{
    if (argument.typeId() != QMetaType::QString)
        throw PlatformError(QStringLiteral("BAD_ARGUMENT"), QStringLiteral("load needs a path"));
    const QString path = resolvePath(argument.toString());
    if (!QFileInfo(path).isFile())
        throw PlatformError(QStringLiteral("LOAD_FAILED"), QStringLiteral("file not found: %1").arg(path));

    // Any current sound ends as Stopped, then the state is reset to None, so waitForEnd reports
    // idle until the next play.
    endSound(Sound::Stopped);
    m_player->stop();
    m_sound = Sound::None;
    // The watch is armed before setSource, so status changes caused by setSource wake the loop.
    PlayerWatch watch(m_player, m_timeoutMs);
    m_player->setSource(QUrl::fromLocalFile(path));
    // Loops until the file is loaded, fails or times out, checking the player again after each
    // wake; errors are checked before the status.
    for (;;) {
        if (m_player->error() != QMediaPlayer::NoError || m_player->mediaStatus() == QMediaPlayer::InvalidMedia)
            throw PlatformError(QStringLiteral("LOAD_FAILED"), playerError(m_player));
        const auto status = m_player->mediaStatus();
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            co_return QVariant();
        if (watch.expired())
            throw PlatformError(QStringLiteral("LOAD_FAILED"), QStringLiteral("the player did not load the file in time"));
        co_await watch.next();
    }
}

QCoro::Task<QVariant> MultimediaAudioChannel::play()
{
    if (m_player->source().isEmpty())
        throw PlatformError(QStringLiteral("NO_SOURCE"), QStringLiteral("no audio loaded"));
    // A finished sound is rewound so that play starts it from the beginning.
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        m_player->setPosition(0);

    PlayerWatch watch(m_player, m_timeoutMs);
    bool started = false;
    // Catches a PlayingState that comes and goes between wakes. started lives in the coroutine
    // frame, so every exit disconnects this connection before leaving.
    const auto startedConnection = connect(m_player, &QMediaPlayer::playbackStateChanged, this,
                                           [&started](QMediaPlayer::PlaybackState state) {
                                               if (state == QMediaPlayer::PlayingState)
                                                   started = true;
                                           });
    // Set before play() so that the state handler can move the sound to Playing.
    m_sound = Sound::Starting;
    m_player->play();
    for (;;) {
        if (m_player->error() != QMediaPlayer::NoError) {
            disconnect(startedConnection);
            endSound(Sound::Failed, playerError(m_player));
            throw PlatformError(QStringLiteral("PLAY_FAILED"), playerError(m_player));
        }
        // A very short sound may already have ended by the time this looks.
        if (started || m_player->playbackState() == QMediaPlayer::PlayingState) {
            disconnect(startedConnection);
            Q_EMIT playbackStarted();
            co_return QVariant();
        }
        if (watch.expired()) {
            disconnect(startedConnection);
            // The sound is failed before the stop, so the player's StoppedState does not report it
            // as finished.
            endSound(Sound::Failed, QStringLiteral("playback did not start in time"));
            m_player->stop();
            throw PlatformError(QStringLiteral("PLAY_FAILED"), QStringLiteral("playback did not start in time"));
        }
        co_await watch.next();
    }
}

QCoro::Task<QVariant> MultimediaAudioChannel::waitForEnd()
{
    // With no sound running, the result describes the last sound at once: finished, stopped, an
    // exception for a failure, and idle otherwise.
    Sound how = m_sound;
    if (soundRuns()) {
        // Several waits may be on one sound, and sounds may end again before they resume.
        auto ended = nextSignal(this, &MultimediaAudioChannel::soundEnded);
        // Each waiter takes the outcome carried by the first soundEnded after it began waiting,
        // not the state when it resumes.
        how = std::get<0>(co_await std::move(ended));
    }
    switch (how) {
    case Sound::Finished:
        co_return QStringLiteral("finished");
    case Sound::Stopped:
        co_return QStringLiteral("stopped");
    case Sound::Failed:
        // The error stored by endSound becomes the exception's message.
        throw PlatformError(QStringLiteral("PLAY_FAILED"), m_soundError);
    default:
        co_return QStringLiteral("idle");
    }
}

}  // namespace gridhawk::audio
