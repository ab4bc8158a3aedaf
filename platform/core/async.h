#pragma once

#include "platform/core/console.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <type_traits>

namespace gridhawk {

// Reports an exception that escaped a task started without awaiting.
GRIDHAWK_PLATFORM_EXPORT void reportDetachedFailure(const QString& what, const std::exception_ptr& error);

// Thrown into a coroutine that awaited work for an object destroyed in the meantime (a page that
// closed while its back-end call was on its way). It unwinds the coroutine without touching the
// object. It is no std::exception on purpose: the handlers that show an error on the object let
// it pass.
struct OwnerGone {};

// Awaits `task` for `owner`. The task itself always runs to its end; the awaiting coroutine goes on
// only while `owner` still exists. Once `owner` is gone, OwnerGone is thrown instead of the result
// (or of the task's own error, which nobody is left to show).
template <typename T>
QCoro::Task<T> whileAlive(const QObject* owner, QCoro::Task<T> task)
{
    const QPointer<const QObject> guard(owner);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (guard)
                co_return;
        } else {
            T result = co_await std::move(task);
            if (guard)
                co_return result;
        }
    } catch (...) {
        if (guard)
            throw;
    }
    throw OwnerGone{};
}

// "Start without awaiting": runs the task to completion on the event loop; an exception it throws
// is reported with `what`, never dropped silently. A task whose object went away ends quietly.
template <typename T>
void startDetached(QCoro::Task<T>&& task, const QString& what = {})
{
    [](QCoro::Task<T> t, QString label) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const OwnerGone&) {
        } catch (...) {
            reportDetachedFailure(label, std::current_exception());
        }
    }(std::move(task), what);
}

}  // namespace gridhawk
