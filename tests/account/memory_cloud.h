/*
 * Stands in for the cloud's auth, document and file services with maps that tests read and fill
 * directly. Every operation follows the same steps: run the hook, wait on the HeldCall if one is
 * set, then check and change the maps. So a test can fail an operation at its start or hold it in
 * flight. Auth signs users in by setting `user` and emitting authStateChanged. Documents resolve
 * special field values with resolveFieldValues at the clock's time. Both clock pointers are
 * dereferenced without a check, so they must be set before any sign-in or write.
 */
#pragma once

// An in-memory cloud for the account page's tests: the interface's behaviour plus switches that
// make single operations fail, which a real back end cannot be made to do on demand. It keeps no
// access rules: what depends on them (account numbers, deletion, the one-device rule) is tested
// against the real local back end in tst_account_local_cloud. Its time is the test's clock.

#include "platform/cloud/cloud.h"
#include "platform/core/clock.h"
#include "tests/support/held_call.h"

#include <QFile>
#include <QMap>
#include <QUuid>

#include <functional>

namespace gridhawk::testing {

// Every operation calls `hook(operation, path)` first; a hook that throws CloudError makes that
// operation fail. Operations: "createUser", "signIn", "signOut", "reset", "updatePassword",
// "deleteUser", "checkRecentLogin", "reauthenticate", "get", "set", "update", "remove", "add", "query", "putFile",
// "putBytes", "downloadUrl", "removeFile".
using CloudHook = std::function<void(const QString& operation, const QString& path)>;

// Applies `changes` to `target` as the back end would: plain values overwrite the field, and
// special FieldValues are worked out against the field's current content.
inline void resolveFieldValues(QVariantMap& target, const QVariantMap& changes, bool replace, const QDateTime& now)
{
    // Clearing first gives set without merge, and add, a document that holds only the new fields.
    if (replace)
        target.clear();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const auto special = cloud::FieldValue::from(it.value());
        if (!special) {
            target.insert(it.key(), it.value());
            continue;
        }
        switch (special->kind) {
        case cloud::FieldValue::Kind::ServerTimestamp:
            target.insert(it.key(), now);
            break;
        case cloud::FieldValue::Kind::Delete:
            target.remove(it.key());
            break;
        case cloud::FieldValue::Kind::Increment:
            // A missing field reads as 0: missing plus 3 stores 3, and 5 plus -2 stores 3.
            target.insert(it.key(), QVariant::fromValue(target.value(it.key()).toLongLong() + special->operand.toLongLong()));
            break;
        case cloud::FieldValue::Kind::ArrayUnion: {
            QVariantList list = target.value(it.key()).toList();
            // Only absent elements are appended, in order: [a, b] united with [b, c] gives [a, b,
            // c].
            for (const QVariant& element : special->operand.toList())
                if (!list.contains(element))
                    list << element;
            target.insert(it.key(), list);
            break;
        }
        case cloud::FieldValue::Kind::ArrayRemove: {
            QVariantList list = target.value(it.key()).toList();
            // Every copy is removed: [a, b, a] less [a] gives [b]. A missing field is stored as an
            // empty list.
            for (const QVariant& element : special->operand.toList())
                list.removeAll(element);
            target.insert(it.key(), list);
            break;
        }
        }
    }
}

// Keeps accounts by e-mail and the signed-in user. signInAs is the only place a user is set.
// signOut and deleteUser clear it, and each of these emits authStateChanged.
class MemoryCloudAuth : public cloud::CloudAuth {
    Q_OBJECT
public:
    using CloudAuth::CloudAuth;
    struct Account {
        QString uid;
        QString password;
    };
    QMap<QString, Account> accounts;  // by e-mail
    std::optional<cloud::CloudUser> user;
    bool signInTooOld = false;  // update password and delete need a fresh sign-in
    QString signInRefusal;      // non-empty: every sign-in is refused with this text, as a server's limit does
    QStringList resetMails;
    QStringList calls;  // every operation asked for, in order
    CloudHook hook;
    HeldCall* held = nullptr;  // holds the operation it names until released
    const Clock* clock = nullptr;  // sign-in times; set by the fixture

