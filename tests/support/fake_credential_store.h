/*
 * Keeps secrets in a QMap behind three coroutines that each check reachability first, then
 * optionally pause at a HeldCall gate named after the operation, and only then read, write or
 * remove the entry.
 */
#pragma once

#include "platform/credentials/credential_store.h"
#include "tests/support/held_call.h"

#include <QMap>

namespace gridhawk::testing {

// Credentials kept in memory. `unreachable` makes every call fail as a locked or missing
// keyring does.
class FakeCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    using CredentialStore::CredentialStore;
    bool unreachable = false;
    QMap<QString, QString> entries;
    HeldCall* held = nullptr;  // holds the operation it names ("readSecret", "writeSecret", "removeSecret")

    QCoro::Task<std::optional<QString>> readSecret(const QString& key) override
    {
        // The check runs before the hold, so an unreachable store fails without ever waiting on a
        // held operation.
        check();
        if (held)
            co_await held->pass(QStringLiteral("readSecret"));
        // A missing key yields nullopt rather than an empty string, so callers can tell an absent
        // entry from a stored empty one.
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }
    QCoro::Task<> writeSecret(const QString& key, const QString& secret) override
    {
        check();
        if (held)
            co_await held->pass(QStringLiteral("writeSecret"));
        entries.insert(key, secret);
        co_return;
    }
    QCoro::Task<> removeSecret(const QString& key) override
    {
        check();
        if (held)
            co_await held->pass(QStringLiteral("removeSecret"));
        entries.remove(key);
        co_return;
    }

private:
    void check() const
    {
        if (unreachable)
            throw CredentialError(QStringLiteral("The credential store is not available."));
    }
};

}  // namespace gridhawk::testing
