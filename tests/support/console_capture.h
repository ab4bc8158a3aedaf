#pragma once

#include <QStringList>

namespace gridhawk::testing {

// Captures what the app prints to the console while it lives.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines() const;
    bool contains(const QString& fragment) const;
    void clear();
};

}  // namespace gridhawk::testing
