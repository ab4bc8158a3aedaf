/*
 * Logs page-supplied lines through GridhawkLogger within two bounds: a LogBudget on the clock
 * admits a line only while this second's allowance lasts, and write() cuts the value to
 * maxCharacters counted characters. The budget's callback logs the drop note, prefix first.
 */
#include "app/shell/web_console_log.h"

#include "app/shell/gridhawk_logger.h"
#include "app/shell/log_budget.h"
#include "platform/core/text_length.h"

namespace gridhawk {

WebConsoleLog::WebConsoleLog(Clock& clock, const QString& dropNotePrefix, QObject* parent, int linesPerSecond)
    : QObject(parent),
      m_budget(new LogBudget(
          clock, linesPerSecond,
          [dropNotePrefix](qint64 dropped, int perSecond) {
              GridhawkLogger::log(dropNotePrefix + QStringLiteral("%1 more lines dropped (over %2 a second)").arg(dropped).arg(perSecond));
          },
          this))
{
}

void WebConsoleLog::write(const QString& head, const QString& value)
{
    if (!m_budget->take())
        return;
    // The UTF-16 size bounds the count: most values are short and need no counting.
    const qsizetype characters = value.size() > maxCharacters ? characterCount(value) : value.size();
    if (characters <= maxCharacters) {
        GridhawkLogger::log(head + value);
        return;
    }
    // A 620-character value logs its first 500 characters, then "… (120 more characters)".
    GridhawkLogger::log(head + leftCharacters(value, maxCharacters) +
                        QStringLiteral("… (%1 more characters)").arg(characters - maxCharacters));
}

}  // namespace gridhawk