    std::optional<cloud::CloudUser> currentUser() const override { return user; }

    QCoro::Task<cloud::CloudUser> createUser(const QString& email, const QString& password) override
    {
        // The call is recorded and the hook runs before any hold, so a throwing hook fails the
        // call before it can be held.
        call(QStringLiteral("createUser"), email);
        if (held)
            co_await held->pass(QStringLiteral("createUser"));
        // The e-mail is checked before the password: an existing address with a three-letter
        // password fails as already in use.
        if (accounts.contains(email))
            throw cloud::CloudError(QStringLiteral("[auth/email-already-in-use] The email address is already in use."));
        // Five characters fail and six pass.
        if (password.size() < 6)
            throw cloud::CloudError(QStringLiteral("[auth/weak-password] Password should be at least 6 characters."));
        accounts.insert(email, {QUuid::createUuid().toString(QUuid::Id128), password});
        co_return signInAs(email);
    }
    QCoro::Task<cloud::CloudUser> signIn(const QString& email, const QString& password) override
    {
        call(QStringLiteral("signIn"), email);
        if (held)
            co_await held->pass(QStringLiteral("signIn"));
        // Checked before the account lookup, so known accounts are refused too.
        if (!signInRefusal.isEmpty())
            throw cloud::CloudError(signInRefusal);
        if (!accounts.contains(email))
            throw cloud::CloudError(QStringLiteral("[auth/user-not-found] No user with this e-mail."));
        if (accounts.value(email).password != password)
            throw cloud::CloudError(QStringLiteral("[auth/wrong-password] The password is invalid."));
        co_return signInAs(email);
    }
    QCoro::Task<> signOut() override
    {
        call(QStringLiteral("signOut"), {});
        if (held)
            co_await held->pass(QStringLiteral("signOut"));
        // Nobody needs to be signed in; authStateChanged is emitted with an empty user either way.
        user.reset();
        Q_EMIT authStateChanged(user);
        co_return;
    }
    QCoro::Task<> sendPasswordResetEmail(const QString& email) override
    {
        call(QStringLiteral("reset"), email);
        if (held)
            co_await held->pass(QStringLiteral("reset"));
        // Any address is recorded, known or not.
        resetMails << email;
        co_return;
    }
    QCoro::Task<> updatePassword(const QString& newPassword) override
    {
        call(QStringLiteral("updatePassword"), {});
        if (held)
            co_await held->pass(QStringLiteral("updatePassword"));
        // requireFreshUser throws when `user` is empty, so the dereference below only runs with a
        // user.
        requireFreshUser();
        accounts[user->email].password = newPassword;
        co_return;
    }
    QCoro::Task<> deleteUser() override
    {
        call(QStringLiteral("deleteUser"), {});
        if (held)
            co_await held->pass(QStringLiteral("deleteUser"));
        requireFreshUser();
        // Only the account goes; the user's documents stay in MemoryCloudDocuments.
        accounts.remove(user->email);
        user.reset();
        Q_EMIT authStateChanged(user);
        co_return;
    }
    QCoro::Task<> checkRecentLogin() override
    {
        call(QStringLiteral("checkRecentLogin"), {});
        if (held)
            co_await held->pass(QStringLiteral("checkRecentLogin"));
        requireFreshUser();
        co_return;
    }
    QCoro::Task<> reauthenticate(const QString& password) override
    {
        call(QStringLiteral("reauthenticate"), {});
        if (held)
            co_await held->pass(QStringLiteral("reauthenticate"));
        if (!user)
            throw cloud::CloudError(QStringLiteral("[auth/no-current-user] Nobody is signed in."));
        if (accounts.value(user->email).password != password)
            throw cloud::CloudError(QStringLiteral("[auth/wrong-password] The password is invalid."));
        // A matching password clears the staleness, so a retried password change or deletion goes
        // through.
        signInTooOld = false;
        co_return;
    }

