#include "app/shell/gridhawk_logger.h"

#include "app/globals.h"
#include "platform/core/app_config.h"
#include "platform/core/clock.h"
#include "platform/core/log_line.h"

#include <QDateTime>
#include <QFile>

namespace gridhawk {

QString GridhawkLogger::formatLine(qint64 epochMicros, const QString& message)
{
    const qint64 millis = epochMicros / 1000;
    const int micros = static_cast<int>(epochMicros % 1000);
    QString time = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        time += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return QLatin1Char('[') + time + QStringLiteral("] ") + message;
}

void GridhawkLogger::clearLog()
{
    QFile file(fileName());
    if (!file.exists())
        return;
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}

qint64 GridhawkLogger::maxBytes()
{
    const qint64 configured = appConfig().value(QStringLiteral("log.maxBytes")).toLongLong();
    return configured >= 1 ? configured : defaultMaxBytes;
}

namespace {

// Moves the full file aside and opens a fresh one. A failed move (the older file locked, say)
// reopens the same file: the line is still written, and the next line tries again.
bool rotate(QFile& file)
{
    file.close();
    QFile::remove(GridhawkLogger::olderFileName());
    QFile::rename(GridhawkLogger::fileName(), GridhawkLogger::olderFileName());
    return file.open(QIODevice::WriteOnly | QIODevice::Append);
}

}  // namespace

void GridhawkLogger::log(const QString& message)
{
    log(QStringList{message});
}

void GridhawkLogger::log(const QStringList& lines)
{
    // Opened per call: no handle outlives it, so clearLog and outside tools always see the file
    // as it is.
    QFile file(fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const qint64 now = appClock().nowMicros();
    QByteArray text;
    for (const QString& line : lines) {
        text += formatLine(now, oneLogLine(line)).toUtf8();
        text += '\n';
    }
    // A file that is empty takes the text whatever its length: a text longer than the limit must
    // not rotate on every call.
    const qint64 size = file.size();
    if (size > 0 && size + text.size() > maxBytes() && !rotate(file))
        return;
    file.write(text);
}

}  // namespace gridhawk
