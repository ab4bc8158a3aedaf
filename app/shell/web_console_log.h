#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QString>

namespace gridhawk {

class Clock;
class LogBudget;

// Lines that a page in the embedded browser makes the program log (what it writes to its
// console, the addresses it goes to), logged within bounds: a page may write thousands of lines
// a second, or replace its address with a longer one in a loop, and the log's rotation would push
// the program's own lines out. A line's value keeps its first `maxCharacters` characters; past
// `maxLinesPerSecond` lines in one second the rest are dropped, and when that second ends one
// line says how many were.
class GRIDHAWK_APP_EXPORT WebConsoleLog : public QObject {
    Q_OBJECT
public:
    static constexpr int maxCharacters = 500;
    static constexpr int maxLinesPerSecond = 20;

    // `dropNotePrefix` begins the line that tells how many lines were dropped; `linesPerSecond`
    // is the bound of a log whose lines come many to one event (a load's progress steps).
    WebConsoleLog(Clock& clock, const QString& dropNotePrefix, QObject* parent = nullptr,
                  int linesPerSecond = maxLinesPerSecond);

    // Logs `head` (the program's own words) followed by `value` (what the page gave), the value
    // cut to maxCharacters.
    void write(const QString& head, const QString& value);

private:
    LogBudget* m_budget;
};

}  // namespace gridhawk