    // Puts a user in as signed in by an earlier run (the page learns of it only through currentUser).
    QString addSignedInUser(const QString& email, const QString& password)
    {
        // Skips createUser's checks: an existing e-mail gets a new uid and password, and no hook
        // or hold runs.
        accounts.insert(email, {QUuid::createUuid().toString(QUuid::Id128), password});
        signInAs(email);
        return user->uid;
    }

private:
    void call(const QString& op, const QString& path)
    {
        calls << op;
        if (hook)
            hook(op, path);
    }
    void requireFreshUser()
    {
        if (!user)
            throw cloud::CloudError(QStringLiteral("[auth/no-current-user] Nobody is signed in."));
        if (signInTooOld)
            throw cloud::CloudError(QStringLiteral("[auth/requires-recent-login] This operation requires a recent sign-in."));
    }
    cloud::CloudUser signInAs(const QString& email)
    {
        user = cloud::CloudUser{accounts.value(email).uid, email, clock->now()};
        // Every sign-in counts as fresh until a test sets signInTooOld again.
        signInTooOld = false;
        Q_EMIT authStateChanged(user);
        return *user;
    }
};

// Keeps documents by full path, such as "users/<uid>". Only set and update are recorded in writes;
// add and remove are not recorded.
class MemoryCloudDocuments : public cloud::CloudDocuments {
    Q_OBJECT
public:
    using CloudDocuments::CloudDocuments;
    QMap<QString, QVariantMap> documents;  // by path
    struct Write {
        QString operation;
        QString path;
        QVariantMap data;  // as passed, field values unresolved
    };
    QList<Write> writes;
    CloudHook hook;
    HeldCall* held = nullptr;  // holds the operation it names until released
    const Clock* clock = nullptr;  // server timestamps; set by the fixture

    QCoro::Task<cloud::DocumentSnapshot> get(const QString& path) override
    {
        call(QStringLiteral("get"), path);
        if (held)
            co_await held->pass(QStringLiteral("get"));
        co_return snapshot(path);
    }
    QCoro::Task<> set(const QString& path, const QVariantMap& data, bool merge) override
    {
        call(QStringLiteral("set"), path);
        if (held)
            co_await held->pass(QStringLiteral("set"));
        // Recorded before resolution, so writes keeps the special values while documents holds
        // what they resolved to.
        writes << Write{QStringLiteral("set"), path, data};
        // operator[] creates an empty document for a new path, so set never fails for a missing
        // one.
        resolveFieldValues(documents[path], data, !merge, clock->now());
        co_return;
    }
    QCoro::Task<> update(const QString& path, const QVariantMap& data) override
    {
        call(QStringLiteral("update"), path);
        if (held)
            co_await held->pass(QStringLiteral("update"));
        // Unlike set, a missing document fails here, and no write is recorded.
        if (!documents.contains(path))
            throw cloud::CloudError(QStringLiteral("[firestore/not-found] No document to update: ") + path);
        writes << Write{QStringLiteral("update"), path, data};
        resolveFieldValues(documents[path], data, false, clock->now());
        co_return;
    }
    QCoro::Task<> remove(const QString& path) override
    {
        call(QStringLiteral("remove"), path);
        if (held)
            co_await held->pass(QStringLiteral("remove"));
        // Removing a missing path succeeds without a trace.
        documents.remove(path);
        co_return;
    }
    QCoro::Task<QString> add(const QString& collection, const QVariantMap& data) override
    {
        call(QStringLiteral("add"), collection);
        if (held)
            co_await held->pass(QStringLiteral("add"));
        const QString id = QUuid::createUuid().toString(QUuid::Id128);
        resolveFieldValues(documents[collection + QLatin1Char('/') + id], data, true, clock->now());
        co_return id;
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(const cloud::Query& q) override
    {
        call(QStringLiteral("query"), q.collectionPath);
        if (held)
            co_await held->pass(QStringLiteral("query"));
        QList<cloud::DocumentSnapshot> result;
        const QString prefix = q.collectionPath + QLatin1Char('/');
        for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
            // Only direct children match: for "users", "users/a" counts, but "users/a/cars/b" and
            // "usersX/a" do not.
            if (!it.key().startsWith(prefix) || it.key().mid(prefix.size()).contains(QLatin1Char('/')))
                continue;
            // An empty whereField means no filter. A document without the field gives an invalid
            // QVariant, which fails a comparison with any valid value.
            if (!q.whereField.isEmpty() && it.value().value(q.whereField) != q.whereEquals)
                continue;
            result << snapshot(it.key());
        }
        // The limit applies after filtering, in path order; zero or below keeps every match.
        if (q.limit > 0)
            result = result.mid(0, q.limit);
        co_return result;
    }
    // Returns a new stream owned by `parent` that nothing here feeds.
    cloud::CloudStream* watchQuery(const cloud::Query&, QObject* parent) override { return new cloud::CloudStream(parent); }
    cloud::CloudStream* watchDocument(const QString&, QObject* parent) override { return new cloud::CloudStream(parent); }

private:
    void call(const QString& op, const QString& path)
    {
        if (hook)
            hook(op, path);
    }
    cloud::DocumentSnapshot snapshot(const QString& path) const
    {
        cloud::DocumentSnapshot s;
        s.path = path;
        // The id is the last path segment: "users/abc" gives "abc". A missing path gives exists
        // false and empty data.
        s.id = path.section(QLatin1Char('/'), -1);
        s.exists = documents.contains(path);
        s.data = documents.value(path);
        return s;
    }
};

