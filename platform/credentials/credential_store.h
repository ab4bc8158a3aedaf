#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace gridhawk {

// The credential store cannot be reached or refused the operation. Callers treat it as "no
// remembered password"; nothing is ever kept in the clear instead.
class GRIDHAWK_PLATFORM_EXPORT CredentialError : public std::runtime_error {
public:
    explicit CredentialError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Secrets of the current user kept by the operating system's credential store, one entry per key.
class GRIDHAWK_PLATFORM_EXPORT CredentialStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The stored secret, or nullopt when the entry does not exist. Throws CredentialError.
    virtual QCoro::Task<std::optional<QString>> readSecret(const QString& key) = 0;
    // Creates or replaces the entry. Throws CredentialError.
    virtual QCoro::Task<> writeSecret(const QString& key, const QString& secret) = 0;
    // Removes the entry; a missing entry is not an error. Throws CredentialError.
    virtual QCoro::Task<> removeSecret(const QString& key) = 0;
};

// The store on qtkeychain (Secret Service on Linux, the credential manager on Windows). Its
// plaintext fallback stays switched off: without a keyring every call fails.
class GRIDHAWK_PLATFORM_EXPORT KeychainCredentialStore : public CredentialStore {
    Q_OBJECT
public:
    explicit KeychainCredentialStore(const QString& serviceName = defaultServiceName(), QObject* parent = nullptr);

    // The service (target) name under which the app's entries are kept.
    static QString defaultServiceName();

    QCoro::Task<std::optional<QString>> readSecret(const QString& key) override;
    QCoro::Task<> writeSecret(const QString& key, const QString& secret) override;
    QCoro::Task<> removeSecret(const QString& key) override;

private:
    QString m_service;
};

// The program's credential store; tests put a fake in place (nullptr restores the real one).
GRIDHAWK_PLATFORM_EXPORT CredentialStore& credentialStore();
GRIDHAWK_PLATFORM_EXPORT void setCredentialStore(CredentialStore* store);

}  // namespace gridhawk
