/*
 * Keeps the user's secrets in the operating system's keychain through qtkeychain jobs, one entry
 * per key under the store's service name. Each of read, write and remove builds a job owned by the
 * store and runs it through runJob, which waits for the job's finished signal and returns its
 * error code. A missing entry gives nullopt on read and counts as success on remove. Any other
 * error throws CredentialError carrying the job's own message. credentialStore() hands out a test
 * override when one is set, otherwise one store built on first use.
 */
#include "platform/credentials/credential_store.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

namespace gridhawk {

namespace {

// Set by setCredentialStore and not owned here, so a fake must outlive the time it is installed.
CredentialStore* g_storeOverride = nullptr;

// Runs a prepared job to its end. The job outlives its finished signal so its error can be read.
QCoro::Task<QKeychain::Error> runJob(QKeychain::Job* job)
{
    // Otherwise the job would delete itself after finished, and error() below would read a
    // destroyed object.
    job->setAutoDelete(false);
    // Without a keyring the job fails instead of keeping the secret in the clear.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // The job is only queued for deletion, so error() on the next line still reads a live object.
    job->deleteLater();
    co_return job->error();
}

// Callers depend on this never returning, so readSecret reaches textData() only on NoError.
[[noreturn]] void fail(const QString& what, QKeychain::Job* job)
{
    // The text becomes, for example, "Credential store read failed: " followed by the job's
    // errorString().
    throw CredentialError(QStringLiteral("%1: %2").arg(what, job->errorString()));
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(const QString& serviceName, QObject* parent)
    : CredentialStore(parent), m_service(serviceName)
{
}

QString KeychainCredentialStore::defaultServiceName()
{
    return QStringLiteral("Gridhawk Pro");
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::readSecret(const QString& key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(key);
    const QKeychain::Error error = co_await runJob(job);
    // A missing entry is the normal absence of a remembered secret, not a failure.
    if (error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (error != QKeychain::NoError)
        fail(QStringLiteral("Credential store read failed"), job);
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::writeSecret(const QString& key, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(key);
    job->setTextData(secret);
    if (co_await runJob(job) != QKeychain::NoError)
        fail(QStringLiteral("Credential store write failed"), job);
}

QCoro::Task<> KeychainCredentialStore::removeSecret(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setKey(key);
    const QKeychain::Error error = co_await runJob(job);
    // Removing an entry that is not there succeeds, so a second remove of the same key does no
    // harm.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        fail(QStringLiteral("Credential store delete failed"), job);
}

CredentialStore& credentialStore()
{
    if (g_storeOverride)
        return *g_storeOverride;
    // Built on the first call that finds no override and kept for the rest of the program.
    static KeychainCredentialStore store;
    return store;
}

void setCredentialStore(CredentialStore* store)
{
    g_storeOverride = store;
}

}  // namespace gridhawk
