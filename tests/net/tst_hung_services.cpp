// Every kind of request the program makes, against a peer that takes the request and never
// answers, one that answers with a body without end, and one that sends a byte now and then, under
// short limits: each ends with what the user or the log is told, and the program goes on. The
// CTest entry runs this with freed memory poisoned, so a reply deleted while Qt is still inside it
// crashes here rather than some runs later in a driver's hands.

#include "app/account/welcome_mail.h"
#include "app/qml_registration.h"
#include "app/shell/dashboard/round_picture.h"
#include "app/shell/dashboard/gif_service.h"
#include "app/telemetry/pov_video_lookup.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/cloud/parse/parse_cloud_backend.h"
#include "platform/net/network_reply.h"
#include "tests/crew_chief/crew_chief_fixture.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/run_task.h"
#include "tests/support/silent_server.h"

#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <functional>

using namespace gridhawk;
using namespace gridhawk::testing;
using namespace std::chrono_literals;

namespace {

const QString kSpeech = QStringLiteral("/v1/audio/speech");
const QString kTranscription = QStringLiteral("/v1/audio/transcriptions");
const QString kChat = QStringLiteral("/v1/chat/completions");

// A huge answer is this much longer than the request's cap: read whole, it would be sent whole.
constexpr qint64 kBeyondCap = 64 * limits::MiB;
// What the peer may have handed over beyond what the client took when it stopped: its own queue,
// the sockets' buffers and what Qt's network thread read ahead (up to 18 MiB seen).
constexpr qint64 kInFlight = 32 * limits::MiB;

bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 15000);
}

QString firstWithPrefix(const QStringList& lines, const QString& prefix)
{
    for (const QString& line : lines) {
        if (line.startsWith(prefix))
            return line;
    }
    return QStringLiteral("(no line starting \"%1\" in: %2)").arg(prefix, lines.join(QLatin1String(" | ")));
}

// Runs what was posted for later, the replies' deletions included.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The peer plays the AI service.
void useAiPeer(CrewChiefFixture& f, const SilentServer& peer)
{
    f.config.set(QStringLiteral("ai.baseUrl"), peer.baseUrl());
}

// What the log says after the crew chief says two lines, one after the other, with the speech
// request going to `peer`: each line ends, and the crew chief is free for the next one.
QString speech(SilentServer& peer)
{
    CrewChiefFixture f;
    useAiPeer(f, peer);
    const int before = peer.requestsTo(kSpeech.toLatin1());
    auto* state = new CrewChiefPageState();
    QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
    const QStringList lines = {QStringLiteral("Box this lap"), QStringLiteral("Fuel for four laps")};
    for (const QString& line : lines) {
        const int ended = int(finished.count());
        state->say(line);
        if (!waitFor([&] { return finished.count() == ended + 1; }))
            return QStringLiteral("the line \"%1\" never ended").arg(line);
        settle();
        if (state->isSpeaking)
            return QStringLiteral("still speaking after \"%1\"").arg(line);
    }
    if (peer.requestsTo(kSpeech.toLatin1()) - before != 2)
        return QStringLiteral("not one request per line");
    return firstWithPrefix(f.logLines(), QStringLiteral("🚨 Error during TTS playback: "));
}

// What the console says after a voice command whose request to `failingPath` goes to `peer`; the
// steps before it and the fallback answer's speech are answered at once.
QString voiceCommand(SilentServer& peer, const QString& failingPath, const QString& prefix)
{
    CrewChiefFixture f;
    useAiPeer(f, peer);
    if (failingPath == kChat) {
        peer.answerPath(kTranscription.toLatin1(), SilentServer::okAnswer(R"({"text":"How are my tires looking?"})"));
        peer.answerPath(kSpeech.toLatin1(), SilentServer::okAnswer(AiFixtureServer::defaultSpeechAudio()));
    }
    FakeAudioRecorder recorder;
    PlatformRegistry::instance().registerService(QString::fromLatin1(service::kAudioRecording), &recorder);
    f.settings.setString(CrewChiefPageState::selectedMicKey(), QStringLiteral("Headset"));
    auto* state = new CrewChiefPageState();
    setCrewChiefState(state);
    ConsoleCapture console;
    QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
    runTask(state->startVoiceCommand(), 15000);
    if (state->isListening)
        return QStringLiteral("the command still runs");
    if (failingPath == kChat) {
        // The fallback answer is still spoken, after the failed question.
        if (!waitFor([&] { return f.playCount() == 1; }))
            return QStringLiteral("the fallback answer was not played");
        f.audio->endPlayback(PlaybackEnd::Finished);
        if (!waitFor([&] { return finished.count() == 1; }))
            return QStringLiteral("the fallback answer never ended");
    }
    settle();
    return firstWithPrefix(console.lines(), prefix);
}

}  // namespace

