#pragma once

// What the crew chief tools share: a working folder of their own for the log and the speech files,
// and an AI service, either the address given with --base-url or an in-process fixture server.

#include "app/crew_chief/speech_folder.h"
#include "platform/core/app_config.h"
#include "tests/support/ai_fixture_server.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace gridhawk::tools {

struct ToolSession {
    QTemporaryDir work;
    testing::AiFixtureServer fixture;
    AppConfig config;

    // False (with a message on standard error) when the fixture server cannot start.
    bool start(const QCommandLineParser& parser)
    {
        QDir::setCurrent(work.path());
        setSpeechFolderPath(work.filePath(QStringLiteral("speech")));
        if (parser.isSet(QStringLiteral("base-url"))) {
            config.set(QStringLiteral("ai.baseUrl"), parser.value(QStringLiteral("base-url")));
            return true;
        }
        if (fixture.listen() == 0) {
            std::fprintf(stderr, "cannot start the AI fixture\n");
            return false;
        }
        config.set(QStringLiteral("ai.baseUrl"), fixture.baseUrl());
        config.set(QStringLiteral("ai.apiKey"), fixture.apiKey());
        return true;
    }
};

}  // namespace gridhawk::tools
