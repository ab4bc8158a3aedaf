#include "app/shell/web_console_log.h"

#include "app/shell/gridhawk_logger.h"
#include "platform/core/clock.h"
#include "platform/core/text_length.h"

namespace gridhawk {

namespace {
const QString kPrefix = QStringLiteral("Console log from WebView: ");
}

WebConsoleLog::WebConsoleLog(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock)
{
    m_secondEnd = m_clock.createTimer(this);
    m_secondEnd->setSingleShot(true);
    connect(m_secondEnd, &Timer::timeout, this, &WebConsoleLog::endSecond);
}

void WebConsoleLog::write(const QString& message)
{
    if (!m_secondEnd->isActive())
        m_secondEnd->start(1000);
    if (m_linesThisSecond >= maxLinesPerSecond) {
        ++m_dropped;
        return;
    }
    ++m_linesThisSecond;
    // The UTF-16 size bounds the count: most messages are short and need no counting.
    const qsizetype characters = message.size() > maxCharacters ? characterCount(message) : message.size();
    if (characters <= maxCharacters) {
        GridhawkLogger::log(kPrefix + message);
        return;
    }
    GridhawkLogger::log(kPrefix + leftCharacters(message, maxCharacters) +
                        QStringLiteral("… (%1 more characters)").arg(characters - maxCharacters));
}

void WebConsoleLog::endSecond()
{
    if (m_dropped > 0)
        GridhawkLogger::log(kPrefix + QStringLiteral("%1 more lines dropped (over %2 a second)").arg(m_dropped).arg(maxLinesPerSecond));
    m_linesThisSecond = 0;
    m_dropped = 0;
}

}  // namespace gridhawk