class TestHungServices : public QObject {
    Q_OBJECT
private:
    QNetworkAccessManager m_network;

    static QString povLookup(SilentServer& peer)
    {
        ManualClock clock;
        MemorySettingsStore settings;
        setAppClock(&clock);
        setSettingsStore(&settings);
        ConsoleCapture console;
        std::optional<QString> id;
        {
            PovVideoLookup lookup(PovVideoServiceConfig{peer.baseUrl(), QStringLiteral("video-key"), {}});
            id = runTask(lookup.fetchPOVVideoId(QStringLiteral("Spa")), 15000);
        }
        settle();
        setSettingsStore(nullptr);
        setAppClock(nullptr);
        if (id)
            return QStringLiteral("a video id from a broken service");
        return firstWithPrefix(console.lines(), QStringLiteral("❌ YouTube API error: "));
    }
    static QString location(SilentServer& peer)
    {
        return runTask(TelemetryPageState::fetchUserLocation(peer.baseUrl()), 15000);
    }
    QString welcomeMail(SilentServer& peer)
    {
        ConsoleCapture console;
        runTask(sendWelcomeEmail(m_network, QUrl(peer.baseUrl() + QStringLiteral("/wp-json/gridhawk/v1/welcome_email")),
                                 QStringLiteral("new@example.com")),
                15000);
        return firstWithPrefix(console.lines(), QStringLiteral("❌ Error sending welcome email: "));
    }
    QString gifs(SilentServer& peer)
    {
        GifService service(QUrl(peer.baseUrl()), QStringLiteral("gif-key"), &m_network);
        try {
            runTask(service.list(GifService::Kind::Gifs, QStringLiteral("pit stop")), 15000);
        } catch (const GifServiceError& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("a GIF list from a broken service");
    }
    static QString sharedServer(SilentServer& peer)
    {
        FakeCredentialStore credentials;
        cloud::parse::ParseCloudOptions options;
        options.serverUrl = QUrl(peer.baseUrl() + QStringLiteral("/parse"));
        options.appId = QStringLiteral("gridhawk");
        options.credentials = &credentials;
        cloud::parse::ParseCloudBackend backend(options);
        try {
            runTask(backend.documents()->get(QStringLiteral("app_settings/windows")), 15000);
        } catch (const cloud::CloudError& error) {
            return error.text();
        }
        return QStringLiteral("a document from a broken server");
    }

    // A round picture (an avatar) whose address is the peer's: the user sees its error look.
    static QString picture(SilentServer& peer)
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import Gridhawk 1.0\nRoundPicture { width: 64; height: 64 }", QUrl());
        std::unique_ptr<QObject> item(component.create());
        if (!item)
            return component.errorString();
        item->setProperty("source", QUrl(peer.baseUrl() + QStringLiteral("/storage/avatars/a.png")));
        if (!waitFor([&] { return item->property("status").toInt() != RoundPicture::Loading; }))
            return QStringLiteral("still loading");
        return item->property("status").toInt() == RoundPicture::Error ? QStringLiteral("error look")
                                                                        : QStringLiteral("not the error look");
    }

    QString run(const QString& kind, SilentServer& peer)
    {
        const QMap<QString, std::function<QString()>> kinds = {
            {QStringLiteral("speech"), [&] { return speech(peer); }},
            {QStringLiteral("transcription"),
             [&] { return voiceCommand(peer, kTranscription, QStringLiteral("⚠️ Error during transcription: ")); }},
            {QStringLiteral("chat"), [&] { return voiceCommand(peer, kChat, QStringLiteral("🚨 GPT error: ")); }},
            {QStringLiteral("point of view"), [&] { return povLookup(peer); }},
            {QStringLiteral("location"), [&] { return location(peer); }},
            {QStringLiteral("welcome mail"), [&] { return welcomeMail(peer); }},
            {QStringLiteral("gif"), [&] { return gifs(peer); }},
            {QStringLiteral("shared server"), [&] { return sharedServer(peer); }},
            {QStringLiteral("picture"), [&] { return picture(peer); }},
        };
        return kinds.value(kind)();
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerAllQmlTypes();
        setTransferTimeoutCeiling(300ms);
    }
    void cleanupTestCase()
    {
        setTransferTimeoutCeiling(0ms);
        setDeadlineCeiling(0ms);
    }

