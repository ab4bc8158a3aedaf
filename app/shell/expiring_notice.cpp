/*
 * Keeps one notice text and a lazily made single-shot timer; each show restarts the timer, and its
 * timeout clears the text and reports the change.
 */
#include "app/shell/expiring_notice.h"

#include "app/globals.h"
#include "platform/core/clock.h"

namespace gridhawk {

ExpiringNotice::ExpiringNotice(QObject* owner, int durationMs, std::function<void()> changed)
    : m_owner(owner), m_durationMs(durationMs), m_changed(std::move(changed))
{
}

void ExpiringNotice::show(const QString& text)
{
    m_text = text;
    // Made only on the first show, so repeated shows never add a second timeout connection.
    if (!m_timer) {
        m_timer = appClock().createTimer(m_owner);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &Timer::timeout, m_owner, [this] {
            m_text.clear();
            m_changed();
        });
    }
    m_timer->start(m_durationMs);
    m_changed();
}

}  // namespace gridhawk
