/*
 * Sends printed lines, each escaped by oneLogLine, either to a test's sink one call per line, or
 * to standard output.
 */
#include "platform/core/console.h"

#include "platform/core/log_line.h"

#include <cstdio>

namespace gridhawk {

namespace {
ConsoleSink g_sink = nullptr;
}

void printLine(const QString& text)
{
    printLines({text});
}

void printLines(const QStringList& lines)
{
    if (g_sink) {
        for (const QString& text : lines)
            g_sink(oneLogLine(text));
        return;
    }
    // All lines go out in one write and one flush, so a report's lines stay together.
    QByteArray utf8;
    for (const QString& text : lines) {
        utf8 += oneLogLine(text).toUtf8();
        utf8 += '\n';
    }
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fflush(stdout);
}

void setConsoleSink(ConsoleSink sink)
{
    g_sink = sink;
}

}  // namespace gridhawk
