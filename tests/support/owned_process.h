#pragma once

#include "platform/process/process_table.h"

#include <QProcess>

#include <memory>

#include <signal.h>
#include <unistd.h>

namespace gridhawk::testing {

// A process a test starts for its own purposes (a stand-in script, a decoy), in a process group
// of its own. Its destructor ends the whole tree (every descendant, found while the tree is still
// whole, then anything left in the group), so nothing the test started outlives it, even when the
// test fails half-way; keep it in the fixture or on the stack.
class OwnedProcess {
public:
    OwnedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.setChildProcessModifier([] { ::setsid(); });
        m_process.start();
        m_process.waitForStarted();
        // Kept: once the process has ended (ended by the code under test, say), QProcess forgets
        // its id, but the children it left behind are still in its group.
        m_pid = m_process.processId();
    }
    ~OwnedProcess()
    {
        if (m_pid <= 0)
            return;
        if (m_process.state() != QProcess::NotRunning)
            process::killProcessTree(m_pid);
        ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    OwnedProcess(const OwnedProcess&) = delete;
    OwnedProcess& operator=(const OwnedProcess&) = delete;

    QProcess* operator->() { return &m_process; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    qint64 m_pid = 0;
};

}  // namespace gridhawk::testing
