// Local overhead of a voice command from the end of the recording to the start of the spoken
// reply: reading the recording, the transcription and chat requests and replies, building the
// race context, the speech request, saving the speech file and starting playback. The AI
// service is the in-process fixture answering at once, so what is measured is our own work and
// the loopback round trips. Target: well under 50 ms.

#include "app/crew_chief/crew_chief_globals.h"
#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/speech_folder.h"
#include "app/globals.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/ai_fixture_server.h"
#include "tests/support/fake_audio_recorder.h"
#include "tests/support/fake_user_cloud.h"
#include "tests/support/fake_windows_audio_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace gridhawk;

namespace {

// Starts the stopwatch when the recording has ended.
class TimedRecorder : public testing::FakeAudioRecorder {
public:
    QElapsedTimer sinceRecordingEnd;
    QCoro::Task<RecordingResult> record(const QString& device, int seconds, const QString& wavPath) override
    {
        auto inner = FakeAudioRecorder::record(device, seconds, wavPath);
        RecordingResult result = co_await std::move(inner);
        sinceRecordingEnd.start();
        co_return result;
    }
};

void BM_RecordingEndToSpokenReply(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    testing::ManualClock clock;
    testing::MemorySettingsStore settings;
    AppConfig config;
    testing::AiFixtureServer server;
    server.listen();
    config.set(QStringLiteral("ai.baseUrl"), server.baseUrl());
    config.set(QStringLiteral("ai.apiKey"), server.apiKey());
    setAppClock(&clock);
    setSettingsStore(&settings);
    setAppConfig(&config);
    setSpeechFolderPath(dir.filePath(QStringLiteral("speech")));
    auto audio = std::make_shared<testing::FakeWindowsAudioPlatform>();
    WindowsAudioPlatform::setInstance(audio);
    TimedRecorder recorder;
    testing::FakeUserAuth auth;
    testing::FakeUserDocuments documents;
    auth.user = cloud::CloudUser{QStringLiteral("u1"), QStringLiteral("u1@example.com"), {}};
    PlatformRegistry::instance().registerService(QString::fromLatin1(service::kAudioRecording), &recorder);
    PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudAuth), &auth);
    PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudDocuments), &documents);
    settings.setString(CrewChiefPageState::selectedMicKey(), QStringLiteral("Yeti"));
    Globals::instance().setCrewChiefEnabled(true);

    auto* crew = new CrewChiefPageState();
    setCrewChiefState(crew);
    for (auto _ : state) {
        const qsizetype plays = audio->calls.count(QStringLiteral("play"));
        auto command = crew->startVoiceCommand();
        while (audio->calls.count(QStringLiteral("play")) == plays)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(double(recorder.sinceRecordingEnd.nsecsElapsed()) / 1e9);
        // The spoken reply ends, and the next one comes more than a second later.
        audio->endPlayback(PlaybackEnd::Finished);
        clock.advance(60000);
        while (!command.isReady() || crew->isSpeaking)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    delete crew;
    setCrewChiefState(nullptr);
    PlatformRegistry::instance().clear();
    WindowsAudioPlatform::setInstance(nullptr);
    setSpeechFolderPath({});
    setAppConfig(nullptr);
    setSettingsStore(nullptr);
    setAppClock(nullptr);
}
BENCHMARK(BM_RecordingEndToSpokenReply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
