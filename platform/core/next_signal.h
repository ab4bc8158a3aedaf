#pragma once

// Awaiting a signal that may come again before the awaiting coroutine resumes. QCoro's own signal
// awaiter posts one queued resumption per emission, and every one after the first resumes an
// awaiter that is gone (a crash); this awaits the first emission only.

#include "platform/core/export.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>
#include <tuple>
#include <type_traits>

namespace gridhawk {

// Fires once, however often what it relays comes.
class GRIDHAWK_PLATFORM_EXPORT OnceRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired();
};

// The arguments of the next emission of `signal` by `sender`. Never resumes when `sender` is
// destroyed first, as QCoro's awaiter.
template <typename Sender, typename... Args>
QCoro::Task<std::tuple<std::decay_t<Args>...>> nextSignal(Sender* sender, void (Sender::*signal)(Args...))
{
    OnceRelay relay;
    std::optional<std::tuple<std::decay_t<Args>...>> values;
    QObject::connect(
        sender, signal, &relay,
        [&values, &relay](Args... args) {
            if (values)
                return;
            values.emplace(args...);
            Q_EMIT relay.fired();
        },
        Qt::DirectConnection);
    co_await qCoro(&relay, &OnceRelay::fired);
    co_return std::move(*values);
}

}  // namespace gridhawk