// Keeps file contents by storage path. Its hook and HeldCall work as they do for documents.
class MemoryCloudStorage : public cloud::CloudStorage {
    Q_OBJECT
public:
    using CloudStorage::CloudStorage;
    QMap<QString, QByteArray> files;
    CloudHook hook;
    HeldCall* held = nullptr;  // holds the operation it names until released

    QCoro::Task<> putFile(const QString& path, const QString& localFile) override
    {
        call(QStringLiteral("putFile"), path);
        if (held)
            co_await held->pass(QStringLiteral("putFile"));
        QFile file(localFile);
        // The local file is read only after the hold, so an unreadable file fails at that point.
        if (!file.open(QIODevice::ReadOnly))
            throw cloud::CloudError(QStringLiteral("Cannot read ") + localFile);
        files.insert(path, file.readAll());
        co_return;
    }
    QCoro::Task<> putBytes(const QString& path, const QByteArray& bytes, const QString&) override
    {
        call(QStringLiteral("putBytes"), path);
        if (held)
            co_await held->pass(QStringLiteral("putBytes"));
        files.insert(path, bytes);
        co_return;
    }
    QCoro::Task<QUrl> downloadUrl(const QString& path) override
    {
        call(QStringLiteral("downloadUrl"), path);
        if (held)
            co_await held->pass(QStringLiteral("downloadUrl"));
        if (!files.contains(path))
            throw cloud::CloudError(QStringLiteral("[storage/object-not-found] ") + path);
        // The URL only names the path; nothing serves it.
        co_return QUrl(QStringLiteral("memory:///") + path);
    }
    QCoro::Task<> remove(const QString& path) override
    {
        call(QStringLiteral("removeFile"), path);
        if (held)
            co_await held->pass(QStringLiteral("removeFile"));
        // QMap::remove returns how many entries went, so 0 means nothing was stored. Unlike
        // documents, removing a missing file fails.
        if (!files.remove(path))
            throw cloud::CloudError(QStringLiteral("[storage/object-not-found] ") + path);
        co_return;
    }

private:
    void call(const QString& op, const QString& path)
    {
        if (hook)
            hook(op, path);
    }
};

}  // namespace gridhawk::testing
