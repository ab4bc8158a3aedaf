/*
 * Sends report lines to the console and to the app's log file, or to the log file alone. It also
 * splits another program's text into prefixed lines for those reports.
 */
#include "app/telemetry/telemetry_log.h"

#include "app/shell/gridhawk_logger.h"
#include "platform/core/console.h"

namespace gridhawk::telemetry {

void logged(const QString& line)
{
    printLine(line);
    GridhawkLogger::log(line);
}

void logged(const QStringList& lines)
{
    printLines(lines);
    GridhawkLogger::log(lines);
}

void logOnly(const QString& line)
{
    GridhawkLogger::log(line);
}

QStringList prefixedLines(const QString& prefix, const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only a final empty piece is dropped: "a\nb\n" gives two lines, "" stays one empty line, and
    // "a\n\nb" keeps its blank middle line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line.prepend(prefix);
    }
    return lines;
}

}  // namespace gridhawk::telemetry