    void endsWithWhatTheUserIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("oneConnectionEach");
        // The peer that never answers ends each request at its idle limit, the trickling one (a
        // byte every 100 ms keeps the idle limit from ever coming) at its deadline, the huge answer
        // at the kind's cap.
        const auto rows = [](const char* kind, qint64 cap, const QString& silent, const QString& huge,
                             const QString& trickle, bool oneConnectionEach) {
            QTest::addRow("%s, silent", kind) << kind << "silent" << cap << silent << oneConnectionEach;
            QTest::addRow("%s, huge", kind) << kind << "huge" << cap << huge << oneConnectionEach;
            QTest::addRow("%s, trickle", kind) << kind << "trickle" << cap << trickle << oneConnectionEach;
        };
        const QString tts = QStringLiteral("🚨 Error during TTS playback: ");
        rows("speech", limits::kAiSpeech.bodyCap, tts + "Operation canceled", tts + "the answer is larger than 8 MiB",
             tts + "the answer took longer than 1 s", false);
        const QString transcription = QStringLiteral("⚠️ Error during transcription: ");
        rows("transcription", limits::kAiTranscription.bodyCap, transcription + "Operation canceled",
             transcription + "the answer is larger than 1 MiB", transcription + "the answer took longer than 1 s", false);
        const QString gpt = QStringLiteral("🚨 GPT error: ");
        rows("chat", limits::kAiChat.bodyCap, gpt + "Operation canceled", gpt + "the answer is larger than 2 MiB",
             gpt + "the answer took longer than 1 s", false);
        const QString video = QStringLiteral("❌ YouTube API error: ");
        rows("point of view", limits::kVideoSearch.bodyCap, video + "Operation canceled",
             video + "the answer is larger than 1 MiB", video + "the answer took longer than 1 s", true);
        rows("location", limits::kLocation.bodyCap, "Location fetch failed", "Location fetch failed",
             "Location fetch failed", true);
        const QString mail = QStringLiteral("❌ Error sending welcome email: ");
        rows("welcome mail", limits::kWelcomeMail.bodyCap, mail + "Operation canceled",
             mail + "the answer is larger than 64 KiB", mail + "the answer took longer than 1 s", true);
        rows("gif", limits::kGifSearch.bodyCap, "The GIF service cannot be reached.",
             "The GIF service's answer was cut off: the answer is larger than 8 MiB.",
             "The GIF service's answer was cut off: the answer took longer than 1 s.", true);
        rows("shared server", limits::kSharedServer.bodyCap,
             "unavailable: the cloud server cannot be reached (Operation canceled)",
             "unavailable: the cloud server's answer was cut off (the answer is larger than 16 MiB)",
             "unavailable: the cloud server's answer was cut off (the answer took longer than 1 s)", true);
        rows("picture", limits::kPicture.bodyCap, "error look", "error look", "error look", true);
    }
    // Twice each: the first failure leaves the component able to make the next request. A huge
    // answer is not read beyond the cap: the peer could hand over no more than the cap and what
    // the sockets hold, per request.
    void endsWithWhatTheUserIsTold()
    {
        QFETCH(QString, kind);
        QFETCH(QString, peer);
        QFETCH(qint64, cap);
        QFETCH(QString, told);
        QFETCH(bool, oneConnectionEach);
        SilentServer server;
        QVERIFY(server.start());
        // Only a huge answer is given the kind's own deadline: the cap is what must end it.
        setDeadlineCeiling(peer == QLatin1String("huge") ? 0ms : 1s);
        if (peer == QLatin1String("huge"))
            server.sendHugeBody(cap + kBeyondCap, false);
        else if (peer == QLatin1String("trickle"))
            server.trickle(100, 1000);
        QCOMPARE(run(kind, server), told);
        QCOMPARE(run(kind, server), told);
        if (oneConnectionEach)
            QCOMPARE(server.connectionsTaken(), 2);
        const qint64 requests = server.requestLines().size();
        QVERIFY2(server.bodyBytesSent() < requests * (cap + kInFlight),
                 qPrintable(QStringLiteral("%1 bytes sent for %2 requests").arg(server.bodyBytesSent()).arg(requests)));
    }
};

QTEST_MAIN(TestHungServices)
#include "tst_hung_services.moc"
