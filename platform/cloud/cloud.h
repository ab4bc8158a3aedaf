#pragma once

// The cloud back end as the app sees it: authentication, documents and file storage. Two
// implementations stand behind these interfaces: the embedded local back end (default) and a REST
// client of the hosted service. Every operation runs on the event loop; a failed one throws
// CloudError with a text that says why.

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>

namespace gridhawk::cloud {

class GRIDHAWK_PLATFORM_EXPORT CloudError : public std::runtime_error {
public:
    explicit CloudError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// Field values keep their kinds: qint64 (integer), double (real: 1.0 stays real), bool, QString,
// QDateTime (timestamp), QVariantList (array), QVariantMap (map), and a null QVariant
// (QVariant::fromValue(nullptr)). A FieldValue in a write is resolved by the back end.
struct GRIDHAWK_PLATFORM_EXPORT FieldValue {
    enum class Kind { ServerTimestamp, Increment, ArrayUnion, ArrayRemove, Delete };
    Kind kind = Kind::Delete;
    QVariant operand;  // the step of Increment (qint64 or double), the elements of ArrayUnion/ArrayRemove

    static QVariant serverTimestamp();
    static QVariant increment(qint64 step);
    static QVariant increment(double step);
    static QVariant arrayUnion(const QVariantList& elements);
    static QVariant arrayRemove(const QVariantList& elements);
    static QVariant deleteField();
    static std::optional<FieldValue> from(const QVariant& value);
};

struct CloudUser {
    QString uid;
    QString email;
    QDateTime signedInAt;  // when this user last signed in on this client
};

struct DocumentSnapshot {
    QString id;
    QString path;  // "users/abc" or "marketplace/x/comments/y"
    bool exists = false;
    QVariantMap data;
};

// One equality (optional), order by one field descending (optional) and a limit (0: none).
// Documents without the order field are left out of an ordered result.
struct Query {
    QString collectionPath;  // "world_chat_messages" or "users/<uid>/sessions"
    QString whereField;
    QVariant whereEquals;
    QString orderByDescending;
    int limit = 0;
};

// A live query or document: `changed` carries the whole current result first and then after each
// commit that changes it. Deleting the stream cancels it.
class GRIDHAWK_PLATFORM_EXPORT CloudStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CloudStream() override;

Q_SIGNALS:
    void changed(const QList<gridhawk::cloud::DocumentSnapshot>& documents);
    void failed(const QString& error);
};

// Registered as "cloud_core": the back end's initialisation with the project's options.
class GRIDHAWK_PLATFORM_EXPORT CloudCore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<> initialize(const QVariantMap& options) = 0;
    virtual bool isInitialized() const = 0;
};

// Registered as "cloud_auth".
class GRIDHAWK_PLATFORM_EXPORT CloudAuth : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<CloudUser> currentUser() const = 0;
    virtual QCoro::Task<CloudUser> createUser(const QString& email, const QString& password) = 0;  // signs in
    virtual QCoro::Task<CloudUser> signIn(const QString& email, const QString& password) = 0;
    virtual QCoro::Task<> signOut() = 0;
    virtual QCoro::Task<> sendPasswordResetEmail(const QString& email) = 0;
    // Both fail with a text containing "requires-recent-login" when the sign-in is too old.
    virtual QCoro::Task<> updatePassword(const QString& newPassword) = 0;
    virtual QCoro::Task<> deleteUser() = 0;
    // Fails as those two would when the sign-in is too old for them, and does nothing else: a
    // caller that removes the user's data before deleting the user asks first.
    virtual QCoro::Task<> checkRecentLogin() = 0;
    // Signs the current user in again (fresh sign-in time) with their password.
    virtual QCoro::Task<> reauthenticate(const QString& password) = 0;

    // The auth-state stream: calls `listener` with the current user (or nullopt) on the event loop
    // right after subscribing, then at each sign-in and sign-out, until `context` is destroyed or
    // the returned connection is disconnected.
    QMetaObject::Connection watchAuthState(
        QObject* context, std::function<void(const std::optional<gridhawk::cloud::CloudUser>&)> listener);

Q_SIGNALS:
    // The current user after each sign-in and sign-out (nullopt when signed out).
    void authStateChanged(const std::optional<gridhawk::cloud::CloudUser>& user);
};

// Registered as "cloud_documents".
class GRIDHAWK_PLATFORM_EXPORT CloudDocuments : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<DocumentSnapshot> get(const QString& documentPath) = 0;
    virtual QCoro::Task<> set(const QString& documentPath, const QVariantMap& data, bool merge = false) = 0;
    // Fails when the document does not exist.
    virtual QCoro::Task<> update(const QString& documentPath, const QVariantMap& data) = 0;
    virtual QCoro::Task<> remove(const QString& documentPath) = 0;
    // Adds a document with a generated id; gives the id.
    virtual QCoro::Task<QString> add(const QString& collectionPath, const QVariantMap& data) = 0;
    virtual QCoro::Task<QList<DocumentSnapshot>> query(const Query& query) = 0;
    // Live results; the stream belongs to `parent`.
    virtual CloudStream* watchQuery(const Query& query, QObject* parent) = 0;
    virtual CloudStream* watchDocument(const QString& documentPath, QObject* parent) = 0;
};

// Registered as "cloud_storage". Paths are "folder/.../name"; never absolute, never "..".
class GRIDHAWK_PLATFORM_EXPORT CloudStorage : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<> putFile(const QString& storagePath, const QString& localFile) = 0;
    virtual QCoro::Task<> putBytes(const QString& storagePath, const QByteArray& bytes, const QString& contentType = {}) = 0;
    virtual QCoro::Task<QUrl> downloadUrl(const QString& storagePath) = 0;
    // Fails when the file does not exist.
    virtual QCoro::Task<> remove(const QString& storagePath) = 0;
};

}  // namespace gridhawk::cloud

Q_DECLARE_METATYPE(gridhawk::cloud::FieldValue)
Q_DECLARE_METATYPE(gridhawk::cloud::CloudUser)
Q_DECLARE_METATYPE(gridhawk::cloud::DocumentSnapshot)
