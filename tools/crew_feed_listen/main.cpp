// Runs one switched-on, detached crew chief state against the crew feed, as start-up makes it:
//   gridhawk_crew_feed_listen [--port N] [--seconds S] [--driver NAME] [--base-url URL]
// Start the replay sender (or the telemetry script) towards the same port. The race calls the
// state chooses are printed as they happen ("🎙 ... update: ..."), speech goes to the AI service
// (an in-process fixture unless --base-url is given) and the player; at the end the calls are
// listed in order with their count per category.

#include "tools/common/tool_session.h"
#include "app/crew_chief/crew_chief_globals.h"
#include "app/crew_chief/crew_chief_page_state.h"
#include "app/crew_chief/crew_feed_wiring.h"
#include "app/crew_chief/crew_telemetry_listener.h"
#include "app/crew_chief/speech_folder.h"
#include "app/globals.h"
#include "platform/audio/windows_audio_channel.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/ai_fixture_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace gridhawk;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A detached, switched-on crew chief state listening to the crew feed."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Crew feed port."), QStringLiteral("port"), QStringLiteral("5006")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("How long to listen."), QStringLiteral("s"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("driver"), QStringLiteral("The driver's first name."), QStringLiteral("name"), QStringLiteral("Sam")});
    parser.addOption({QStringLiteral("base-url"), QStringLiteral("AI service address (default: an in-process fixture)."), QStringLiteral("url")});
    parser.process(app);

    // The log goes to the working folder: keep this run's in a folder of its own.
    tools::ToolSession session;
    if (!session.start(parser))
        return 1;
    session.config.set(QStringLiteral("feeds.crewPort"), parser.value(QStringLiteral("port")).toInt());
    setAppConfig(&session.config);

    audio::MultimediaAudioChannel channel;
    PlatformRegistry::instance().registerService(QString::fromLatin1(service::kWindowsAudio), &channel);

    Globals::instance().setCrewChiefEnabled(true);
    CrewChiefPageState* state = createDetachedCrewChiefState();
    state->driverName = parser.value(QStringLiteral("driver"));
    state->loadCrewChiefState();

    QStringList calls;
    QMap<QString, int> perLabel;
    QTimer::singleShot(0, &app, [&] {
        if (CrewTelemetryListener* listener = crewTelemetryListenerOf(*state)) {
            QObject::connect(listener, &CrewTelemetryListener::raceCallChosen, [&](const QString& label, const QString& text) {
                calls << label + QStringLiteral(": ") + text;
                ++perLabel[label];
            });
        }
    });
    QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, [&] { app.quit(); });
    app.exec();

    std::printf("--- %d race calls in order ---\n", int(calls.size()));
    for (const QString& call : calls)
        std::printf("%s\n", qPrintable(call));
    for (auto it = perLabel.cbegin(); it != perLabel.cend(); ++it)
        std::printf("%s: %d\n", qPrintable(it.key()), it.value());
    std::printf("speech requests: %d\n", int(session.fixture.requests().size()));
    std::fflush(stdout);
    return calls.isEmpty() ? 2 : 0;
}
