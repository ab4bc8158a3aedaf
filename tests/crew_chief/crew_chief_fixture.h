/*
 * The constructor installs each fake into a process-wide hook: working directory, clock, settings,
 * config, speech folder, audio instance and platform registry. The destructor deletes any crew
 * chief states still alive and then resets every hook to empty or null. Because the hooks are
 * global, a second fixture built while one is alive would overwrite the first's hooks. Its
 * destructor would then clear them under the survivor. The remaining helpers read back what the
 * code under test did: log lines, requests seen by the AI server, and play calls on the audio
 * fake.
 */
#pragma once

#include "app/crew_chief/crew_chief_globals.h"
#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/speech_folder.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/fake_user_cloud.h"
#include "tests/support/ai_fixture_server.h"
#include "tests/support/fake_windows_audio_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/memory_settings_store.h"

#include <QtTest>

namespace gridhawk::testing {

// Everything a crew chief state talks to, local and under the test's control: a driven clock,
// settings in memory, the AI fixture server, a recording audio platform, a small cloud, and a
// working folder (for the log) with its own speech folder.
struct CrewChiefFixture {
    // Becomes the working directory for the fixture's life; previousDir remembers where to go back
    // to.
    QTemporaryDir dir;
    QString previousDir;
    ManualClock clock;
    MemorySettingsStore settings;
    AppConfig config;
    AiFixtureServer server;
    std::shared_ptr<FakeWindowsAudioPlatform> audio = std::make_shared<FakeWindowsAudioPlatform>();
    FakeUserAuth auth;
    FakeUserDocuments documents;
    // A fixed-format key of 164 characters ("sk-proj-" plus 156 letters). The same value goes to
    // the server and to the config, so requests made with the config's key are accepted.
    QString key = QStringLiteral("sk-proj-") + QString(156, QLatin1Char('Q'));

    CrewChiefFixture()
    {
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        setAppClock(&clock);
        setSettingsStore(&settings);
        server.setApiKey(key);
        // Listen before reading baseUrl on the next line, so the config points at the bound
        // server.
        server.listen();
        config.set(QStringLiteral("ai.baseUrl"), server.baseUrl());
        config.set(QStringLiteral("ai.apiKey"), key);
        setAppConfig(&config);
        setSpeechFolderPath(dir.filePath(QStringLiteral("speech")));
        WindowsAudioPlatform::setInstance(audio);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudAuth), &auth);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudDocuments), &documents);
        // No crew feed unless a test installs one: a state put in use while the crew chief is on
        // would otherwise bind the feed's real port.
        CrewChiefPageState::setCrewTelemetryListener({}, {});
        Globals::instance().setCrewChiefEnabled(true);
        // Every random draw returns 0, so any choice the state makes at random is the same on
        // every run.
        CrewChiefPageState::setRandomSource([](int) { return 0; });
    }
    ~CrewChiefFixture()
    {
        // States are deleted while the hooks they were created under are still installed.
        for (CrewChiefPageState* state : CrewChiefPageState::liveStates())
            delete state;
        setCrewChiefState(nullptr);
        CrewChiefPageState::setCrewTelemetryListener({}, {});
        CrewChiefPageState::setMicListing({});
        CrewChiefPageState::setRandomSource({});
        Globals::instance().setCrewChiefEnabled(false);
        // Drops the auth and documents services registered above, and any service a test added,
        // such as the backend's recorder.
        PlatformRegistry::instance().clear();
        WindowsAudioPlatform::setInstance(nullptr);
        setSpeechFolderPath({});
        setAppConfig(nullptr);
        setSettingsStore(nullptr);
        setAppClock(nullptr);
        QDir::setCurrent(previousDir);
    }

    void signIn(const QString& uid) { auth.user = cloud::CloudUser{uid, uid + QStringLiteral("@example.com"), {}}; }

    QStringList logLines() const
    {
        QFile file(GridhawkLogger::fileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            if (raw.isEmpty())
                continue;
            const QString line = QString::fromUtf8(raw);
            // Drops everything up to and including the first "] ". For example, "[12:00:01] Crew
            // chief on" becomes "Crew chief on".
            lines << line.mid(line.indexOf(QStringLiteral("] ")) + 2);  // without the time
        }
        return lines;
    }
    QString logText() const
    {
        QFile file(GridhawkLogger::fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // An exact whole-line match against the stripped lines, not a substring search.
    bool logged(const QString& line) const { return logLines().contains(line); }
    // Counts recorded server requests whose path matches; by default this is the number of speech
    // requests.
    int requestCount(const QString& path = QStringLiteral("/v1/audio/speech")) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
    // Counts the "play" entries among the calls the fake audio platform recorded.
    int playCount() const { return int(audio->calls.count(QStringLiteral("play"))); }
};

}  // namespace gridhawk::testing
