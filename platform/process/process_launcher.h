#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace gridhawk {

struct ProcessLaunchResult {
    bool started = false;
    qint64 pid = 0;
    QString error;  // why the start failed; empty when it started
};

// Starts programs that outlive the app (the app's own executable for a restart). The program is
// started directly with its argument list, never through a shell.
class GRIDHAWK_PLATFORM_EXPORT ProcessLauncher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual ProcessLaunchResult startDetached(const QString& program, const QStringList& arguments,
                                              const QString& workingDirectory) = 0;
};

class GRIDHAWK_PLATFORM_EXPORT QtProcessLauncher : public ProcessLauncher {
    Q_OBJECT
public:
    using ProcessLauncher::ProcessLauncher;
    ProcessLaunchResult startDetached(const QString& program, const QStringList& arguments,
                                      const QString& workingDirectory) override;
};

// The launcher the app uses; tests put a fake in place (nullptr goes back to the real one).
GRIDHAWK_PLATFORM_EXPORT ProcessLauncher& processLauncher();
GRIDHAWK_PLATFORM_EXPORT void setProcessLauncher(ProcessLauncher* launcher);

}  // namespace gridhawk
