#pragma once

#include "platform/cloud/cloud.h"

#include <QMap>

namespace gridhawk::testing {

// Just enough of the cloud for code that reads the signed-in user's document: who is signed in,
// and document reads that find a document, find nothing, or fail. Writes are not used.
class FakeUserAuth : public cloud::CloudAuth {
public:
    using CloudAuth::CloudAuth;
    std::optional<cloud::CloudUser> user;

    std::optional<cloud::CloudUser> currentUser() const override { return user; }
    QCoro::Task<cloud::CloudUser> createUser(const QString&, const QString&) override { throw cloud::CloudError(QStringLiteral("unused")); }
    QCoro::Task<cloud::CloudUser> signIn(const QString&, const QString&) override { throw cloud::CloudError(QStringLiteral("unused")); }
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<> sendPasswordResetEmail(const QString&) override { co_return; }
    QCoro::Task<> updatePassword(const QString&) override { co_return; }
    QCoro::Task<> deleteUser() override { co_return; }
    QCoro::Task<> reauthenticate(const QString&) override { co_return; }
};

class FakeUserDocuments : public cloud::CloudDocuments {
public:
    using CloudDocuments::CloudDocuments;
    QMap<QString, QVariantMap> documents;
    QString failWith;  // non-empty: every read fails with this text
    QStringList reads;  // every path read, in order

    QCoro::Task<cloud::DocumentSnapshot> get(const QString& path) override
    {
        reads.append(path);
        if (!failWith.isEmpty())
            throw cloud::CloudError(failWith);
        cloud::DocumentSnapshot snapshot;
        snapshot.path = path;
        snapshot.id = path.section(QLatin1Char('/'), -1);
        snapshot.exists = documents.contains(path);
        snapshot.data = documents.value(path);
        co_return snapshot;
    }
    QCoro::Task<> set(const QString&, const QVariantMap&, bool) override { co_return; }
    QCoro::Task<> update(const QString&, const QVariantMap&) override { co_return; }
    QCoro::Task<> remove(const QString&) override { co_return; }
    QCoro::Task<QString> add(const QString&, const QVariantMap&) override { co_return QString(); }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(const cloud::Query&) override { co_return {}; }
    cloud::CloudStream* watchQuery(const cloud::Query&, QObject*) override { return nullptr; }
    cloud::CloudStream* watchDocument(const QString&, QObject*) override { return nullptr; }
};

}  // namespace gridhawk::testing
