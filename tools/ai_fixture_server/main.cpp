// Runs the AI service fixture by hand: speech, transcription and chat on the loopback address.
//   gridhawk_ai_fixture_server [--port N] [--delay MS] [--status CODE] [--transcript TEXT] [--reply TEXT]
//                              [--reply-words N] [--never-answer PATH]...
// The bearer key it accepts comes from GRIDHAWK_AI_APIKEY (as the app reads it), else the
// fixture's own test key. Point the app at it with ai.baseUrl = the printed address.

#include "tests/support/ai_fixture_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local fixture of the AI service (speech, transcription, chat)."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("delay"), QStringLiteral("Milliseconds before each answer."), QStringLiteral("ms"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("status"), QStringLiteral("Answer every request with this status."), QStringLiteral("code"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("transcript"), QStringLiteral("Text of every transcription."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("reply"), QStringLiteral("Answer of every chat request."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("reply-words"),
                      QStringLiteral("Answer every chat request with this many words (a long answer); a request's max_tokens still cuts it."),
                      QStringLiteral("words")});
    parser.addOption({QStringLiteral("never-answer"),
                      QStringLiteral("Take requests to this path (such as /v1/chat/completions) and never answer them; may be given again."),
                      QStringLiteral("path")});
    parser.process(app);

    gridhawk::testing::AiFixtureServer server;
    const QString key = qEnvironmentVariable("GRIDHAWK_AI_APIKEY");
    if (!key.isEmpty())
        server.setApiKey(key);
    server.setDelayMs(parser.value(QStringLiteral("delay")).toInt());
    server.setForcedStatus(parser.value(QStringLiteral("status")).toInt());
    if (parser.isSet(QStringLiteral("transcript")))
        server.setTranscript(parser.value(QStringLiteral("transcript")));
    if (parser.isSet(QStringLiteral("reply")))
        server.setChatReply(parser.value(QStringLiteral("reply")));
    if (parser.isSet(QStringLiteral("reply-words")))
        server.setChatReply(gridhawk::testing::AiFixtureServer::longAnswer(parser.value(QStringLiteral("reply-words")).toInt()));
    for (const QString& path : parser.values(QStringLiteral("never-answer")))
        server.setUnanswered(path);
    if (server.listen(quint16(parser.value(QStringLiteral("port")).toUInt())) == 0) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 1;
    }
    QObject::connect(&server, &gridhawk::testing::AiFixtureServer::requestReceived, [&server](const QString& path) {
        std::printf("request %s\n", qPrintable(path));
        // What the program tells the chat (the race context, the previous answer) is the point of
        // a run by hand; speech and recordings are not worth printing.
        if (path == QLatin1String("/v1/chat/completions"))
            std::printf("  body %s\n", server.requests().constLast().body.constData());
        std::fflush(stdout);
    });
    std::printf("AI fixture listening at %s (key from %s)\n", qPrintable(server.baseUrl()),
                key.isEmpty() ? "the fixture default" : "GRIDHAWK_AI_APIKEY");
    std::fflush(stdout);
    return app.exec();
}
