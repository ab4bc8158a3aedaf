#pragma once

#include "platform/core/export.h"

#include <QObject>

#include <functional>

namespace gridhawk {

class Clock;
class Timer;

// At most `perSecond` entries of one kind in the log each second: a source that writes thousands
// a second (a web page, a flood of datagrams) must not push the program's own lines out of the
// bounded log. A second starts with the first entry after the previous second ended, and the
// entries within it do not move its end; an entry past the count is dropped, and when the second
// ends `reportDropped` is called once with how many were (not at all when none were).
class GRIDHAWK_APP_EXPORT LogBudget : public QObject {
    Q_OBJECT
public:
    using DroppedReport = std::function<void(qint64 dropped, int perSecond)>;

    LogBudget(Clock& clock, int perSecond, DroppedReport reportDropped, QObject* parent = nullptr);

    // True when the entry may be written now; false when it is to be dropped (and is counted).
    bool take();

private:
    void endSecond();

    Timer* m_secondEnd = nullptr;  // runs while a second's count is open
    int m_perSecond;
    DroppedReport m_reportDropped;
    int m_takenThisSecond = 0;
    qint64 m_dropped = 0;
};

}  // namespace gridhawk
