#pragma once

// A small in-memory stand-in for the cloud services the dashboard reads: the current user with
// its sign-in events, and documents by path. Reads can be held back to test what the page shows
// while an answer is on its way, and made to fail.

#include "platform/cloud/cloud.h"

#include <QCoro/QCoroSignal>
#include <QHash>

namespace gridhawk::testing {

class DashboardFakeAuth : public cloud::CloudAuth {
    Q_OBJECT
public:
    using CloudAuth::CloudAuth;
    std::optional<cloud::CloudUser> user;

    void signInAs(const QString& uid)
    {
        user = cloud::CloudUser{uid, uid + QStringLiteral("@example.test"), QDateTime::currentDateTimeUtc()};
        Q_EMIT authStateChanged(user);
    }
    void signOutNow()
    {
        user.reset();
        Q_EMIT authStateChanged(user);
    }

    std::optional<cloud::CloudUser> currentUser() const override { return user; }
    QCoro::Task<cloud::CloudUser> createUser(const QString&, const QString&) override { throw cloud::CloudError(QStringLiteral("not used")); }
    QCoro::Task<cloud::CloudUser> signIn(const QString&, const QString&) override { throw cloud::CloudError(QStringLiteral("not used")); }
    QCoro::Task<> signOut() override { signOutNow(); co_return; }
    QCoro::Task<> sendPasswordResetEmail(const QString&) override { co_return; }
    QCoro::Task<> updatePassword(const QString&) override { co_return; }
    QCoro::Task<> deleteUser() override { co_return; }
    QCoro::Task<> reauthenticate(const QString&) override { co_return; }
};

class DashboardFakeDocuments : public cloud::CloudDocuments {
    Q_OBJECT
public:
    using CloudDocuments::CloudDocuments;
    QHash<QString, QVariantMap> documents;
    QStringList reads;
    QString failWith;      // reads fail with this text when not empty
    bool holdReads = false;  // reads wait for release()

    void release() { Q_EMIT released(); }

    QCoro::Task<cloud::DocumentSnapshot> get(const QString& path) override
    {
        reads << path;
        if (holdReads)
            co_await qCoro(this, &DashboardFakeDocuments::released);
        if (!failWith.isEmpty())
            throw cloud::CloudError(failWith);
        cloud::DocumentSnapshot snapshot;
        snapshot.path = path;
        snapshot.id = path.section(QLatin1Char('/'), -1);
        snapshot.exists = documents.contains(path);
        snapshot.data = documents.value(path);
        co_return snapshot;
    }
    QCoro::Task<> set(const QString& path, const QVariantMap& data, bool) override
    {
        documents.insert(path, data);
        co_return;
    }
    QCoro::Task<> update(const QString&, const QVariantMap&) override { co_return; }
    QCoro::Task<> remove(const QString& path) override
    {
        documents.remove(path);
        co_return;
    }
    QCoro::Task<QString> add(const QString&, const QVariantMap&) override { co_return QString(); }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(const cloud::Query&) override { co_return {}; }
    cloud::CloudStream* watchQuery(const cloud::Query&, QObject*) override { return nullptr; }
    cloud::CloudStream* watchDocument(const QString&, QObject*) override { return nullptr; }

Q_SIGNALS:
    void released();
};

}  // namespace gridhawk::testing
