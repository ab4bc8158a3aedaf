// Runs the video service fixture by hand: the search resource and the embeddable player on the
// loopback address.
//   gridhawk_video_fixture_server [--port N] [--delay MS] [--answer items|empty|forbidden|malformed] [--video-id ID]
// The key it accepts comes from GRIDHAWK_VIDEO_APIKEY (as the app reads it), else the fixture's own
// test key. Point the app at it with video.baseUrl and video.embedBaseUrl = the printed addresses.

#include "tests/support/video_fixture_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using gridhawk::testing::VideoFixtureServer;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local fixture of the video service (search and player)."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("delay"), QStringLiteral("Milliseconds before each search answer."), QStringLiteral("ms"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("answer"), QStringLiteral("items, empty, forbidden or malformed."), QStringLiteral("kind"), QStringLiteral("items")});
    parser.addOption({QStringLiteral("video-id"), QStringLiteral("The id every search finds."), QStringLiteral("id")});
    parser.process(app);

    VideoFixtureServer server;
    const QString key = qEnvironmentVariable("GRIDHAWK_VIDEO_APIKEY");
    if (!key.isEmpty())
        server.setApiKey(key);
    server.setDelayMs(parser.value(QStringLiteral("delay")).toInt());
    const QString answer = parser.value(QStringLiteral("answer"));
    if (answer == QLatin1String("empty"))
        server.setAnswer(VideoFixtureServer::Answer::EmptyList);
    else if (answer == QLatin1String("forbidden"))
        server.setAnswer(VideoFixtureServer::Answer::Forbidden);
    else if (answer == QLatin1String("malformed"))
        server.setAnswer(VideoFixtureServer::Answer::MalformedJson);
    if (parser.isSet(QStringLiteral("video-id")))
        server.setVideoId(parser.value(QStringLiteral("video-id")));
    if (server.listen(quint16(parser.value(QStringLiteral("port")).toUInt())) == 0) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    QObject::connect(&server, &VideoFixtureServer::searchReceived, [&server] {
        std::printf("search %d\n", server.searchCount());
        std::fflush(stdout);
    });
    std::printf("video fixture: video.baseUrl %s, video.embedBaseUrl %s (key from %s)\n", qPrintable(server.baseUrl()),
                qPrintable(server.embedBaseUrl()), key.isEmpty() ? "the fixture default" : "GRIDHAWK_VIDEO_APIKEY");
    std::fflush(stdout);
    return app.exec();
}
