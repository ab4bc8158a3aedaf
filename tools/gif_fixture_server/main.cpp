// Runs the GIF service fixture by hand on the loopback address.
//   gridhawk_gif_fixture_server [--port N]
// The key it accepts comes from GRIDHAWK_GIF_APIKEY (as the app reads it), else the fixture's own
// test key. Point the app at it with gif.baseUrl = the printed address.

#include "tests/support/gif_fixture_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local fixture of the GIF service."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("0")});
    parser.process(app);

    gridhawk::testing::GifFixtureServer server;
    const QString key = qEnvironmentVariable("GRIDHAWK_GIF_APIKEY");
    if (!key.isEmpty())
        server.setApiKey(key);
    if (!server.listen(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    std::printf("GIF fixture listening at %s (key from %s)\n", qPrintable(server.baseUrl().toString()),
                key.isEmpty() ? "the fixture default" : "GRIDHAWK_GIF_APIKEY");
    std::fflush(stdout);
    return app.exec();
}
