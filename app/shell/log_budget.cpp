/*
 * Counts entries against a per-second limit with a single-shot timer started by the first take of
 * each window; when it fires, the counters reset and any drops are reported once.
 */
#include "app/shell/log_budget.h"

#include "platform/core/clock.h"

namespace gridhawk {

LogBudget::LogBudget(Clock& clock, int perSecond, DroppedReport reportDropped, QObject* parent)
    : QObject(parent), m_perSecond(perSecond), m_reportDropped(std::move(reportDropped))
{
    m_secondEnd = clock.createTimer(this);
    m_secondEnd->setSingleShot(true);
    connect(m_secondEnd, &Timer::timeout, this, &LogBudget::endSecond);
}

bool LogBudget::take()
{
    // Starting only when idle keeps a window's end fixed at one second after its first entry.
    if (!m_secondEnd->isActive())
        m_secondEnd->start(1000);
    if (m_takenThisSecond >= m_perSecond) {
        ++m_dropped;
        return false;
    }
    ++m_takenThisSecond;
    return true;
}

void LogBudget::endSecond()
{
    const qint64 dropped = m_dropped;
    m_takenThisSecond = 0;
    m_dropped = 0;
    if (dropped > 0 && m_reportDropped)
        m_reportDropped(dropped, m_perSecond);
}

}  // namespace gridhawk
