// Every kind of request the program makes, against a service that takes the request and never
// answers, under a short transfer timeout: each ends with what the user or the log is told, and
// the program goes on. The CTest entry runs this with freed memory poisoned, so a reply deleted
// while Qt is still inside it crashes here rather than some runs later in a driver's hands.

#include "app/account/welcome_mail.h"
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
#include <QtTest>

#include <functional>

using namespace gridhawk;
using namespace gridhawk::testing;
using namespace std::chrono_literals;

namespace {

const QString kSpeech = QStringLiteral("/v1/audio/speech");
const QString kTranscription = QStringLiteral("/v1/audio/transcriptions");
const QString kChat = QStringLiteral("/v1/chat/completions");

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

// What the driver hears or the log says after one request of a kind to the hanging AI service.
QString speechWithHungService()
{
    CrewChiefFixture f;
    f.server.setUnanswered(kSpeech);
    auto* state = new CrewChiefPageState();
    QSignalSpy finished(state, &CrewChiefPageState::speechFinished);
    state->say(QStringLiteral("Box this lap"));
    if (!waitFor([&] { return finished.count() == 1; }))
        return QStringLiteral("the line never ended");
    settle();
    if (f.requestCount(kSpeech) != 1 || state->isSpeaking)
        return QStringLiteral("not one request, or still speaking");
    return firstWithPrefix(f.logLines(), QStringLiteral("🚨 Error during TTS playback: "));
}

QString voiceCommandWithHungService(const QString& hungPath, const QString& prefix)
{
    CrewChiefFixture f;
    f.server.setUnanswered(hungPath);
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
    if (hungPath == kChat) {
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
    SilentServer m_silent;
    QNetworkAccessManager m_network;

    QString povLookup()
    {
        ManualClock clock;
        MemorySettingsStore settings;
        setAppClock(&clock);
        setSettingsStore(&settings);
        ConsoleCapture console;
        std::optional<QString> id;
        {
            PovVideoLookup lookup(PovVideoServiceConfig{m_silent.baseUrl(), QStringLiteral("video-key"), {}});
            id = runTask(lookup.fetchPOVVideoId(QStringLiteral("Spa")), 15000);
        }
        settle();
        setSettingsStore(nullptr);
        setAppClock(nullptr);
        if (id)
            return QStringLiteral("a video id from a silent service");
        return firstWithPrefix(console.lines(), QStringLiteral("❌ YouTube API error: "));
    }
    QString location() { return runTask(TelemetryPageState::fetchUserLocation(m_silent.baseUrl()), 15000); }
    QString welcomeMail()
    {
        ConsoleCapture console;
        runTask(sendWelcomeEmail(m_network, QUrl(m_silent.baseUrl() + QStringLiteral("/wp-json/gridhawk/v1/welcome_email")),
                                 QStringLiteral("new@example.com")),
                15000);
        return firstWithPrefix(console.lines(), QStringLiteral("❌ Error sending welcome email: "));
    }
    QString gifs()
    {
        GifService service(QUrl(m_silent.baseUrl()), QStringLiteral("gif-key"), &m_network);
        try {
            runTask(service.list(GifService::Kind::Gifs, QStringLiteral("pit stop")), 15000);
        } catch (const GifServiceError& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("a GIF list from a silent service");
    }
    QString sharedServer()
    {
        FakeCredentialStore credentials;
        cloud::parse::ParseCloudOptions options;
        options.serverUrl = QUrl(m_silent.baseUrl() + QStringLiteral("/parse"));
        options.appId = QStringLiteral("gridhawk");
        options.credentials = &credentials;
        cloud::parse::ParseCloudBackend backend(options);
        try {
            runTask(backend.documents()->get(QStringLiteral("app_settings/windows")), 15000);
        } catch (const cloud::CloudError& error) {
            return error.text();
        }
        return QStringLiteral("a document from a silent server");
    }

    QString run(const QString& kind)
    {
        const QMap<QString, std::function<QString()>> kinds = {
            {QStringLiteral("speech"), [] { return speechWithHungService(); }},
            {QStringLiteral("transcription"),
             [] { return voiceCommandWithHungService(kTranscription, QStringLiteral("⚠️ Error during transcription: ")); }},
            {QStringLiteral("chat"), [] { return voiceCommandWithHungService(kChat, QStringLiteral("🚨 GPT error: ")); }},
            {QStringLiteral("point of view"), [this] { return povLookup(); }},
            {QStringLiteral("location"), [this] { return location(); }},
            {QStringLiteral("welcome mail"), [this] { return welcomeMail(); }},
            {QStringLiteral("gif"), [this] { return gifs(); }},
            {QStringLiteral("shared server"), [this] { return sharedServer(); }},
        };
        return kinds.value(kind)();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_silent.start());
        setTransferTimeoutCeiling(300ms);
    }
    void cleanupTestCase() { setTransferTimeoutCeiling(0ms); }

    void endsWithWhatTheUserIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("toSilentServer");
        QTest::newRow("speech") << "speech" << "🚨 Error during TTS playback: Operation canceled" << false;
        QTest::newRow("transcription") << "transcription" << "⚠️ Error during transcription: Operation canceled" << false;
        QTest::newRow("chat") << "chat" << "🚨 GPT error: Operation canceled" << false;
        QTest::newRow("point of view") << "point of view" << "❌ YouTube API error: Operation canceled" << true;
        QTest::newRow("location") << "location" << "Location fetch failed" << true;
        QTest::newRow("welcome mail") << "welcome mail" << "❌ Error sending welcome email: Operation canceled" << true;
        QTest::newRow("gif") << "gif" << "The GIF service cannot be reached." << true;
        QTest::newRow("shared server") << "shared server"
                                       << "unavailable: the cloud server cannot be reached (Operation canceled)" << true;
    }
    // Twice each: the first failure leaves the component able to make the next request.
    void endsWithWhatTheUserIsTold()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        QFETCH(bool, toSilentServer);
        const int before = m_silent.connectionsTaken();
        QCOMPARE(run(kind), told);
        QCOMPARE(run(kind), told);
        if (toSilentServer)
            QCOMPARE(m_silent.connectionsTaken() - before, 2);
    }
};

QTEST_MAIN(TestHungServices)
#include "tst_hung_services.moc"
