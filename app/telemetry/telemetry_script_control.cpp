/*
 * Runs the outside script as a child QProcess and keeps at most one running. startTelemetryScript
 * launches the interpreter on the script from the current folder, and stopTelemetryScript ends it
 * together with its children. killExistingTelemetryProcesses ends matching processes left over
 * from other runs. m_process is the shared state: it is set only once the start has succeeded, it
 * is cleared by stop or by the finished handler, and runningChanged fires on each change. Both
 * output streams pass through their own UTF-8 decoders into the telemetry log.
 */
#include "app/telemetry/telemetry_script_control.h"

#include "app/telemetry/telemetry_log.h"
#include "platform/core/console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace gridhawk {

TelemetryScriptControl::TelemetryScriptControl(const QString& interpreter, const QString& script, QObject* parent)
    : QObject(parent), m_interpreter(interpreter), m_script(script)
{
}

TelemetryScriptControl::~TelemetryScriptControl()
{
    // Stops only a live script; calling stop otherwise would print the "no active script" line.
    if (m_process)
        stopTelemetryScript();
}

bool TelemetryScriptControl::isStaleScriptProcess(const process::ProcessInfo& info,
                                                  const QString& interpreterCanonical, const QString& scriptName,
                                                  const QString& workingDir, process::PathStyle style)
{
    // A different executable never matches, whatever its arguments.
    if (!process::sameProgramImage(info.executable, interpreterCanonical, style))
        return false;
    // Arguments are not compared here, so any process of the interpreter image counts.
    if (style == process::PathStyle::Windows)
        return true;
    // With workingDir /opt/app and script tel/run.py this gives /opt/app/tel/run.py, so the
    // argument "./tel/run.py" from cwd /opt/app also matches after cleaning.
    const QString scriptAbsolute = QDir::cleanPath(QDir(workingDir).absoluteFilePath(scriptName));
    // When the working directory is unknown, relative arguments are skipped and only an absolute
    // script path can match.
    const QString cwd = info.workingDirectory.isEmpty() ? QString() : QDir::cleanPath(info.workingDirectory);
    // The first argument is the interpreter itself; options may come before the script.
    for (qsizetype i = 1; i < info.arguments.size(); ++i) {
        const QString& arg = info.arguments[i];
        if (QDir::isAbsolutePath(arg)) {
            if (QDir::cleanPath(arg) == scriptAbsolute)
                return true;
        } else if (!cwd.isEmpty() && QDir::cleanPath(QDir(cwd).absoluteFilePath(arg)) == scriptAbsolute) {
            return true;
        }
    }
    return false;
}

void TelemetryScriptControl::killExistingTelemetryProcesses()
{
    try {
        const QString interpreterCanonical = process::canonicalPath(m_interpreter);
        const QString workingDir = process::canonicalPath(QDir::currentPath());
        const qint64 ownPid = QCoreApplication::applicationPid();
        QStringList ended;
        QString errors;
        for (const process::ProcessInfo& info : process::listProcesses()) {
            // The app itself and the script it runs now are never ended; processId() is 0 when
            // none runs.
            if (info.pid == ownPid || info.pid == processId())
                continue;
            if (!isStaleScriptProcess(info, interpreterCanonical, m_script, workingDir))
                continue;
            // Each pid ended in the tree is logged with the matched command line, and errors from
            // all matches gather into one string.
            for (qint64 pid : process::killProcessTree(info.pid, &errors))
                ended << QStringLiteral("Ended process %1 (%2)").arg(pid).arg(info.arguments.join(QLatin1Char(' ')));
        }
        // Even an empty scan logs a line, so each clean-up leaves a trace.
        if (ended.isEmpty())
            ended << QStringLiteral("No stale telemetry script process was running.");
        telemetry::logged(QStringList{QStringLiteral("🔪 Killed existing Python processes:")} + ended);
        if (!errors.isEmpty())
            telemetry::logged(telemetry::prefixedLines(QStringLiteral("⚠️ Failed to kill Python processes: "), errors.trimmed()));
    } catch (const std::exception& e) {
        // An exception from listing or killing ends the scan, and matches not yet reached stay
        // running.
        telemetry::logged(QStringLiteral("⚠️ Failed to kill Python processes: ") + QString::fromUtf8(e.what()));
    }
}

