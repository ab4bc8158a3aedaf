/*
 * Routes console output into a file-level list through setConsoleSink while a capture lives; the
 * list is shared, so overlapping captures see the same lines, and destroying any of them clears
 * the sink.
 */
#include "tests/support/console_capture.h"

#include "platform/core/console.h"

namespace gridhawk::testing {

namespace {
QStringList g_lines;
void capture(const QString& line)
{
    g_lines << line;
}
}  // namespace

ConsoleCapture::ConsoleCapture()
{
    g_lines.clear();
    setConsoleSink(&capture);
}

ConsoleCapture::~ConsoleCapture()
{
    setConsoleSink(nullptr);
}

QStringList ConsoleCapture::lines() const
{
    return g_lines;
}

bool ConsoleCapture::contains(const QString& fragment) const
{
    for (const QString& line : g_lines) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

void ConsoleCapture::clear()
{
    g_lines.clear();
}

}  // namespace gridhawk::testing
