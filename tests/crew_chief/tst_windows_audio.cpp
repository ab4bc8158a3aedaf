/*
 * These tests check WindowsAudio, which turns load, play, volume, stop and end-waiting into named
 * method calls on the channel registered under service::kWindowsAudio. Before each test, init
 * registers a RecordingChannel that logs every method and argument and can throw a chosen
 * PlatformError or hold waitForEnd open. The later tests register a real MultimediaAudioChannel
 * under the same name and play a fixture MP3 through Qt Multimedia. run drives a task on the event
 * loop and returns its error text. A ManualClock makes the waitForEnd fallback fire only when the
 * test advances time.
 */
#include "app/crew_chief/windows_audio.h"
#include "platform/audio/windows_audio_channel.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/ai_fixture_server.h"

#include "app/globals.h"
#include "tests/support/await_task.h"
#include "tests/support/manual_clock.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QMediaPlayer>
#include <QtTest>

using namespace gridhawk;

// Needed so PlaybackEnd can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(gridhawk::PlaybackEnd)

namespace {

// A native side that records what reaches it and answers with a chosen platform error.
class RecordingChannel : public audio::WindowsAudioChannel {
public:
    using WindowsAudioChannel::WindowsAudioChannel;
    // Every call, in order. A call is appended before any error is thrown, so failed calls appear
    // here too.
    QList<QPair<QString, QVariant>> received;
    // When non-empty, every method throws a PlatformError built from these three fields. With
    // errorHasMessage false, the expected record shows 'null' in place of the message.
    QString errorCode;
    QString errorMessage;
    bool errorHasMessage = true;

    QVariant endAnswer;         // what "waitForEnd" answers
    bool endNeverAnswers = false;  // a native side that never reports the end

    QCoro::Task<QVariant> invokeMethod(const QString& method, const QVariant& argument) override
    {
        received.append({method, argument});
        if (!errorCode.isEmpty())
            throw audio::PlatformError(errorCode, errorMessage, errorHasMessage);
        if (method == QLatin1String("waitForEnd")) {
            // Resumes only when the channel is deleted in cleanup.
            if (endNeverAnswers) {
                // Resumed only as the channel goes away: nothing of it is read after that.
                co_await qCoro(this, &QObject::destroyed);
                co_return QVariant();
            }
            co_return endAnswer;
        }
        co_return QVariant();
    }
};

// Writes the fixture's short MP3 into `dir` and gives its path.
QString speechFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("crew_chief_audio_1.mp3"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(testing::AiFixtureServer::defaultSpeechAudio());
    return path;
}

// Runs a task to its end on the event loop; gives the error text it threw, or empty.
QString run(QCoro::Task<> task)
{
    QString error;
    bool done = false;
    [](QCoro::Task<> t, QString& err, bool& finished) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            err = QString::fromUtf8(e.what());
            if (err.isEmpty())
                err = QStringLiteral("error");
        }
        finished = true;
    }(std::move(task), error, done);
    // qWaitFor keeps processing events while polling, so the task can advance; after 20 s the
    // result is "timed out".
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        return QStringLiteral("timed out");
    return error;
}

}  // namespace

