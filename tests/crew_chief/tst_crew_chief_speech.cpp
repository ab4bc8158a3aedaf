/*
 * Drives CrewChiefPageState's speech path over a fixture that supplies a fake clock, a local
 * speech server, a fake audio player, settings and a captured log. A line goes from say() through
 * the profanity filter and the busy and too-soon checks to a request at /v1/audio/speech, an mp3
 * saved in the speech folder, and then the player's load, play and reported end, with each step
 * logged. The tests pin the log order, when lines are dropped, and how each kind of playback end
 * sets lastSpeechEndMs. They also cover the fallback wait, the single player's hold across states,
 * the filter, tone instructions, cleanup of old speech files and the speech folder's permissions.
 * Each test gets a new fixture and state from init.
 */
#include "tests/crew_chief/crew_chief_fixture.h"
#include "tests/support/console_capture.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

using namespace gridhawk;
using namespace gridhawk::testing;

// Registers PlaybackEnd as a metatype so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(gridhawk::PlaybackEnd)

namespace {
// Returns the index of the first line that starts with prefix and has more text after it, or -1 if
// there is none. A line equal to the prefix does not count. It finds error lines whose tail holds
// a varying server body or message.
qsizetype indexOfPrefix(const QStringList& lines, const QString& prefix)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix) && lines[i].size() > prefix.size())
            return i;
    }
    return -1;
}
}  // namespace