bool TelemetryScriptControl::startTelemetryScript()
{
    // A second start while one runs does nothing and reports success.
    if (m_process)
        return true;
    // The check resolves the script in the same folder that is set as the process's working
    // directory below.
    const QString scriptPath = QDir::current().absoluteFilePath(m_script);
    if (!QFileInfo::exists(scriptPath)) {
        telemetry::logged(QStringLiteral("❌ Python script NOT FOUND at: ") + m_script);
        return false;
    }
    telemetry::logged(QStringLiteral("🧭 Launching Python script: ") + m_interpreter + QLatin1Char(' ') + m_script);

    auto* proc = new QProcess(this);
    proc->setProgram(m_interpreter);
    proc->setArguments({m_script});
    proc->setWorkingDirectory(QDir::currentPath());
#ifdef Q_OS_LINUX
    proc->setChildProcessModifier([] {
        // Own process group, so the script and its children end together; and end with the app
        // even when the app itself is killed.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
#endif
    // Resetting the decoders keeps a partial multi-byte sequence from an earlier run out of the
    // new output.
    m_stdoutDecoder.resetState();
    m_stderrDecoder.resetState();
    connect(proc, &QProcess::readyReadStandardOutput, this, [this, proc] { logOutput(proc); });
    connect(proc, &QProcess::readyReadStandardError, this, [this, proc] { logErrors(proc); });
    proc->start();
    // On failure the process is deleted at once and m_process stays null, so isRunning stays false
    // and runningChanged is not emitted.
    if (!proc->waitForStarted(5000)) {
        telemetry::logged(QStringLiteral("❌ Failed to start Python script: ") + proc->errorString());
        delete proc;
        return false;
    }
    m_process = proc;
    connect(proc, &QProcess::finished, this, [this, proc](int exitCode, QProcess::ExitStatus status) {
        // Output still buffered when the script ends is logged before the exit line.
        logOutput(proc);
        logErrors(proc);
        // Stop clears m_process and disconnects first, so a process it ended skips this clean-up
        // instead of logging and deleting twice.
        if (m_process == proc) {
            telemetry::logged(QStringLiteral("⚠️ Telemetry script ended (exit code %1%2)")
                                  .arg(exitCode)
                                  .arg(status == QProcess::CrashExit ? QStringLiteral(", crashed") : QString()));
            m_process = nullptr;
            proc->deleteLater();
            Q_EMIT runningChanged();
        }
    });
    telemetry::logged(QStringLiteral("✅ Python script started (PID: %1)").arg(proc->processId()));
    Q_EMIT runningChanged();
    return true;
}

void TelemetryScriptControl::stopTelemetryScript()
{
    if (!m_process) {
        printLine(QStringLiteral("⚠️ No active telemetry script to stop."));
        return;
    }
    QProcess* proc = m_process;
    // Cleared before killing, so isRunning is false from here on and the finished handler treats
    // this process as no longer current.
    m_process = nullptr;
    const qint64 pid = proc->processId();
    printLine(QStringLiteral("🛑 Killing Python telemetry script (PID: %1)...").arg(pid));
    QString error;
#ifdef Q_OS_UNIX
    // The whole group first (the script's children stay in it), then any child that left it.
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
#endif
    process::killProcessTree(pid, &error);
    // As a last resort, QProcess kills its own child and waits up to two seconds.
    if (proc->state() != QProcess::NotRunning) {
        proc->kill();
        proc->waitForFinished(2000);
    }
    if (!error.isEmpty())
        telemetry::logged(telemetry::prefixedLines(QStringLiteral("❌ Error stopping telemetry script: "), error.trimmed()));
    // After disconnecting, the output and finished handlers no longer reach this object; deletion
    // is deferred to the event loop.
    proc->disconnect(this);
    proc->deleteLater();
    Q_EMIT runningChanged();
}

void TelemetryScriptControl::logOutput(QProcess* proc)
{
    // Drains all that is buffered; the decoder carries a multi-byte sequence split across chunks
    // over to the next call.
    const QByteArray chunk = proc->readAllStandardOutput();
    if (!chunk.isEmpty())
        telemetry::logged(telemetry::prefixedLines(QStringLiteral("🐍 PYTHON OUTPUT: "), m_stdoutDecoder.decode(chunk)));
}

void TelemetryScriptControl::logErrors(QProcess* proc)
{
    const QByteArray chunk = proc->readAllStandardError();
    if (!chunk.isEmpty())
        telemetry::logged(telemetry::prefixedLines(QStringLiteral("❌ PYTHON ERROR: "), m_stderrDecoder.decode(chunk)));
}

}  // namespace gridhawk
