#pragma once

#include "platform/core/export.h"
#include "platform/process/process_table.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

namespace gridhawk {

// Starts, watches and stops the outside telemetry script. The interpreter is started directly with
// its argument list (no shell), in its own process group, and is ended together with its children.
class GRIDHAWK_APP_EXPORT TelemetryScriptControl : public QObject {
    Q_OBJECT
public:
    TelemetryScriptControl(const QString& interpreter, const QString& script, QObject* parent = nullptr);
    ~TelemetryScriptControl() override;

    // True for a process that runs `interpreter` on the telemetry script of `workingDir`: the
    // script given as an absolute path, or by its relative name from that folder. Windows shows no
    // other process's command line; there the interpreter is the embedded one in the app's own
    // folder, so running that image is enough. Nothing else is ever ended by the clean-up.
    static bool isStaleScriptProcess(const process::ProcessInfo& info, const QString& interpreterCanonical,
                                     const QString& scriptName, const QString& workingDir,
                                     process::PathStyle style = process::nativePathStyle());

    // Ends stale script processes (with their children) and logs what was ended.
    void killExistingTelemetryProcesses();
    // Returns true when the script was started.
    bool startTelemetryScript();
    void stopTelemetryScript();

    bool isRunning() const { return m_process != nullptr; }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    QString interpreter() const { return m_interpreter; }
    QString script() const { return m_script; }

Q_SIGNALS:
    void runningChanged();

private:
    void logOutput(QProcess* proc);
    void logErrors(QProcess* proc);

    QString m_interpreter;
    QString m_script;
    QPointer<QProcess> m_process;
    QStringDecoder m_stdoutDecoder{QStringDecoder::Utf8};
    QStringDecoder m_stderrDecoder{QStringDecoder::Utf8};
};

}  // namespace gridhawk