class TestWindowsAudio : public QObject {
    Q_OBJECT
private:
    RecordingChannel* m_channel = nullptr;

private Q_SLOTS:
    // Each test starts with no WindowsAudioPlatform instance set and a new recording channel
    // registered.
    void init()
    {
        WindowsAudioPlatform::setInstance(nullptr);
        m_channel = new RecordingChannel(this);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowsAudio), m_channel);
    }
    void cleanup()
    {
        // The registry is cleared before the channel is deleted, so it never holds the deleted
        // pointer. The delete also wakes any waitForEnd parked on destroyed.
        PlatformRegistry::instance().clear();
        delete m_channel;
        m_channel = nullptr;
    }

    // "data/app_assets/" is put in front of every path, absolute or not. A Unix absolute path
    // therefore gets a double slash, which resolvePath later takes apart.
    void loadPutsTheAssetPrefixInFront_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sent");
        QTest::newRow("relative") << QStringLiteral("sounds/beep.mp3") << QStringLiteral("data/app_assets/sounds/beep.mp3");
        QTest::newRow("windows temp file")
            << QStringLiteral("C:\\Users\\u\\AppData\\Local\\Temp/crew_chief_audio_1700000000000.mp3")
            << QStringLiteral("data/app_assets/C:\\Users\\u\\AppData\\Local\\Temp/crew_chief_audio_1700000000000.mp3");
        QTest::newRow("unix absolute") << QStringLiteral("/tmp/x/crew_chief_audio_1.mp3")
                                       << QStringLiteral("data/app_assets//tmp/x/crew_chief_audio_1.mp3");
    }
    void loadPutsTheAssetPrefixInFront()
    {
        QFETCH(QString, path);
        QFETCH(QString, sent);
        WindowsAudio audio;
        QCOMPARE(run(audio.load(path)), QString());
        QCOMPARE(m_channel->received.size(), 1);
        QCOMPARE(m_channel->received[0].first, QStringLiteral("load"));
        QCOMPARE(m_channel->received[0].second.toString(), sent);
    }

    // Volumes reach the channel unchanged as doubles (2.5, 4.0), and play sends an invalid
    // QVariant as its argument.
    void volumeAndPlayMessages()
    {
        WindowsAudio audio;
        QCOMPARE(run(audio.setVolume(2.5)), QString());
        QCOMPARE(run(audio.setVolume(4.0)), QString());
        QCOMPARE(run(audio.play()), QString());
        QCOMPARE(m_channel->received.size(), 3);
        QCOMPARE(m_channel->received[0].first, QStringLiteral("setVolume"));
        QCOMPARE(m_channel->received[0].second.typeId(), int(QMetaType::Double));
        QCOMPARE(m_channel->received[0].second.toDouble(), 2.5);
        QCOMPARE(m_channel->received[1].second.toDouble(), 4.0);
        QCOMPARE(m_channel->received[2].first, QStringLiteral("play"));
        QVERIFY(!m_channel->received[2].second.isValid());
    }

    // The channel writes its severe record and the caller learns that the call failed.
    void platformErrorsAreRecordedAndReported_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("hasMessage");
        QTest::addColumn<QString>("record");
        QTest::newRow("play") << QStringLiteral("play") << true << QStringLiteral("Failed to play audio: 'file not found'.");
        QTest::newRow("load") << QStringLiteral("load") << true << QStringLiteral("Failed to load audio: 'file not found'.");
        QTest::newRow("volume") << QStringLiteral("setVolume") << true
                                << QStringLiteral("Failed to set volume: 'file not found'.");
        QTest::newRow("no message") << QStringLiteral("play") << false << QStringLiteral("Failed to play audio: 'null'.");
    }
    // The same text must be both logged as critical and returned as the error. QTest fails the
    // test if the ignored message never appears.
    void platformErrorsAreRecordedAndReported()
    {
        QFETCH(QString, method);
        QFETCH(bool, hasMessage);
        QFETCH(QString, record);
        m_channel->errorCode = QStringLiteral("E");
        m_channel->errorMessage = QStringLiteral("file not found");
        m_channel->errorHasMessage = hasMessage;
        WindowsAudio audio;
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(record));
        QCoro::Task<> task = method == QLatin1String("play")   ? audio.play()
                             : method == QLatin1String("load") ? audio.load(QStringLiteral("a.mp3"))
                                                               : audio.setVolume(1.0);
        QCOMPARE(run(std::move(task)), record);
    }

    // How the native side says the sound ended, as the crew chief learns it.
    void theEndAsTheChannelReportsIt_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("errorMessage");
        QTest::addColumn<PlaybackEnd>("end");
        QTest::addColumn<QString>("error");
        // "finished" and "idle" both map to Finished, "stopped" to Stopped. A thrown PlatformError
        // maps to Failed, with the message wrapped as "Audio playback broke off: '…'.".
        QTest::newRow("finished") << QVariant(QStringLiteral("finished")) << QString() << PlaybackEnd::Finished << QString();
        QTest::newRow("stopped") << QVariant(QStringLiteral("stopped")) << QString() << PlaybackEnd::Stopped << QString();
        QTest::newRow("nothing was playing") << QVariant(QStringLiteral("idle")) << QString() << PlaybackEnd::Finished << QString();
        QTest::newRow("broke off") << QVariant() << QStringLiteral("device lost") << PlaybackEnd::Failed
                                   << QStringLiteral("Audio playback broke off: 'device lost'.");
    }
    void theEndAsTheChannelReportsIt()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, errorMessage);
        QFETCH(PlaybackEnd, end);
        QFETCH(QString, error);
        // With the manual clock, the 5000 ms fallback cannot fire on its own. The scope guard
        // restores the clock even when a QCOMPARE returns early.
        testing::ManualClock clock;
        setAppClock(&clock);
        auto restore = qScopeGuard([] { setAppClock(nullptr); });
        m_channel->endAnswer = answer;
        if (!errorMessage.isEmpty()) {
            m_channel->errorCode = QStringLiteral("PLAY_FAILED");
            m_channel->errorMessage = errorMessage;
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(error));
        }
        WindowsAudio audio;
        const PlaybackResult result = testing::awaitTask(audio.waitForEnd(5000));
        QCOMPARE(result.end, end);
        QCOMPARE(result.error, error);
        QCOMPARE(m_channel->received.last().first, QStringLiteral("waitForEnd"));

        // The error is cleared so stop succeeds and is the next recorded call.
        m_channel->errorCode.clear();
        QCOMPARE(run(audio.stop()), QString());
        QCOMPARE(m_channel->received.last().first, QStringLiteral("stop"));
    }

    // A native side that never reports the end holds the caller for the fallback time only.
    void aSilentChannelEndsAtTheFallback()
    {
        testing::ManualClock clock;
        setAppClock(&clock);
        auto restore = qScopeGuard([] { setAppClock(nullptr); });
        m_channel->endNeverAnswers = true;
        WindowsAudio audio;
        std::optional<PlaybackResult> result;
        [](WindowsAudio& a, std::optional<PlaybackResult>& out) -> QCoro::Task<> {
            out = co_await a.waitForEnd(5000);
        }(audio, result);
        clock.advance(4999);
        QVERIFY(!result);
        clock.advance(1);
        QTRY_VERIFY(result);
        QCOMPARE(result->end, PlaybackEnd::Unreported);
    }

    // With nothing registered, the error names both the method and the channel "windows_audio".
    void withoutANativeHandlerTheCallerSeesTheChannelError()
    {
        PlatformRegistry::instance().clear();
        WindowsAudio audio;
        QCOMPARE(run(audio.play()),
                 QStringLiteral("MissingPluginException(No implementation found for method play on channel windows_audio)"));
    }

    // Volume 0 maps to gain 0 and 4 to 1, with values outside clamped. Multiples of 0.25 are exact
    // in a double, so the loop ends exactly at 4.0 and each step must strictly raise the gain.
    void volumeScaleIsMonotonicAndClamped()
    {
        using audio::MultimediaAudioChannel;
        QCOMPARE(MultimediaAudioChannel::gainForVolume(0.0), 0.0f);
        QCOMPARE(MultimediaAudioChannel::gainForVolume(4.0), 1.0f);
        QCOMPARE(MultimediaAudioChannel::gainForVolume(9.0), 1.0f);
        QCOMPARE(MultimediaAudioChannel::gainForVolume(-1.0), 0.0f);
        float previous = 0.0f;
        for (double v = 0.25; v <= 4.0; v += 0.25) {
            const float gain = MultimediaAudioChannel::gainForVolume(v);
            QVERIFY2(gain > previous, qPrintable(QStringLiteral("volume %1").arg(v)));
            previous = gain;
        }
    }

    // resolvePath strips the asset prefix. A relative rest is joined to the asset root given here,
    // and an absolute one like /tmp/s/... is used as it stands.
    void realChannelResolvesPaths()
    {
        audio::MultimediaAudioChannel channel(nullptr, QStringLiteral("/opt/app/data/app_assets"));
        QCOMPARE(channel.resolvePath(QStringLiteral("data/app_assets/sounds/beep.mp3")),
                 QStringLiteral("/opt/app/data/app_assets/sounds/beep.mp3"));
        QCOMPARE(channel.resolvePath(QStringLiteral("data/app_assets//tmp/s/crew_chief_audio_1.mp3")),
                 QStringLiteral("/tmp/s/crew_chief_audio_1.mp3"));
    }

    void realChannelRefusesMissingFileAndPlayWithoutLoad()
    {
        audio::MultimediaAudioChannel channel;
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowsAudio), &channel);
        WindowsAudio audio;
        // The patterns anchor only the start of the message, since its remainder may vary.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed to play audio: 'no audio loaded'")));
        QVERIFY(run(audio.play()).startsWith(QStringLiteral("Failed to play audio")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Failed to load audio: 'file not found")));
        QVERIFY(run(audio.load(QStringLiteral("/nonexistent/x.mp3"))).startsWith(QStringLiteral("Failed to load audio")));
    }

    // One real playback of a short MP3 through Qt Multimedia, to its end.
    void realPlaybackReachesTheEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("crew_chief_audio_1.mp3"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(testing::AiFixtureServer::defaultSpeechAudio());
        }
        audio::MultimediaAudioChannel channel;
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowsAudio), &channel);
        QSignalSpy finished(&channel, &audio::MultimediaAudioChannel::playbackFinished);
        QSignalSpy failed(&channel, &audio::MultimediaAudioChannel::playbackFailed);
        WindowsAudio audio;
        QCOMPARE(run(audio.setVolume(1.0)), QString());
        QCOMPARE(run(audio.load(path)), QString());
        QCOMPARE(run(audio.play()), QString());
        QCOMPARE(testing::awaitTask(audio.waitForEnd(20000)).end, PlaybackEnd::Finished);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(channel.player()->mediaStatus(), QMediaPlayer::EndOfMedia);
        // A duration over 400 ms shows the fixture was really decoded, not ended at once.
        QVERIFY(channel.player()->duration() > 400);
        // Asked again after the end, the answer is the same and comes at once.
        QCOMPARE(testing::awaitTask(audio.waitForEnd(20000)).end, PlaybackEnd::Finished);
    }

    // A sound that is stopped, or replaced by the next one, ends as stopped, not as played.
    void realChannelStopsAndReplacesTheSound_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("stop") << false;
        QTest::newRow("the next sound is loaded") << true;
    }
    void realChannelStopsAndReplacesTheSound()
    {
        QFETCH(bool, replace);
        QTemporaryDir dir;
        const QString path = speechFile(dir);
        audio::MultimediaAudioChannel channel;
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowsAudio), &channel);
        QSignalSpy finished(&channel, &audio::MultimediaAudioChannel::playbackFinished);
        WindowsAudio audio;
        QCOMPARE(run(audio.load(path)), QString());
        QCOMPARE(run(audio.play()), QString());
        std::optional<PlaybackResult> result;
        [](WindowsAudio& a, std::optional<PlaybackResult>& out) -> QCoro::Task<> {
            out = co_await a.waitForEnd(20000);
        }(audio, result);
        // Still empty right after the call, so the wait is pending while the sound plays.
        QVERIFY(!result);
        QCOMPARE(run(replace ? audio.load(path) : audio.stop()), QString());
        QTRY_VERIFY(result);
        QCOMPARE(result->end, PlaybackEnd::Stopped);
        QCOMPARE(finished.count(), 0);
    }
};

QTEST_MAIN(TestWindowsAudio)
#include "tst_windows_audio.moc"
