#pragma once

#include "platform/core/console.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

namespace gridhawk {

// Reports an exception that escaped a task started without awaiting.
GRIDHAWK_PLATFORM_EXPORT void reportDetachedFailure(const QString& what, const std::exception_ptr& error);

// "Start without awaiting": runs the task to completion on the event loop; an exception it throws
// is reported with `what`, never dropped silently.
template <typename T>
void startDetached(QCoro::Task<T>&& task, const QString& what = {})
{
    [](QCoro::Task<T> t, QString label) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            reportDetachedFailure(label, std::current_exception());
        }
    }(std::move(task), what);
}

}  // namespace gridhawk
