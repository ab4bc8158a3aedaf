#pragma once

#include "platform/core/export.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace gridhawk {

class Timer;

// A notice that clears itself a fixed time after it was last shown, on the app clock (so tests
// can step it). A member of the QObject `owner`, which also owns its timer.
class GRIDHAWK_APP_EXPORT ExpiringNotice {
public:
    // `changed` runs when a notice is shown and when it clears.
    ExpiringNotice(QObject* owner, int durationMs, std::function<void()> changed);
    ExpiringNotice(const ExpiringNotice&) = delete;
    ExpiringNotice& operator=(const ExpiringNotice&) = delete;

    // Shows `text` in place of the current notice, for the whole duration again.
    void show(const QString& text);
    QString text() const { return m_text; }

private:
    QObject* m_owner;
    int m_durationMs;
    std::function<void()> m_changed;
    QString m_text;
    QPointer<Timer> m_timer;
};

}  // namespace gridhawk
