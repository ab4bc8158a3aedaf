#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QString>

namespace gridhawk {

class Clock;
class Timer;

// What a page in the embedded browser writes to its console, logged within bounds: a page may
// write thousands of lines a second, and the log's rotation would push the program's own lines
// out. A message keeps its first `maxCharacters` characters; past `maxLinesPerSecond` lines in one
// second the rest are dropped, and when that second ends one line says how many were.
class GRIDHAWK_APP_EXPORT WebConsoleLog : public QObject {
    Q_OBJECT
public:
    static constexpr int maxCharacters = 500;
    static constexpr int maxLinesPerSecond = 20;

    explicit WebConsoleLog(Clock& clock, QObject* parent = nullptr);

    void write(const QString& message);

private:
    void endSecond();

    Clock& m_clock;
    Timer* m_secondEnd = nullptr;  // runs while a second's count is open
    int m_linesThisSecond = 0;
    qint64 m_dropped = 0;
};

}  // namespace gridhawk
