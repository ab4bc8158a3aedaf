#include "app/shell/gridhawk_logger.h"

#include "app/globals.h"
#include "platform/core/clock.h"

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

void GridhawkLogger::log(const QString& message)
{
    // Opened per line: no handle outlives the call, so clearLog and outside tools always see the
    // file as it is.
    QFile file(fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QByteArray line = formatLine(appClock().nowMicros(), message).toUtf8();
    line.append('\n');
    file.write(line);
}

}  // namespace gridhawk
