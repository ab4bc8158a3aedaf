// Makes a crew chief state speak one line through the AI service and the real player.
//   gridhawk_crew_chief_say [--base-url URL] [--repeat N] [--volume V] [--voice ID] [--tone TONE] "line"
// Without --base-url it starts the AI fixture in-process (with its own key); with one, the key
// comes from GRIDHAWK_AI_APIKEY. Prints the crew chief's log lines and the time from speak() to
// the start of playback.

#include "tools/common/tool_session.h"
#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/speech_folder.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/audio/windows_audio_channel.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/ai_fixture_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace gridhawk;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Speak one crew chief line through the AI service and the player."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("base-url"), QStringLiteral("AI service address (default: an in-process fixture)."), QStringLiteral("url")});
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Speak the line this many times."), QStringLiteral("n"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("volume"), QStringLiteral("Volume on the app's 0..4 scale."), QStringLiteral("v"), QStringLiteral("1.0")});
    parser.addOption({QStringLiteral("voice"), QStringLiteral("Voice id."), QStringLiteral("id"), QStringLiteral("ballad")});
    parser.addOption({QStringLiteral("tone"), QStringLiteral("Tone."), QStringLiteral("tone"), QStringLiteral("formula 1")});
    parser.addPositionalArgument(QStringLiteral("line"), QStringLiteral("The line to speak."));
    parser.process(app);
    const QString line = parser.positionalArguments().value(0, QStringLiteral("Box this lap, box this lap."));
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());

    // The log goes to the working folder: keep this run's in a folder of its own.
    tools::ToolSession session;
    if (!session.start(parser))
        return 1;
    setAppConfig(&session.config);

    audio::MultimediaAudioChannel channel;
    PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowsAudio), &channel);
    QObject::connect(&channel, &audio::MultimediaAudioChannel::playbackFailed, [](const QString& error) {
        std::printf("player error: %s\n", qPrintable(error));
    });

    Globals::instance().setCrewChiefEnabled(true);
    CrewChiefPageState state;
    state.volume = parser.value(QStringLiteral("volume")).toDouble();
    state.voiceName = parser.value(QStringLiteral("voice"));
    state.toneName = parser.value(QStringLiteral("tone"));

    QList<qint64> startTimes;
    int spokenCount = 0;
    int round = 0;
    std::function<void()> next = [&] {
        if (round++ == repeat) {
            app.exit(spokenCount == repeat ? 0 : 2);
            return;
        }
        state.say(line);
    };
    QObject::connect(&state, &CrewChiefPageState::speechFinished, [&](bool spoken) {
        if (spoken) {
            ++spokenCount;
            startTimes << state.lastSpeakToPlaybackMs();
            std::printf("speak -> playback start: %lld ms\n", static_cast<long long>(state.lastSpeakToPlaybackMs()));
        }
        // The crew chief says nothing within a second of its last line.
        QTimer::singleShot(1100, &app, next);
    });
    QObject::connect(&state, &CrewChiefPageState::lineDropped, [&](const QString& why) {
        std::printf("line dropped: %s\n", qPrintable(why));
        app.exit(3);
    });
    QTimer::singleShot(0, &app, next);
    const int code = app.exec();

    QFile log(GridhawkLogger::fileName());
    if (log.open(QIODevice::ReadOnly))
        std::printf("--- crew chief log ---\n%s", log.readAll().constData());
    if (!startTimes.isEmpty()) {
        std::sort(startTimes.begin(), startTimes.end());
        std::printf("speak -> playback start over %d lines: min %lld ms, median %lld ms, max %lld ms\n",
                    int(startTimes.size()), static_cast<long long>(startTimes.first()),
                    static_cast<long long>(startTimes.at(startTimes.size() / 2)), static_cast<long long>(startTimes.last()));
    }
    std::fflush(stdout);
    return code;
}