class TestCrewChiefSpeech : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CrewChiefFixture> f;
    CrewChiefPageState* state = nullptr;

    // Starts a line and returns once it has been dropped, has failed, or is playing.
    void startLine(const QString& text)
    {
        // The play count is read and both spies are made before say(), so a drop or finish that
        // say() signals at once is still seen. QTRY_VERIFY then polls with the event loop running
        // until one of the three outcomes shows.
        const int plays = f->playCount();
        QSignalSpy dropped(state, &CrewChiefPageState::lineDropped);
        QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
        state->say(text);
        QTRY_VERIFY(dropped.count() > 0 || finished.count() > 0 || f->playCount() > plays);
    }
    // Speaks a line to its end: starts it, then the player reports the end of the sound.
    void speakFully(const QString& text)
    {
        QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
        startLine(text);
        // A line that failed or was dropped has already finished, so the fake player is told to
        // end only when nothing has finished yet. Either way exactly one speechFinished must
        // arrive.
        if (finished.isEmpty())
            f->audio->endPlayback(PlaybackEnd::Finished);
        QTRY_COMPARE(finished.count(), 1);
    }

    // The text of the n-th speech request.
    QString spokenInput(int n) const
    {
        // value(n) gives an empty request when n is out of range, so a missing request reads as an
        // empty string instead of crashing.
        const auto requests = f->server.requests(QStringLiteral("/v1/audio/speech"));
        return QJsonDocument::fromJson(requests.value(n).body).object().value(QStringLiteral("input")).toString();
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<CrewChiefFixture>();
        state = new CrewChiefPageState();
    }
    void cleanup() { f.reset(); }

    void successLogsEveryStepInOrder()
    {
        // With volume 1.0 the log writes the value with one decimal, while the player call
        // receives setVolume 1.
        state->volume = 1.0;
        speakFully(QStringLiteral("Box this lap"));
        const QStringList lines = f->logLines();
        // Each entry is a prefix, because the timestamp, saved path and similar lines carry
        // varying tails. The 2900 ms wait is twice the 1200 ms estimate for three words, plus 500.
        const QStringList expectedStarts = {
            QStringLiteral("🚀 Requesting TTS for: Box this lap"),
            QStringLiteral("📅 Timestamp: "),
            QStringLiteral("✅ TTS API success. Status code: 200"),
            QStringLiteral("📝 Audio file saved at: ") + f->dir.filePath(QStringLiteral("speech/crew_chief_audio_")),
            QStringLiteral("📦 Audio file size: %1 bytes").arg(AiFixtureServer::defaultSpeechAudio().size()),
            QStringLiteral("🔊 Setting volume to 1.0"),
            QStringLiteral("📂 Loading audio file..."),
            QStringLiteral("🎧 Audio loaded successfully."),
            QStringLiteral("🎤 Attempting to play audio..."),
            QStringLiteral("▶️ Audio playback triggered at 2026-01-01T12:00:00.000"),
            QStringLiteral("⏳ Waiting for playback to complete (at most 2900ms)..."),
            QStringLiteral("✅ Audio playback finished."),
            QStringLiteral("🕰️ Timestamp updated: %1").arg(f->clock.nowMs()),
            QStringLiteral("✅ Done speaking."),
            QStringLiteral("✅ Cleaned up audio files."),
        };
        // The count must match exactly, so an extra or missing log step fails even when every
        // prefix matches.
        QCOMPARE(lines.size(), expectedStarts.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(expectedStarts[i]), qPrintable(lines[i]));
        QCOMPARE(f->audio->calls.size(), 3);
        QCOMPARE(f->audio->calls[0], QStringLiteral("setVolume 1"));
        QVERIFY(f->audio->calls[1].startsWith(QStringLiteral("load ") + f->dir.filePath(QStringLiteral("speech/crew_chief_audio_"))));
        QCOMPARE(f->audio->calls[2], QStringLiteral("play"));
        // A finished line stamps its end with the fixture clock's current time and clears
        // isSpeaking.
        QCOMPARE(state->lastSpeechEndMs, f->clock.nowMs());
        QVERIFY(!state->isSpeaking);
    }

    void secondLine200msLaterIsDropped()
    {
        startLine(QStringLiteral("first call"));
        // 200 ms later the first line is still playing, because the player never reported its end.
        // The second line is therefore dropped before any request is sent.
        f->clock.advance(200);
        startLine(QStringLiteral("second call"));
        QVERIFY(f->logged(QStringLiteral("⛔ Skipping speech: already speaking.")));
        QCOMPARE(f->requestCount(), 1);
        QCOMPARE(f->playCount(), 1);
    }

    void tooSoonWindow_data()
    {
        QTest::addColumn<qint64>("sinceLastEnd");  // -1: never spoken yet
        QTest::addColumn<bool>("spoken");
        QTest::newRow("999 ms") << qint64(999) << false;
        QTest::newRow("1000 ms") << qint64(1000) << true;
        QTest::newRow("first line after start") << qint64(-1) << true;
    }
    void tooSoonWindow()
    {
        QFETCH(qint64, sinceLastEnd);
        QFETCH(bool, spoken);
        // lastSpeechEndMs is set that many ms before now, and 0 stands for never spoken. 999 ms is
        // skipped and logged as too soon while 1000 ms goes, so only gaps under one second are
        // refused.
        state->lastSpeechEndMs = sinceLastEnd < 0 ? 0 : f->clock.nowMs() - sinceLastEnd;
        startLine(QStringLiteral("Gap is closing"));
        QCOMPARE(f->requestCount(), spoken ? 1 : 0);
        QCOMPARE(f->logged(QStringLiteral("🔕 Skipping message (too soon): Gap is closing")), !spoken);
    }

    // A refused request leaves the end time alone, so the next line goes at once.
    void serviceErrors_data()
    {
        QTest::addColumn<bool>("wrongKey");
        QTest::addColumn<int>("status");
        QTest::newRow("401 wrong key") << true << 401;
        QTest::newRow("500") << false << 500;
    }
    void serviceErrors()
    {
        QFETCH(bool, wrongKey);
        QFETCH(int, status);
        if (wrongKey) {
            // The server now expects a different key and echoes the key it was sent in its error
            // body. The later log check therefore proves the key is kept out of logged errors.
            f->server.setApiKey(QStringLiteral("another-key"));
            f->server.setEchoKeyInErrors(true);
        } else {
            f->server.setForcedStatus(status);
        }
        QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
        startLine(QStringLiteral("Push now"));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        const QStringList lines = f->logLines();
        // The error line holds the status, a comma and the response body starting with {. The very
        // next line must be Done speaking, with no save or play steps between them.
        const qsizetype errorAt = indexOfPrefix(lines, QStringLiteral("❌ OpenAI TTS API Error: %1, {").arg(status));
        QVERIFY2(errorAt >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.value(errorAt + 1), QStringLiteral("✅ Done speaking."));
        QCOMPARE(state->lastSpeechEndMs, qint64(0));
        QCOMPARE(f->playCount(), 0);

        // Restoring the key and clearing the forced status lets the same text go at once, since
        // the failed line left lastSpeechEndMs at 0.
        f->server.setApiKey(f->key);
        f->server.setForcedStatus(0);
        startLine(QStringLiteral("Push now"));
        QCOMPARE(f->playCount(), 1);
        QVERIFY(!f->logText().contains(f->key));
    }

    void keyNeverReachesTheLog()
    {
        speakFully(QStringLiteral("Clean air ahead"));
        QCOMPARE(f->server.requests().at(0).authorization, QByteArray("Bearer ") + f->key.toUtf8());
        QVERIFY(!f->logText().contains(f->key));
        // A 20-character slice from offset 8 is checked as well, so a log holding only part of the
        // key would also fail.
        QVERIFY(!f->logText().contains(f->key.mid(8, 20)));
    }

    void requestBodyKeysInOrder()
    {
        state->voiceName = QStringLiteral("onyx");
        state->toneName = QStringLiteral("rally");
        startLine(QStringLiteral("Left \"three\" over crest"));
        const AiFixtureServer::Request request = f->server.requests().at(0);
        QCOMPARE(request.path, QStringLiteral("/v1/audio/speech"));
        QCOMPARE(request.contentType, QByteArray("application/json"));
        // The body is compared byte for byte. That fixes the key order model, input, voice,
        // instructions, response_format, the escaping of the quotes in the text, and the
        // instructions the rally tone selects.
        QCOMPARE(request.body,
                 QByteArray("{\"model\":\"gpt-4o-mini-tts\",\"input\":\"Left \\\"three\\\" over crest\",\"voice\":\"onyx\","
                            "\"instructions\":\"Affect: rally co-driver. Tone: concise, rhythmic, and focused on pace notes "
                            "and upcoming hazards.\",\"response_format\":\"mp3\"}"));
    }

    void estimate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("estimate");
        QTest::newRow("empty") << QString() << 400;
        // The expected values are 400 ms per piece of the text split on single spaces. Ten words
        // give 4000; two spaces make an empty middle piece, so "a  b" gives 1200; an empty text
        // still counts as one piece, 400.
        QTest::newRow("ten words") << QStringLiteral("one two three four five six seven eight nine ten") << 4000;
        QTest::newRow("two spaces add a piece") << QStringLiteral("a  b") << 1200;
        QTest::newRow("one word") << QStringLiteral("Box") << 400;
    }
    void estimate()
    {
        QFETCH(QString, text);
        QFETCH(int, estimate);
        // ConsoleCapture collects console output during the call, where the estimate is also
        // printed.
        ConsoleCapture console;
        QCOMPARE(CrewChiefPageState::estimateTTSLength(text), estimate);
        QVERIFY(console.lines().contains(QStringLiteral("⏱️ Estimated TTS length: %1 ms").arg(estimate)));
    }

    // The player decides when a line has ended: the speaking flag is free the moment it reports
    // the end, however long or short the estimate. Only a finished sound counts as spoken.
    void thePlayerEndsTheLine_data()
    {
        QTest::addColumn<int>("after");  // ms after playback started
        QTest::addColumn<PlaybackEnd>("how");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<bool>("spoken");
        const QString finished = QStringLiteral("✅ Audio playback finished.");
        // "Box this lap" is estimated at 1200 ms.
        QTest::newRow("finished early") << 300 << PlaybackEnd::Finished << finished << true;
        // 1701 ms is past the 1200 ms estimate but within the 2900 ms fallback, so only the
        // player's report can end the line.
        QTest::newRow("finished after the estimate") << 1701 << PlaybackEnd::Finished << finished << true;
        QTest::newRow("stopped") << 300 << PlaybackEnd::Stopped << QStringLiteral("⏹️ Audio playback stopped.") << false;
        QTest::newRow("broke off") << 300 << PlaybackEnd::Failed
                                   << QStringLiteral("❌ Error during audio playback: Audio playback broke off: 'device lost'.") << false;
    }
    void thePlayerEndsTheLine()
    {
        QFETCH(int, after);
        QFETCH(PlaybackEnd, how);
        QFETCH(QString, logLine);
        QFETCH(bool, spoken);
        QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
        startLine(QStringLiteral("Box this lap"));
        QVERIFY(f->audio->isPlaying());
        f->clock.advance(after);
        // Advancing the clock alone does not end the line; isSpeaking stays set until the player
        // reports.
        QVERIFY(state->isSpeaking);
        // The message argument matters only for Failed, where it appears in the logged error.
        f->audio->endPlayback(how, QStringLiteral("Audio playback broke off: 'device lost'."));
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!state->isSpeaking);
        QCOMPARE(finished.at(0).at(0).toBool(), spoken);
        const QStringList lines = f->logLines();
        QVERIFY2(lines.contains(logLine), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.contains(QStringLiteral("✅ Audio playback finished.")), spoken);
        QCOMPARE(state->lastSpeechEndMs, spoken ? f->clock.nowMs() : qint64(0));

        // A stopped or broken line leaves no end time, so the next one goes at once; a finished
        // one keeps the second's gap.
        state->say(QStringLiteral("Gap is closing"));
        // After a finished line, the new one comes 0 ms after the end and falls inside the
        // one-second window, so the request count stays at 1. After a stopped or failed line, it
        // goes out as a second request.
        QTRY_COMPARE(f->requestCount(), spoken ? 1 : 2);
    }

    // A player that never reports the end is waited for twice the estimate and 500 ms, but never
    // more than a minute: one rambling line cannot mute the crew chief.
    void aSilentPlayerIsWaitedForAtMostTheFallback_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fallback");
        QTest::newRow("one word") << QStringLiteral("Box") << 1300;
        QTest::newRow("ten words") << QStringLiteral("one two three four five six seven eight nine ten") << 8500;
        // Box gives 2 × 400 + 500 = 1300 and ten words give 2 × 4000 + 500 = 8500. 3000 words
        // would give 2 × 1,200,000 + 500, which the one-minute cap holds at 60000.
        QTest::newRow("3,000 words") << AiFixtureServer::longAnswer(3000) << 60000;
    }
    void aSilentPlayerIsWaitedForAtMostTheFallback()
    {
        QFETCH(QString, text);
        QFETCH(int, fallback);
        QCOMPARE(CrewChiefPageState::playbackFallbackMs(text), fallback);
        QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
        startLine(text);
        QVERIFY(f->logged(QStringLiteral("⏳ Waiting for playback to complete (at most %1ms)...").arg(fallback)));
        // One ms short of the fallback the line still holds. The final ms ends it with a warning,
        // and the end time is stamped just as for a finished line.
        f->clock.advance(fallback - 1);
        QVERIFY(state->isSpeaking);
        QCOMPARE(finished.count(), 0);
        f->clock.advance(1);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!state->isSpeaking);
        QVERIFY(f->logged(QStringLiteral("⚠️ The player did not report the end of playback within %1ms.").arg(fallback)));
        QCOMPARE(state->lastSpeechEndMs, f->clock.nowMs());
    }

    // Switching off stops what plays and frees the flag at once: the goodbye is spoken, and so is
    // the first line after switching on again.
    void switchingOffStopsTheLineThatPlays()
    {
        // The crew feed is not part of this: the switch's listener does nothing here.
        const auto noListener = [](CrewChiefPageState&) -> QCoro::Task<> { co_return; };
        // Both the start and the stop listener are replaced, so toggling the switch touches only
        // speech.
        CrewChiefPageState::setCrewTelemetryListener(noListener, noListener);
        state->isEnabled = true;
        startLine(QStringLiteral("Box this lap, box this lap"));
        QVERIFY(state->isSpeaking);
        QSignalSpy finished(state, &CrewChiefPageState::speechFinished);

        // Turning off acts at once: isSpeaking is already clear and the stop call already recorded
        // before any event runs. The stopped line then finishes as not spoken.
        state->toggleCrewChief(false);
        QVERIFY(!state->isSpeaking);
        QVERIFY(f->audio->calls.contains(QStringLiteral("stop")));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(f->logged(QStringLiteral("⏹️ Audio playback stopped.")));

        // The goodbye is requested after 500 ms on the fake clock. It is the second request, so
        // spokenInput(1) must be one of the offline lines for this driver.
        f->clock.advance(500);
        QTRY_COMPARE(f->playCount(), 2);
        QVERIFY(CrewChiefPageState::offlineLines(state->driverName).contains(spokenInput(1)));
        f->audio->endPlayback(PlaybackEnd::Finished);
        QTRY_COMPARE(finished.count(), 2);

        // Waiting 1000 ms after the goodbye ends clears the too-soon window before switching on.
        // The line from the online set, requested 500 ms later, is then spoken rather than
        // dropped.
        f->clock.advance(1000);
        state->toggleCrewChief(true);
        f->clock.advance(500);
        QTRY_COMPARE(f->playCount(), 3);
        QVERIFY(CrewChiefPageState::onlineLines(state->driverName).contains(spokenInput(2)));
        QVERIFY(!f->logged(QStringLiteral("⛔ Skipping speech: already speaking.")));
    }

    // There is one player: a line of any other state that comes while one plays is dropped, and
    // the line that plays goes on to its end.
    void theOnePlayerSpeaksOneLineAtATime()
    {
        // A second state shares the single player, whose hold isPlayerBusy reports for every
        // state.
        auto* other = new CrewChiefPageState();
        startLine(QStringLiteral("Answer to your question"));
        QVERIFY(f->audio->isPlaying());
        QVERIFY(CrewChiefPageState::isPlayerBusy());
        QSignalSpy dropped(other, &CrewChiefPageState::lineDropped);
        QCOMPARE(other->lastSpeechEndMs, 0);  // the other state has not spoken: never too soon for it
        // The other state's line is dropped at once with reason busy and sends no request. It does
        // not stop the playing line, and only that line's own end frees the player.
        other->say(QStringLiteral("Car right"));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toString(), QStringLiteral("busy"));
        QVERIFY(f->logged(QStringLiteral("⛔ Skipping speech: already speaking.")));
        QCOMPARE(f->requestCount(), 1);
        QVERIFY(f->audio->isPlaying());
        QCOMPARE(f->audio->stops, 0);
        f->audio->endPlayback(PlaybackEnd::Finished);
        QTRY_VERIFY(!CrewChiefPageState::isPlayerBusy());
        QVERIFY(!state->isSpeaking);
    }

    // A line still on its way to the service when the crew chief is switched off ends while the
    // goodbye holds the player: its end must leave the goodbye's hold alone.
    void anOlderLineLeavesTheGoodbyesHold_data()
    {
        QTest::addColumn<bool>("sameState");
        QTest::newRow("older line of the switching state") << true;
        QTest::newRow("older line of another state") << false;
    }
    void anOlderLineLeavesTheGoodbyesHold()
    {
        QFETCH(bool, sameState);
        const auto noListener = [](CrewChiefPageState&) -> QCoro::Task<> { co_return; };
        CrewChiefPageState::setCrewTelemetryListener(noListener, noListener);
        CrewChiefPageState* older = sameState ? state : new CrewChiefPageState();
        QSignalSpy olderFinished(older, &CrewChiefPageState::speechFinished);
        // A 300 ms server delay keeps the older line's request in flight. The player is already
        // held before any sound exists.
        f->server.setDelayMs(300);
        older->say(QStringLiteral("Car left, car left"));
        QVERIFY(CrewChiefPageState::isPlayerBusy());

        state->toggleCrewChief(false);
        // Switching off releases the older line's hold at once, and 500 ms later the goodbye takes
        // the player.
        QVERIFY(!CrewChiefPageState::isPlayerBusy());
        f->clock.advance(500);  // the goodbye asks for its sound now
        QVERIFY(state->isSpeaking);
        // The older line ends as not spoken while the goodbye is still waiting for its sound. Both
        // the state's speaking flag and the player hold stay set through that end.
        QTRY_COMPARE(olderFinished.count(), 1);
        QCOMPARE(olderFinished.at(0).at(0).toBool(), false);
        QVERIFY(state->isSpeaking);
        QVERIFY(CrewChiefPageState::isPlayerBusy());

        // Only the goodbye plays: its request is the second one, and the older line never reached
        // the player.
        QTRY_COMPARE(f->playCount(), 1);
        QVERIFY(CrewChiefPageState::offlineLines(state->driverName).contains(spokenInput(1)));
        QVERIFY(CrewChiefPageState::isPlayerBusy());
        f->audio->endPlayback(PlaybackEnd::Finished);
        QTRY_VERIFY(!state->isSpeaking);
        QVERIFY(!CrewChiefPageState::isPlayerBusy());
    }

    void profanityFilter_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        // Matches ignore case and the replacements come out lower case, as Damn becomes darn. Only
        // whole words are replaced, so hello, shell, classic and assessment are left alone, and
        // the typographic apostrophe after Fuckin stays in place.
        QTest::newRow("hell and damn") << false << QStringLiteral("What the hell, Damn it") << QStringLiteral("What the heck, darn it");
        QTest::newRow("hello unchanged") << false << QStringLiteral("Hello") << QStringLiteral("Hello");
        QTest::newRow("shell unchanged") << false << QStringLiteral("shell") << QStringLiteral("shell");
        QTest::newRow("Balls") << false << QStringLiteral("Balls") << QStringLiteral("guts");
        QTest::newRow("allowed") << true << QStringLiteral("What the hell") << QStringLiteral("What the hell");
        QTest::newRow("fuckin typographic") << false << QStringLiteral("🔥 Fuckin’ send it!") << QStringLiteral("🔥 freakin’ send it!");
        QTest::newRow("goddamn") << false << QStringLiteral("a goddamn missile") << QStringLiteral("a gosh darn missile");
        QTest::newRow("dumbass") << false << QStringLiteral("don’t zone out, dumbass.") << QStringLiteral("don’t zone out, dummy.");
        QTest::newRow("bullshit") << false << QStringLiteral("no bullshit.") << QStringLiteral("no nonsense.");
        QTest::newRow("fucked") << false << QStringLiteral("your ride's fucked.") << QStringLiteral("your ride's wrecked.");
        QTest::newRow("class unchanged") << false << QStringLiteral("classic assessment") << QStringLiteral("classic assessment");
    }
    void profanityFilter()
    {
        QFETCH(bool, allow);
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        state->allowProfanity = allow;
        // Both the returned text and the input actually sent in the request body must be the
        // filtered text.
        QCOMPARE(state->sanitizeIfNeeded(text), spoken);
        if (text.isEmpty())
            return;
        startLine(text);
        const QJsonObject body = QJsonDocument::fromJson(f->server.requests().at(0).body).object();
        QCOMPARE(body.value(QStringLiteral("input")).toString(), spoken);
    }

    // Every line the crew chief can say comes out clean when profanity is off: the switch's own
    // lines, every message table shipped with the app, and the table lines known to swear.
    void filterCleansEveryTableLine()
    {
        // The short words carry word boundaries so that class, assessment, hello and shell do not
        // match. piss has only a leading boundary, so pissed matches.
        static const QRegularExpression profane(
            QStringLiteral("fuck|shit|\\bass\\b|asshole|jackass|dumbass|damn|\\bhell\\b|bitch|\\bcrap\\b|\\bpiss|\\bdick\\b|\\bcock\\b|bullshit"),
            QRegularExpression::CaseInsensitiveOption);
        QStringList lines = CrewChiefPageState::onlineLines(QStringLiteral("Sam"))
                            + CrewChiefPageState::offlineLines(QStringLiteral("Sam"));
        lines += {
            QStringLiteral("🔥 Fuckin’ send it! 1:32.4 is your new best lap!"),
            QStringLiteral("God damn, Sam, you crushed that lap — 1:32.4."),
            QStringLiteral("💥 1:32.4 — you just broke the fuckin’ sound barrier."),
            QStringLiteral("🧨 1:32.4? Explosive. You’re a goddamn missile right now."),
            QStringLiteral("You cracked the fuckin' code, Sam. 1:32.4 is proof."),
            QStringLiteral("Jesus, Sam — 4 incidents. Maybe try *not* hitting shit?"),
            QStringLiteral("Holy shit, 4? What are you driving, a wrecking ball?"),
            QStringLiteral("Yellow flag — slow your roll, but don’t zone out, dumbass."),
            QStringLiteral("Yellow’s up — stay in line, don’t be the next dumbass we caution for."),
            QStringLiteral("Stop the fuckin’ car — red is out. Whole thing's paused."),
            QStringLiteral("Black flag! You pissed off the stewards — get in the pits."),
            QStringLiteral("That meatball means your ride's fucked. Bring it in, quick."),
            QStringLiteral("Pit road, baby — eyes up, trust the crew, and don’t fuckin' speed."),
            QStringLiteral("You're in — now don’t drive through like it's a goddamn car wash."),
            QStringLiteral("Four tires, no bullshit. Let’s roll when they’re done."),
            QStringLiteral("Top spot! Make that mirror your bitch."),
        };
        int tableLines = 0;
        // Walks every entry under the :/data/crew_chief resource tree and adds each non-blank
        // line. Entries that cannot be opened as files, such as folders, are skipped.
        QDirIterator tables(QStringLiteral(":/data/crew_chief"), QDirIterator::Subdirectories);
        while (tables.hasNext()) {
            QFile file(tables.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.trimmed().isEmpty()) {
                    lines << QString::fromUtf8(line);
                    ++tableLines;
                }
            }
        }
        qInfo("checked %d lines, %d of them from the message tables", int(lines.size()), tableLines);
        for (const QString& line : lines) {
            // The static sanitize is called with no state, so no allowProfanity value takes part.
            const QString clean = CrewChiefPageState::sanitize(line);
            QVERIFY2(!profane.match(clean).hasMatch(), qPrintable(line + QStringLiteral(" -> ") + clean));
        }
    }

    void toneSelectsInstructions_data()
    {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("start");
        QTest::newRow("default") << QStringLiteral("formula 1") << QStringLiteral("Affect: Formula 1 commentator.");
        QTest::newRow("upper case") << QStringLiteral("NASCAR") << QStringLiteral("Affect: NASCAR spotter.");
        QTest::newRow("gt3") << QStringLiteral("GT3") << QStringLiteral("Affect: GT3 endurance crew chief.");
        QTest::newRow("indycar") << QStringLiteral("IndyCar") << QStringLiteral("Affect: IndyCar strategist.");
        QTest::newRow("arcade") << QStringLiteral("Arcade AI") << QStringLiteral("Affect: hyper-competitive arcade AI.");
        // Tone names match regardless of case, as formula 1 selects Formula 1. An unknown tone
        // gets the aggressive strategist instructions.
        QTest::newRow("unknown") << QStringLiteral("drift") << QStringLiteral("Affect: aggressive race strategist. Tone: high urgency and authority.");
    }
    void toneSelectsInstructions()
    {
        QFETCH(QString, tone);
        QFETCH(QString, start);
        state->toneName = tone;
        QVERIFY2(state->getVoiceInstructions().startsWith(start), qPrintable(state->getVoiceInstructions()));
    }

    void cleanupRemovesOnlyOldSpeechFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("kept");
        // 359 s is kept and 360 s is removed, so speech files six minutes old or older go. The wav
        // recording and notes.txt stay however old they are, because only crew_chief_audio_*.mp3
        // names are judged by age.
        QTest::newRow("5:59 kept") << QStringLiteral("crew_chief_audio_1.mp3") << 359 << true;
        QTest::newRow("6:00 deleted") << QStringLiteral("crew_chief_audio_2.mp3") << 360 << false;
        QTest::newRow("an hour deleted") << QStringLiteral("crew_chief_audio_3.mp3") << 3600 << false;
        QTest::newRow("recording kept") << QStringLiteral("0b5c7f3e-1111-4222-8333-944445555666.wav") << 3600 << true;
        QTest::newRow("other file kept") << QStringLiteral("notes.txt") << 3600 << true;
    }
    void cleanupRemovesOnlyOldSpeechFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(bool, kept);
        const QString folder = ensurePrivateSpeechFolder();
        const QString path = folder + QLatin1Char('/') + name;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The modification time is set against the fixture's clock, so the file's age is
            // counted on that clock.
            QVERIFY(file.setFileTime(f->clock.now().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        }
        // A folder whose name carries the speech-file prefix must survive cleanup.
        QDir().mkpath(folder + QStringLiteral("/crew_chief_audio_sub"));
        ConsoleCapture console;
        bool done = false;
        // The coroutine lambda has no captures and takes done as a reference parameter, so its
        // frame does not depend on the temporary lambda object. done lives in the test until
        // QTRY_VERIFY sees it set.
        [](bool& d) -> QCoro::Task<> {
            co_await CrewChiefPageState::cleanupOldAudioFiles();
            d = true;
        }(done);
        QTRY_VERIFY(done);
        QCOMPARE(QFileInfo::exists(path), kept);
        QCOMPARE(console.lines().contains(QStringLiteral("🧹 Deleted old audio file: ") + path), !kept);
        QVERIFY(QFileInfo(folder + QStringLiteral("/crew_chief_audio_sub")).isDir());
    }

    // A sound that did not play is a failure: logged with its error, not counted as spoken.
    void playbackFailureIsAFailure_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("load") << QStringLiteral("load") << QStringLiteral("❌ Error loading audio file: Failed to load audio: 'no codec'.");
        QTest::newRow("play") << QStringLiteral("play") << QStringLiteral("❌ Error during audio playback: Failed to play audio: 'no codec'.");
    }
    void playbackFailureIsAFailure()
    {
        QFETCH(QString, step);
        QFETCH(QString, logLine);
        (step == QLatin1String("load") ? f->audio->failLoad : f->audio->failPlay) = QStringLiteral("%1: 'no codec'.")
            .arg(step == QLatin1String("load") ? QStringLiteral("Failed to load audio") : QStringLiteral("Failed to play audio"));
        QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
        startLine(QStringLiteral("Green green green"));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        const QStringList lines = f->logLines();
        QVERIFY2(lines.contains(logLine), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!lines.contains(QStringLiteral("✅ Audio playback finished.")));
        // The error is followed directly by Done speaking. The end time stays at 0, so the next
        // line is not held back.
        QCOMPARE(lines.value(lines.indexOf(logLine) + 1), QStringLiteral("✅ Done speaking."));
        QCOMPARE(state->lastSpeechEndMs, qint64(0));
        QVERIFY(!state->isSpeaking);
    }

    void volumeFailureStillPlays()
    {
        // A failed volume call is logged but does not stop loading and playing, and the line still
        // counts as spoken.
        f->audio->failVolume = QStringLiteral("Failed to set volume: 'busy'.");
        state->volume = 2.5;
        speakFully(QStringLiteral("Keep it tidy"));
        QVERIFY(f->logged(QStringLiteral("🔊 Setting volume to 2.5")));
        QVERIFY(f->logged(QStringLiteral("❌ Error setting volume: Failed to set volume: 'busy'.")));
        QCOMPARE(f->playCount(), 1);
        QVERIFY(state->lastSpeechEndMs > 0);
    }

    void unreachableServiceOrMissingKey_data()
    {
        QTest::addColumn<bool>("missingKey");
        QTest::newRow("unreachable") << false;
        QTest::newRow("no key") << true;
    }
    void unreachableServiceOrMissingKey()
    {
        QFETCH(bool, missingKey);
        if (missingKey) {
            state->aiServiceKey.clear();
        } else {
            // This second server listens on a port and is destroyed at the end of the block,
            // leaving ai.baseUrl pointing at a closed port.
            AiFixtureServer closed;
            const quint16 port = closed.listen();
            f->config.set(QStringLiteral("ai.baseUrl"), QStringLiteral("http://127.0.0.1:%1").arg(port));
        }
        QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
        startLine(QStringLiteral("Hold position"));
        QTRY_COMPARE(finished.count(), 1);
        const QStringList lines = f->logLines();
        const qsizetype at = indexOfPrefix(lines, QStringLiteral("🚨 Error during TTS playback: "));
        QVERIFY2(at >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.value(at + 1), QStringLiteral("✅ Done speaking."));
        // Neither case reaches the fixture's server: one sends its request elsewhere, and the
        // other stops before sending.
        QCOMPARE(f->requestCount(), 0);
        QVERIFY(!state->isSpeaking);
    }

    // Speech files live in a folder only the user can open, and are only the user's to read.
    void speechFilesArePrivate()
    {
        speakFully(QStringLiteral("Private line"));
        const QString folder = speechFolderPath();
        struct stat info {};
        // lstat reads the path itself rather than following a link. The folder must be 0700, and
        // the speech file must have no group or other bits.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        const QStringList files = QDir(folder).entryList({QStringLiteral("crew_chief_audio_*.mp3")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(::lstat(QFile::encodeName(folder + QLatin1Char('/') + files[0]).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0077, 0u);
    }

    void sharedFolderIsTightenedAndALinkRefused()
    {
        const QString folder = speechFolderPath();
        QVERIFY(QDir().mkpath(folder));
        // Starts from a folder that others can read and enter (0705), which
        // ensurePrivateSpeechFolder must narrow to 0700.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
        ensurePrivateSpeechFolder();
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);

        QVERIFY(QDir(folder).removeRecursively());
        // Once the folder is replaced by a link to the fixture's folder, the call throws instead
        // of using the link.
        QVERIFY(QFile::link(f->dir.path(), folder));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ensurePrivateSpeechFolder());
    }

    void defaultFolderIsPerUser()
    {
        // An empty path restores the default, a per-user folder named with the numeric uid under
        // the system temp folder.
        setSpeechFolderPath({});
        QVERIFY(speechFolderPath().startsWith(QDir::tempPath() + QStringLiteral("/gridhawk-%1/").arg(::getuid())));
    }
};

QTEST_MAIN(TestCrewChiefSpeech)
#include "tst_crew_chief_speech.moc"
