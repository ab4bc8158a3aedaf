#pragma once

#include "platform/credentials/credential_store.h"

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

    QCoro::Task<std::optional<QString>> readSecret(const QString& key) override
    {
        check();
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }
    QCoro::Task<> writeSecret(const QString& key, const QString& secret) override
    {
        check();
        entries.insert(key, secret);
        co_return;
    }
    QCoro::Task<> removeSecret(const QString& key) override
    {
        check();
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
