/*
 * Turns an exception that escaped a detached task into one console line, naming the task or
 * "Background task".
 */
#include "platform/core/async.h"

namespace gridhawk {

void reportDetachedFailure(const QString& what, const std::exception_ptr& error)
{
    QString detail = QStringLiteral("unknown error");
    // Rethrowing is the only way to read the exception; one that is no std::exception keeps
    // "unknown error".
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        detail = QString::fromUtf8(e.what());
    } catch (...) {
    }
    printLine(QStringLiteral("❌ %1 failed: %2").arg(what.isEmpty() ? QStringLiteral("Background task") : what, detail));
}

}  // namespace gridhawk
