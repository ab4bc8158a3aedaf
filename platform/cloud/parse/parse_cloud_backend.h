#pragma once

// The hosted cloud back end: a client of the project's server (server/ in the project: Parse
// Server on PostgreSQL, the access rules in its Cloud Code). Reads and writes are REST calls of
// the server's functions; live queries listen on LiveQuery (WebSocket) for changes and read the
// result again after each one. The session token is kept in the credential store, never in the
// settings. One ParseCloudBackend owns the four services the host registers.

#include "platform/cloud/cloud.h"
#include "platform/core/clock.h"
#include "platform/core/export.h"
#include "platform/net/request_limits.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

namespace gridhawk {
class CredentialStore;
}

namespace gridhawk::cloud::parse {

// Parse's error code for a session that is not valid (signed out elsewhere, expired, its account gone).
inline constexpr int kInvalidSessionCode = 209;

class ParseLiveClient;
class ParseCloudAuth;
class ParseCloudDocuments;
class ParseCloudStorage;

struct ParseCloudOptions {
    QUrl serverUrl;     // "http://host:port/parse"
    QString appId;
    QUrl liveQueryUrl;  // "ws://host:port/parse"; empty: derived from serverUrl
    Clock* clock = nullptr;                   // null: the system clock (sign-in times)
    CredentialStore* credentials = nullptr;   // null: the program's credential store
    QString credentialKey = QStringLiteral("cloud.parse.sessionToken");
    // Prefix of the credential entries that keep, per account, the key the server gave this
    // device at its sign-in; shown at later sign-ins, it spares the owner the waits that others'
    // failed guesses cause. Kept after a sign-out.
    QString deviceKeyPrefix = QStringLiteral("cloud.parse.deviceKey.");
    // Test servers only (started with GRIDHAWK_TEST_CLOCK=1): every request carries `clock`'s
    // time, which such a server uses for timestamps and sign-in ages. Real servers ignore it.
    bool sendClockToTestServer = false;
    // The longest a request may go without a byte moving; its other limits are
    // limits::kSharedServer's.
    int requestTimeoutMs = int(limits::kSharedServer.idle.count());
};

class GRIDHAWK_PLATFORM_EXPORT ParseCloudBackend : public QObject {
    Q_OBJECT
public:
    explicit ParseCloudBackend(ParseCloudOptions options, QObject* parent = nullptr);
    ~ParseCloudBackend() override;

    CloudCore* core() const;
    CloudAuth* auth() const;
    CloudDocuments* documents() const;
    CloudStorage* storage() const;
    ParseLiveClient* live() const { return m_live; }
    const ParseCloudOptions& options() const { return m_options; }
    Clock& clock() const { return *m_clock; }
    bool isInitialized() const { return m_initialized; }

    // --- used by the services ---
    // One REST request; gives the reply's JSON object. Throws CloudError with the server's text,
    // or "unavailable: ..." when the server cannot be reached.
    QCoro::Task<QJsonObject> request(QByteArray method, QString path, QJsonObject body);
    // Calls one Cloud Code function and gives its result.
    QCoro::Task<QJsonValue> call(QString function, QJsonObject params);
    QString sessionToken() const { return m_sessionToken; }
    void setSessionToken(const QString& token) { m_sessionToken = token; }
    CredentialStore& credentials() const;
    void markInitialized() { m_initialized = true; }
    // Document writes of this client under way: live results wait for them, so that a writer is
    // told of its own change only after its write has completed.
    void beginWrite() { ++m_pendingWrites; }
    void endWrite();
    bool isWriting() const { return m_pendingWrites > 0; }

Q_SIGNALS:
    // The last write under way has completed (delivered through the event loop).
    void writesSettled();
    // The server refused a request because the session it was sent with, still this program's
    // current one, has ended there.
    void sessionEnded();

private:
    void noteRefusal(int code, const QString& path, const QString& sentWithToken);

    ParseCloudOptions m_options;
    Clock* m_clock;
    QNetworkAccessManager* m_network;
    QString m_sessionToken;
    bool m_initialized = false;
    int m_pendingWrites = 0;
    class Core;
    Core* m_core;
    ParseCloudAuth* m_auth;
    ParseCloudDocuments* m_documents;
    ParseCloudStorage* m_storage;
    ParseLiveClient* m_live;
};

class GRIDHAWK_PLATFORM_EXPORT ParseCloudAuth : public CloudAuth {
    Q_OBJECT
public:
    explicit ParseCloudAuth(ParseCloudBackend& backend);

    std::optional<CloudUser> currentUser() const override { return m_user; }
    QCoro::Task<CloudUser> createUser(const QString& email, const QString& password) override;
    QCoro::Task<CloudUser> signIn(const QString& email, const QString& password) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> sendPasswordResetEmail(const QString& email) override;
    QCoro::Task<> updatePassword(const QString& newPassword) override;
    QCoro::Task<> deleteUser() override;
    QCoro::Task<> checkRecentLogin() override;
    QCoro::Task<> reauthenticate(const QString& password) override;

    // Restores the session kept in the credential store, if the server still knows it.
    QCoro::Task<> restoreSession();
    // The server reports the current session ended: signed out here as by signOut().
    void sessionEndedOnServer();

private:
    QCoro::Task<> startSession(QString uid, QString email, QString token);
    // POST /login with this device's key for the account; keeps the key the server answers with.
    QCoro::Task<QJsonObject> logIn(QString email, QString password);
    QString deviceKeyEntry(const QString& email) const;
    QCoro::Task<> endSession();
    const CloudUser& requireUser(const char* operation) const;

    ParseCloudBackend& m_backend;
    std::optional<CloudUser> m_user;
};

class GRIDHAWK_PLATFORM_EXPORT ParseCloudDocuments : public CloudDocuments {
    Q_OBJECT
public:
    explicit ParseCloudDocuments(ParseCloudBackend& backend);

    QCoro::Task<DocumentSnapshot> get(const QString& documentPath) override;
    QCoro::Task<> set(const QString& documentPath, const QVariantMap& data, bool merge = false) override;
    QCoro::Task<> update(const QString& documentPath, const QVariantMap& data) override;
    QCoro::Task<> remove(const QString& documentPath) override;
    QCoro::Task<QString> add(const QString& collectionPath, const QVariantMap& data) override;
    QCoro::Task<QList<DocumentSnapshot>> query(const Query& query) override;
    CloudStream* watchQuery(const Query& query, QObject* parent) override;
    CloudStream* watchDocument(const QString& documentPath, QObject* parent) override;

private:
    QCoro::Task<> write(QString op, QString path, QVariantMap data);

    ParseCloudBackend& m_backend;
};

class GRIDHAWK_PLATFORM_EXPORT ParseCloudStorage : public CloudStorage {
    Q_OBJECT
public:
    explicit ParseCloudStorage(ParseCloudBackend& backend);

    QCoro::Task<> putFile(const QString& storagePath, const QString& localFile) override;
    QCoro::Task<> putBytes(const QString& storagePath, const QByteArray& bytes, const QString& contentType = {}) override;
    QCoro::Task<QUrl> downloadUrl(const QString& storagePath) override;
    QCoro::Task<> remove(const QString& storagePath) override;

private:
    ParseCloudBackend& m_backend;
};

}  // namespace gridhawk::cloud::parse
