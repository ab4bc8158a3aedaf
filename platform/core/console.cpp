#include "platform/core/console.h"

#include "platform/core/log_line.h"

#include <cstdio>

namespace gridhawk {

namespace {
ConsoleSink g_sink = nullptr;
}

// Control characters are escaped: one call is one line, whatever the values in it.
void printLine(const QString& text)
{
    const QString line = oneLogLine(text);
    if (g_sink) {
        g_sink(line);
        return;
    }
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setConsoleSink(ConsoleSink sink)
{
    g_sink = sink;
}

}  // namespace gridhawk
