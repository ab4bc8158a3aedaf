/*
 * Answers detached starts synchronously, appending each request to starts even when the start is
 * made to fail.
 */
#pragma once

#include "platform/process/process_launcher.h"

#include <QList>

namespace gridhawk::testing {

// Records every start; `failWith` makes starts fail with that error text.
class FakeProcessLauncher : public ProcessLauncher {
    Q_OBJECT
public:
    using ProcessLauncher::ProcessLauncher;

    struct Start {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    QList<Start> starts;
    QString failWith;

    ProcessLaunchResult startDetached(const QString& program, const QStringList& arguments,
                                      const QString& workingDirectory) override
    {
        starts.append({program, arguments, workingDirectory});
        ProcessLaunchResult result;
        // Any non-empty failWith marks the start failed; a started result gets the fixed pid 4242,
        // a failed one 0, and error carries failWith, which is empty on success.
        result.started = failWith.isEmpty();
        result.pid = result.started ? 4242 : 0;
        result.error = failWith;
        return result;
    }
};

}  // namespace gridhawk::testing
