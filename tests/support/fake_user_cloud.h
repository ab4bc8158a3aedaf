#pragma once

// Just enough of the cloud for code that reads the signed-in user's document: who is signed in
// (with its sign-in events), and documents by path that a read finds, finds missing, or fails
// on. Reads can be held back to test what a page shows while an answer is on its way.

#include "platform/cloud/cloud.h"

#include <QCoro/QCoroSignal>
#include <QMap>

namespace gridhawk::testing {

class FakeUserAuth : public cloud::CloudAuth {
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
    QCoro::Task<cloud::CloudUser> createUser(const QString&, const QString&) override { throw cloud::CloudError(QStringLiteral("unused")); }
    QCoro::Task<cloud::CloudUser> signIn(const QString&, const QString&) override { throw cloud::CloudError(QStringLiteral("unused")); }
    QCoro::Task<> signOut() override
    {
        signOutNow();
        co_return;
    }
    QCoro::Task<> sendPasswordResetEmail(const QString&) override { co_return; }
    QCoro::Task<> updatePassword(const QString&) override { co_return; }
    QCoro::Task<> deleteUser() override { co_return; }
    QCoro::Task<> checkRecentLogin() override { co_return; }
    QCoro::Task<> reauthenticate(const QString&) override { co_return; }
};

class FakeUserDocuments : public cloud::CloudDocuments {
    Q_OBJECT
public:
    using CloudDocuments::CloudDocuments;
    QMap<QString, QVariantMap> documents;
    QString failWith;        // non-empty: every read fails with this text
    QStringList reads;       // every path read, in order
    bool holdReads = false;  // reads wait for release()

    void release() { Q_EMIT released(); }

    QCoro::Task<cloud::DocumentSnapshot> get(const QString& path) override
    {
        reads.append(path);
        if (holdReads)
            co_await qCoro(this, &FakeUserDocuments::released);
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
