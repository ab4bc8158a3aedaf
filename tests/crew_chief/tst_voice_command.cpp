// Voice commands end to end on one crew chief state: real ffmpeg recording from the lavfi sine
// source, the AI fixture server's transcription and chat routes, and the spoken answer.

#include "app/crew_chief/voice_command_request.h"
#include "platform/recording/audio_recorder.h"
#include "tests/crew_chief/crew_chief_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_audio_recorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// Stored as the microphone name; with the recorder's input format set to lavfi, ffmpeg generates a
// 440 Hz tone at 16 kHz instead of reading a device.
const QString kSine = QStringLiteral("sine=frequency=440:sample_rate=16000");

// Invalid or non-object JSON gives an empty object, so later lookups return undefined values and
// the comparisons fail.
QJsonObject bodyOf(const AiFixtureServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Only file names are returned; a folder that does not exist lists nothing, which the tests accept
// as "no recording left".
QStringList wavFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files);
}

}  // namespace

// Each test gets a new fixture, a real ffmpeg recorder registered as the recording service, the
// sine source as microphone, a new state in use, and user u1 signed in with a gear document.
class TestVoiceCommand : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CrewChiefFixture> f;
    std::unique_ptr<FfmpegAudioRecorder> recorder;
    CrewChiefPageState* state = nullptr;

    // Recordings are expected in this folder under the fixture's directory, and each test checks
    // it is empty afterwards.
    QString speechFolder() const { return f->dir.filePath(QStringLiteral("speech")); }
    void useRecorder(AudioRecorder* r)
    {
        // Tests that need a held or failing recorder register a FakeAudioRecorder over the ffmpeg
        // one through this.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kAudioRecording), r);
    }
    // Waits for the whole chain: recording, transcription, chat and speech.
    void runCommand() { awaitTask(state->startVoiceCommand()); }
    QList<AiFixtureServer::Request> chats() const { return f->server.requests(QStringLiteral("/v1/chat/completions")); }
    QList<AiFixtureServer::Request> transcriptions() const
    {
        return f->server.requests(QStringLiteral("/v1/audio/transcriptions"));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<CrewChiefFixture>();
        RecorderSettings settings;
        settings.program = QStringLiteral("ffmpeg");
        settings.inputFormat = QStringLiteral("lavfi");
        recorder = std::make_unique<FfmpegAudioRecorder>(settings);
        useRecorder(recorder.get());
        f->settings.setString(CrewChiefPageState::selectedMicKey(), kSine);
        state = new CrewChiefPageState();
        setCrewChiefState(state);
        f->signIn(QStringLiteral("u1"));
        // These two fields come back as simGear in the chat context, in this order.
        f->documents.documents.insert(QStringLiteral("users/u1"),
                                      {{QStringLiteral("wheelBase"), QStringLiteral("Simucube 2 Pro")},
                                       {QStringLiteral("pedals"), QStringLiteral("Heusinkveld Sprint")}});
    }
    void cleanup()
    {
        f.reset();
        recorder.reset();
    }

    void recordsTranscribesAsksAndSpeaks()
    {
        ConsoleCapture console;
        // Flag 0x8 must appear in the context as the zero-padded text "0x0008".
        state->sessionFlags = 0x8;
        state->driverName = QStringLiteral("Ada");
        f->server.setTranscript(QStringLiteral("How are my tires?"));
        f->server.setChatReply(QStringLiteral("Tires are cooked. Box now."));
        runCommand();

        // Transcription: a multipart form with the model and the recording as the "file" part.
        QCOMPARE(transcriptions().size(), 1);
        const AiFixtureServer::Request t = transcriptions().first();
        QCOMPARE(t.authorization, "Bearer " + f->key.toUtf8());
        QVERIFY(t.contentType.startsWith("multipart/form-data; boundary="));
        QCOMPARE(t.parts.size(), 2);
        QCOMPARE(t.parts[0].name, QStringLiteral("model"));
        QCOMPARE(t.parts[0].data, QByteArray("whisper-1"));
        QCOMPARE(t.parts[1].name, QStringLiteral("file"));
        QCOMPARE(t.parts[1].contentType, QByteArray("application/octet-stream"));
        // The uploaded file name is a lowercase version-4 UUID followed by .wav.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.wav$"))
                    .match(t.parts[1].fileName).hasMatch());
        QCOMPARE(t.parts[1].data.left(4), QByteArray("RIFF"));
        // 3 × 16000 × 2 = 96000 bytes: three seconds at 16000 samples per second and two bytes per
        // sample.
        QVERIFY(t.parts[1].data.size() >= 3 * 16000 * 2);  // three real seconds from the sine source

        // Chat: persona, then the context as one JSON string with its keys in order.
        QCOMPARE(chats().size(), 1);
        const AiFixtureServer::Request c = chats().first();
        QCOMPARE(c.contentType, QByteArray("application/json"));
        // Matching the raw prefix fixes the key order: model, temperature, max_tokens, then
        // messages.
        QVERIFY(c.body.startsWith(R"({"model":"gpt-4","temperature":0.9,"max_tokens":150,"messages":[)"));
        const QJsonArray messages = bodyOf(c).value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].toObject().value(QStringLiteral("role")).toString(), QStringLiteral("system"));
        QCOMPARE(messages[0].toObject().value(QStringLiteral("content")).toString(), corvinPersonaPrompt());
        QCOMPARE(messages[1].toObject().value(QStringLiteral("role")).toString(), QStringLiteral("user"));
        const QString context = messages[1].toObject().value(QStringLiteral("content")).toString();
        // With no race data on the state, the track is "Unknown" and the position -1.
        QVERIFY2(context.startsWith(QStringLiteral(R"({"driverName":"Ada","trackName":"Unknown","position":-1,)")),
                 qPrintable(context));
        QVERIFY(context.contains(QStringLiteral(R"("trackFlags":"0x0008")")));
        QVERIFY(context.contains(QStringLiteral(R"("fuelLevel":100.0,)")));
        QVERIFY(context.contains(QStringLiteral(R"("userPrompt":"How are my tires?","simGear":{"wheelBase":"Simucube 2 Pro","pedals":"Heusinkveld Sprint"})")));

        // The answer is kept, shown and spoken; the recording is gone.
        QCOMPARE(state->lastReply, QStringLiteral("Tires are cooked. Box now."));
        QTRY_COMPARE(f->playCount(), 1);
        QCOMPARE(f->requestCount(), 1);
        QVERIFY(!state->isListening);
        QVERIFY(!state->isVoiceCommandRunning());
        QCOMPARE(wavFilesIn(speechFolder()), QStringList());

        // The chain in the log and on the console; the key nowhere.
        const QStringList log = f->logLines();
        // The temporary path in the log is the speech folder plus the uploaded file name, so the
        // file recorded is the file sent.
        QCOMPARE(log.mid(0, 4), (QStringList{QStringLiteral("🎙️ Starting voice command..."),
                                             QStringLiteral("📍 FFmpeg path: ffmpeg"),
                                             QStringLiteral("📁 Temp file path: ") + speechFolder() + QLatin1Char('/') + t.parts[1].fileName,
                                             QStringLiteral("▶️ Recording from device: ") + kSine}));
        QCOMPARE(log.at(4), QStringLiteral("📦 FFmpeg exit code: 0"));
        QVERIFY(log.contains(QStringLiteral("✅ Recording completed: ") + speechFolder() + QLatin1Char('/') + t.parts[1].fileName));
        QVERIFY(console.contains(QStringLiteral("🛑 Recording stopped. Transcribing...")));
        QVERIFY(console.lines().contains(QStringLiteral("🧠 Transcribed: How are my tires?")));
        QVERIFY(console.lines().contains(QStringLiteral("🤖 Corvin: Tires are cooked. Box now.")));
        QVERIFY(console.contains(QStringLiteral("📊 GPT Token Usage — Prompt: ")));
        // The key must appear in neither the log text nor the joined console lines.
        QVERIFY(!f->logText().contains(f->key));
        QVERIFY(!console.lines().join(QLatin1Char('\n')).contains(f->key));
    }

    void theNextQuestionCarriesTheLastReply()
    {
        // The second chat carries three messages: the persona, the first reply as the assistant,
        // then the new question.
        f->server.setChatReply(QStringLiteral("First answer."));
        runCommand();
        f->server.setChatReply(QStringLiteral("Second answer."));
        runCommand();
        QCOMPARE(chats().size(), 2);
        const QJsonArray messages = bodyOf(chats().at(1)).value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[1].toObject().value(QStringLiteral("role")).toString(), QStringLiteral("assistant"));
        QCOMPARE(messages[1].toObject().value(QStringLiteral("content")).toString(), QStringLiteral("First answer."));
        QCOMPARE(messages[2].toObject().value(QStringLiteral("role")).toString(), QStringLiteral("user"));
        QCOMPARE(state->lastReply, QStringLiteral("Second answer."));
    }

    // The user changes while Corvin answers: the answer belongs to the one who asked. It is
    // neither kept for the next question nor said to whoever is signed in now.
    void anAnswerForTheUserWhoLeftIsDropped()
    {
        const QString secret = QStringLiteral("First user secret: your PIN is 4242.");
        // The 300 ms delay keeps the answer pending; signing in as u2 once the chat request is
        // seen changes the user while Corvin answers.
        f->server.setChatReply(secret);
        f->server.setDelayMs(300);
        auto command = state->startVoiceCommand();
        // The long timeouts cover the real ffmpeg recording of several seconds before the chat
        // request is made.
        QTRY_COMPARE_WITH_TIMEOUT(chats().size(), 1, 15000);
        f->auth.signInAs(QStringLiteral("u2"));
        QTRY_VERIFY_WITH_TIMEOUT(command.isReady(), 15000);
        QVERIFY(state->lastReply.isEmpty());
        QVERIFY(f->logText().contains(QStringLiteral("🔒 The signed-in user changed while Corvin answered; answer dropped.")));

        f->server.setDelayMs(0);
        f->server.setChatReply(QStringLiteral("Second answer."));
        runCommand();
        QCOMPARE(chats().size(), 2);
        const QJsonArray messages = bodyOf(chats().at(1)).value(QStringLiteral("messages")).toArray();
        QCOMPARE(messages.size(), 2);  // the persona and the question: no answer before it
        QCOMPARE(state->lastReply, QStringLiteral("Second answer."));
        // No speech request may carry the first user's digits.
        for (const auto& speech : f->server.requests(QStringLiteral("/v1/audio/speech")))
            QVERIFY(!speech.body.contains("4242"));
    }

    void noMicrophoneChosen_data()
    {
        // An absent key, an empty value and spaces only must all count as no microphone chosen.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("missing") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("spaces only") << QVariant(QStringLiteral("   "));
    }
    void noMicrophoneChosen()
    {
        QFETCH(QVariant, stored);
        if (stored.isValid())
            f->settings.setString(CrewChiefPageState::selectedMicKey(), stored.toString());
        else
            f->settings.remove(CrewChiefPageState::selectedMicKey());
        // The command stops before recording: no server request and no file left.
        runCommand();
        QVERIFY(f->logged(QStringLiteral("❌ No mic selected in preferences.")));
        QVERIFY(f->server.requests().isEmpty());
        QVERIFY(!state->isListening);
        QCOMPARE(wavFilesIn(speechFolder()), QStringList());
    }

    void failedRecordingSendsNothingAndLeavesNoFile()
    {
        // ffmpeg cannot open this lavfi source, so it fails; its stderr is logged, the success
        // exit line is absent and nothing is sent.
        f->settings.setString(CrewChiefPageState::selectedMicKey(), QStringLiteral("no_such_source_name"));
        runCommand();
        const QStringList log = f->logLines();
        QVERIFY(log.contains(QStringLiteral("❌ Recording failed.")));
        QVERIFY(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.startsWith(QStringLiteral("⚠️ FFmpeg stderr: ")); }));
        QVERIFY(!log.contains(QStringLiteral("📦 FFmpeg exit code: 0")));
        QVERIFY(f->server.requests().isEmpty());
        QVERIFY(!state->isListening);
        QCOMPARE(wavFilesIn(speechFolder()), QStringList());
    }

    void serviceReplies_data()
    {
        // Per row: the route to override, its status and body, how many chat requests follow (0
        // means the command stopped after transcription), the expected lastReply, and one console
        // line that must appear.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("chatRequests");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("consoleLine");
        QTest::newRow("transcript without text: quiet")
            << "/v1/audio/transcriptions" << 200 << QByteArray(R"({"language":"en"})") << 0 << "" << "🧠 Transcribed: ";
        QTest::newRow("transcript text null: quiet")
            << "/v1/audio/transcriptions" << 200 << QByteArray(R"({"text":null})") << 0 << "" << "🧠 Transcribed: ";
        QTest::newRow("transcription 500: no chat")
            << "/v1/audio/transcriptions" << 500 << QByteArray(R"({"error":{"message":"boom"}})") << 0 << ""
            << R"(❌ Transcription failed: {"error":{"message":"boom"}})";
        QTest::newRow("transcription not JSON")
            << "/v1/audio/transcriptions" << 200 << QByteArray("<html>") << 0 << ""
            << "⚠️ Error during transcription: the transcription reply is not a JSON object";
        // Chat failures still give the fallback reply, and that reply is spoken.
        QTest::newRow("chat 500: fallback reply")
            << "/v1/chat/completions" << 500 << QByteArray(R"({"error":{"message":"overloaded"}})") << 1
            << "I got nothing. Either you mumbled or the system is dumb." << R"(❌ GPT API Error: {"error":{"message":"overloaded"}})";
        QTest::newRow("chat without an answer: fallback reply")
            << "/v1/chat/completions" << 200 << QByteArray(R"({"choices":[]})") << 1
            << "I got nothing. Either you mumbled or the system is dumb."
            << "🚨 GPT error: the chat reply has no choices[0].message.content";
        // Curly quotes become straight ones and outer spaces are trimmed; a reply with no usage
        // reports zero tokens.
        QTest::newRow("curly quotes straightened")
            << "/v1/chat/completions" << 200
            << QByteArray(R"({"choices":[{"message":{"content":"  \u201cPush\u201d \u2018now\u2019, you\u2019re slow  "}}]})") << 1
            << R"("Push" 'now', you're slow)" << "📊 GPT Token Usage — Prompt: 0, Completion: 0, Total: 0";
    }
    void serviceReplies()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, chatRequests);
        QFETCH(QString, reply);
        QFETCH(QString, consoleLine);
        ConsoleCapture console;
        f->server.setRawAnswer(path, status, body);
        runCommand();
        QCOMPARE(chats().size(), chatRequests);
        QCOMPARE(state->lastReply, reply);
        QVERIFY2(console.lines().contains(consoleLine), qPrintable(console.lines().join(QLatin1Char('\n'))));
        // An empty reply must speak nothing; any other reply is sent for speech exactly as kept.
        if (reply.isEmpty()) {
            QCOMPARE(f->requestCount(), 0);  // nothing spoken
        } else {
            QTRY_COMPARE(f->playCount(), 1);
            QVERIFY(bodyOf(f->server.requests(QStringLiteral("/v1/audio/speech")).first())
                        .value(QStringLiteral("input")).toString() == reply);
        }
        QVERIFY(!state->isListening);
        QCOMPARE(wavFilesIn(speechFolder()), QStringList());
    }

    // The chat asks for a short answer; what comes longer is shown whole (in whole sentences)
    // and spoken only up to a sentence end within the spoken limit.
    void aLongAnswerIsShownWholeAndSpokenShort_data()
    {
        // The 3000-word answer is set as a plain reply; the 120-word one comes with finish_reason
        // "stop".
        QTest::addColumn<bool>("tokenLimitReached");
        QTest::addColumn<int>("shownSentences");
        QTest::newRow("3,000 words, stopped at the token limit") << true << 7;
        QTest::newRow("120 words within the limit") << false << 12;
    }
    void aLongAnswerIsShownWholeAndSpokenShort()
    {
        QFETCH(bool, tokenLimitReached);
        QFETCH(int, shownSentences);
        if (tokenLimitReached) {
            f->server.setChatReply(AiFixtureServer::longAnswer(3000));
        } else {
            const QJsonObject message{{QStringLiteral("content"), AiFixtureServer::longAnswer(120)}};
            const QJsonObject choice{{QStringLiteral("message"), message}, {QStringLiteral("finish_reason"), QStringLiteral("stop")}};
            f->server.setRawAnswer(QStringLiteral("/v1/chat/completions"), 200,
                                   QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson());
        }
        runCommand();
        QCOMPARE(chats().size(), 1);
        // The request asks for kChatAnswerTokenLimit tokens in both rows.
        QCOMPARE(bodyOf(chats().first()).value(QStringLiteral("max_tokens")).toInt(), kChatAnswerTokenLimit);

        // Every sentence of "Lap pushing … pushing." is 76 characters and a space.
        QCOMPARE(state->lastReply.count(QLatin1Char('.')), shownSentences);
        QVERIFY(state->lastReply.endsWith(QStringLiteral("pushing.")));
        QTRY_COMPARE(f->playCount(), 1);
        const QString spoken = bodyOf(f->server.requests(QStringLiteral("/v1/audio/speech")).first()).value(QStringLiteral("input")).toString();
        // Speech gets the first six sentences, 6 × 77 − 1 = 461 characters with no trailing space,
        // so kLongestSpokenAnswer is at least 461 and the cut lands on a sentence end.
        QCOMPARE(spoken, state->lastReply.left(6 * 77 - 1));
        QVERIFY(spoken.size() <= kLongestSpokenAnswer);
        // For the 12-sentence row the shown reply is 12 × 76 + 11 = 923 characters, so the line
        // reads "461 of 923".
        QVERIFY(f->logged(QStringLiteral("✂️ Answer cut to %1 of %2 characters for speech.").arg(spoken.size()).arg(state->lastReply.size())));
    }

    void theKeyNeverReachesLogOrConsole()
    {
        // A service that quotes the key it was sent back in its error body.
        ConsoleCapture console;
        // The server expects a different key, so the request fails, and its error body quotes the
        // key that was sent; the console must show "<redacted>" and never the key.
        f->server.setApiKey(QStringLiteral("sk-some-other-key"));
        f->server.setEchoKeyInErrors(true);
        runCommand();
        const QString printed = console.lines().join(QLatin1Char('\n'));
        QVERIFY2(printed.contains(QStringLiteral("❌ Transcription failed: ")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("<redacted>")));
        QVERIFY(!printed.contains(f->key));
        QVERIFY(!f->logText().contains(f->key));
    }

    void gearOfTheUser_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("readFailure");
        QTest::addColumn<QString>("simGear");
        QTest::addColumn<int>("reads");
        // Signed in, the gear document is read once; signed out, nothing is read and both fields
        // are "Unknown"; a failed read still asks, with "Unknown" gear.
        QTest::newRow("signed in") << true << "" << R"({"wheelBase":"Simucube 2 Pro","pedals":"Heusinkveld Sprint"})" << 1;
        QTest::newRow("signed out: nothing read") << false << "" << R"({"wheelBase":"Unknown","pedals":"Unknown"})" << 0;
        QTest::newRow("read fails: still asked") << true << "offline" << R"({"wheelBase":"Unknown","pedals":"Unknown"})" << 1;
    }
    void gearOfTheUser()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, readFailure);
        QFETCH(QString, simGear);
        QFETCH(int, reads);
        if (!signedIn)
            f->auth.user.reset();
        f->documents.failWith = readFailure;
        f->documents.reads.clear();
        // askCorvin is called directly, without recording; this test sets no chat reply of its
        // own.
        const QString reply = awaitTask(state->askCorvin(QStringLiteral("gear?")));
        QCOMPARE(reply, QStringLiteral("Tires are fine. Keep pushing."));
        QCOMPARE(f->documents.reads.size(), reads);
        const QString context = bodyOf(chats().first()).value(QStringLiteral("messages")).toArray().last().toObject()
                                    .value(QStringLiteral("content")).toString();
        QVERIFY2(context.contains(QStringLiteral("\"simGear\":") + simGear), qPrintable(context));
    }

    // driverName comes from the state that asks, but trackName comes from the state set in use.
    void raceValuesComeFromTheStateInUse()
    {
        auto* inUse = new CrewChiefPageState();
        inUse->trackName = QStringLiteral("Spa");
        inUse->driverName = QStringLiteral("Not me");
        setCrewChiefState(inUse);
        state->driverName = QStringLiteral("Ada");
        awaitTask(state->askCorvin(QStringLiteral("where am I?")));
        const QString context = bodyOf(chats().first()).value(QStringLiteral("messages")).toArray().last().toObject()
                                    .value(QStringLiteral("content")).toString();
        QVERIFY(context.startsWith(QStringLiteral(R"({"driverName":"Ada","trackName":"Spa",)")));
    }

    // One recording at a time: a start during the recording does nothing. Once the first
    // command has recorded and transcribes, a start records the next question; the first one's
    // end leaves that recording alone, and both are answered.
    void aSecondCommandStartsOnceTheFirstHasRecorded()
    {
        FakeAudioRecorder fake;
        // The fake holds recordings and the 200 ms server delay keeps the first transcription
        // pending.
        fake.holdRecordings = true;
        useRecorder(&fake);
        f->server.setDelayMs(200);
        auto first = state->startVoiceCommand();
        QVERIFY(state->isListening);
        // Awaited during the first recording, this start records nothing new.
        awaitTask(state->startVoiceCommand());  // during the recording
        QCOMPARE(fake.recordedPaths.size(), 1);
        fake.finishRecordings();
        // This single request is the first command's transcription.
        QTRY_COMPARE(f->server.requests().size(), 1);
        QVERIFY(!state->isListening);  // transcribing now
        QVERIFY(state->isVoiceCommandRunning());

        auto second = state->startVoiceCommand();  // during the transcription
        QVERIFY(state->isListening);
        QCOMPARE(fake.recordedPaths.size(), 2);
        // The first command ends with one chat, and its end leaves the second recording's
        // listening flag on.
        QTRY_VERIFY(first.isReady());
        QCOMPARE(chats().size(), 1);
        QVERIFY(state->isListening);
        QVERIFY(state->isVoiceCommandRunning());

        fake.finishRecordings();
        QTRY_VERIFY(second.isReady());
        QCOMPARE(transcriptions().size(), 2);
        QCOMPARE(chats().size(), 2);
        QVERIFY(!state->isListening);
        QVERIFY(!state->isVoiceCommandRunning());
    }

    // A page closed while its question is being recorded keeps its state until the answer is in.
    void aClosedPageStateFinishesItsCommand()
    {
        FakeAudioRecorder fake;
        fake.holdRecordings = true;
        useRecorder(&fake);
        // No telemetry listener is set, so no feed socket holds a reference to the page's state.
        CrewChiefPageState::setCrewTelemetryListener({}, {});  // no feed socket keeps it alive
        QPointer<CrewChiefPageState> page = CrewChiefGlobals::instance().newPageState();
        page->openPage();
        auto command = page->startVoiceCommand();
        page->closePage();
        // Once released and replaced in use, the page state would be deleted if idle; flushing
        // deferred deletions shows it survives while its command runs.
        CrewChiefGlobals::instance().releasePageState(page);
        setCrewChiefState(state);  // no longer in use: it would end now if it were idle
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(page);
        fake.finishRecordings();
        QTRY_VERIFY(command.isReady());
        QCOMPARE(chats().size(), 1);
        QTRY_COMPARE(f->playCount(), 1);
        // Advancing the fixture's clock by 60 s ends the spoken answer; only then is the state
        // deleted and the QPointer cleared.
        f->clock.advance(60000);  // the spoken answer ends
        QTRY_VERIFY(!page);  // idle now: it ends
    }

    void micListing()
    {
        FakeAudioRecorder fake;
        fake.devices = {QStringLiteral("Yeti"), QStringLiteral("Headset")};
        useRecorder(&fake);
        // The listing returns the recorder's devices in order; on failure it returns an empty list
        // and logs a warning with the reason.
        const QStringList listed = awaitTask(CrewChiefPageState::listAvailableMics());
        QCOMPARE(listed, fake.devices);
        fake.listFailure = QStringLiteral("ffmpeg could not start");
        const QStringList none = awaitTask(CrewChiefPageState::listAvailableMics());
        QCOMPARE(none, QStringList());
        QVERIFY(f->logged(QStringLiteral("⚠️ Mic listing failed: ffmpeg could not start")));
    }
};

QTEST_MAIN(TestVoiceCommand)
#include "tst_voice_command.moc"
