/*
 * Connects the program's cloud interfaces to a Parse-style server over HTTP with JSON. Every
 * server exchange goes through ParseCloudBackend::request, which adds the app id, the current
 * session token and an optional test-clock header, and turns error replies into CloudError texts
 * that begin with a kind the callers know. ParseCloudAuth holds the signed-in user and the session
 * token, and keeps the token in the credential store between runs. Document and storage calls go
 * to server functions through call(). Live streams fetch again on LiveQuery events, on sign-in
 * changes and once the backend's count of writes in flight returns to zero.
 */
#include "platform/cloud/parse/parse_cloud_backend.h"

#include "platform/cloud/local/local_access_rules.h"
#include "platform/cloud/local/local_value_codec.h"
#include "platform/cloud/parse/parse_live_client.h"
#include "platform/cloud/parse/parse_wire_codec.h"
#include "platform/core/async.h"
#include "platform/core/text_length.h"
#include "platform/credentials/credential_store.h"
#include "platform/net/network_reply.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <utility>

namespace gridhawk::cloud::parse {

namespace {

// Checked against codePointCount(password) in checkPasswordStrength. The error text there repeats
// the 6, so change both together.
constexpr qint64 kMinimumPasswordLength = 6;

// A text that already names its kind ("permission-denied: ...") is passed on as the server gave
// it; the server's own error codes get the names the program's callers know.
QString errorText(int code, const QString& text)
{
    // Matches a lowercase word, with hyphens allowed, followed by ": ". So "permission-denied: no"
    // passes through unchanged and its code is ignored, while "Permission denied" falls through to
    // the code switch.
    static const QRegularExpression named(QStringLiteral("^[a-z][a-z-]*: "));
    if (named.match(text).hasMatch())
        return text;
    // Codes not listed here become "unknown: <text> (code N)". signIn and reauthenticate rely on
    // the "unknown: " prefix to report a wrong password.
    switch (code) {
    case 202:
    case 203:
        return QStringLiteral("email-already-in-use: an account with this e-mail address exists");
    case 125:
        return QStringLiteral("invalid-email: the e-mail address is not valid");
    case kInvalidSessionCode:
        return QStringLiteral("unauthenticated: the sign-in has ended; sign in again");
    case 100:
        // Carries the "unavailable" prefix, which ParseCloudStream and restoreSession treat as a
        // passing outage rather than a final failure.
        return QStringLiteral("unavailable: the cloud server cannot be reached (%1)").arg(text);
    case 141:
    case 142:
        // signIn and reauthenticate also turn "invalid-argument" into invalid-credential, so a
        // change to this mapping changes what a failed sign-in reports.
        return QStringLiteral("invalid-argument: %1").arg(text);
    default:
        return QStringLiteral("unknown: %1 (code %2)").arg(text).arg(code);
    }
}

QString normalisedEmail(const QString& email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    const QString address = email.trimmed().toLower();
    if (!pattern.match(address).hasMatch())
        throw CloudError(QStringLiteral("invalid-email: the e-mail address is not valid"));
    return address;
}

void checkPasswordStrength(const QString& password)
{
    // Runs before any request is built, so a short password never reaches the server.
    if (codePointCount(password) < kMinimumPasswordLength)
        throw CloudError(QStringLiteral("weak-password: the password must have at least 6 characters"));
}

QString joined(const QStringList& segments)
{
    return segments.join(QLatin1Char('/'));
}

// Storage paths as the server checks them, refused here before anything is sent.
QString checkedStoragePath(const QString& path)
{
    // The checks run in this order: empty path, unpaired surrogates, leading or trailing slash,
    // then each segment.
    if (path.isEmpty())
        throw CloudError(QStringLiteral("invalid-argument: the storage path is empty"));
    local::requireWellFormed(path, QStringLiteral("the storage path"));
    // "/a" and "a/" stop here. A doubled slash such as "a//b" passes this check but yields an
    // empty segment, which the loop below refuses.
    if (path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
        throw CloudError(QStringLiteral("invalid-argument: storage path \"%1\" must be relative and name a file").arg(path));
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        bool bad = segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
        for (QChar c : segment)
            bad = bad || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control;
        if (bad)
            throw CloudError(QStringLiteral("invalid-argument: storage path \"%1\" has a segment that is empty, \".\", \"..\" or holds \\, : or a control character")
                                 .arg(path));
    }
    // The path is returned unchanged; callers send exactly the text they passed in.
    return path;
}

// Only rows the server returned as query results are turned into snapshots, so exists is set to
// true without checking. The path is rebuilt from the collection and the row's id.
DocumentSnapshot snapshotOf(const QString& collection, const QJsonObject& row)
{
    DocumentSnapshot snapshot;
    snapshot.id = row.value(QStringLiteral("id")).toString();
    snapshot.path = collection + QLatin1Char('/') + snapshot.id;
    snapshot.exists = true;
    snapshot.data = decodeDocument(row.value(QStringLiteral("data")));
    return snapshot;
}

// Sensitive to order: the same documents in a different order count as a change. Data is compared
// through its encodeWrite output, so two maps are equal exactly when they encode to the same wire
// JSON.
bool sameSnapshots(const QList<DocumentSnapshot>& a, const QList<DocumentSnapshot>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].exists != b[i].exists || encodeWrite(a[i].data) != encodeWrite(b[i].data))
            return false;
    }
    return true;
}

// A live query or document: it reads its result when it starts, when LiveQuery reports a change
// (or a new subscription after an outage) and when the signed-in user changes, and delivers the
// result only when it differs from the last one delivered.
class ParseCloudStream final : public CloudStream {
public:
    using Fetch = std::function<QCoro::Task<QList<DocumentSnapshot>>()>;

    // Only a stream that deferred a refresh while writes were running (m_waiting) reacts to
    // writesSettled. std::exchange clears the flag, so each deferral yields one refresh.
    ParseCloudStream(ParseCloudBackend& backend, Fetch fetch, QObject* parent)
        : CloudStream(parent), m_backend(&backend), m_fetch(std::move(fetch))
    {
        connect(&backend, &ParseCloudBackend::writesSettled, this, [this] {
            if (std::exchange(m_waiting, false))
                refresh();
        });
    }

    // The gates run in order. A failed stream stays silent for good. While the backend has writes
    // in flight, the refresh waits for writesSettled. While a fetch runs, the request is folded
    // into m_again, so at most one fetch is active and at most one more follows it.
    void refresh()
    {
        if (m_failed)
            return;
        if (m_backend && m_backend->isWriting()) {
            m_waiting = true;
            return;
        }
        if (m_running) {
            m_again = true;
            return;
        }
        m_running = true;
        startDetached(run(), QStringLiteral("live query"));
    }

private:
    // The QPointer is checked after each await and after each emission, because the stream may be
    // deleted during the fetch or by a slot reacting to changed.
    QCoro::Task<> run()
    {
        QPointer<ParseCloudStream> self(this);
        do {
            // Cleared before the fetch, so a refresh that arrives during the await sets it again
            // and forces another pass.
            m_again = false;
            QList<DocumentSnapshot> result;
            QString error;
            try {
                QCoro::Task<QList<DocumentSnapshot>> task = m_fetch();
                result = co_await std::move(task);
            } catch (const CloudError& e) {
                error = e.text();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            if (!self)
                co_return;
            if (!error.isEmpty()) {
                // An outage ends with a new subscription, which reads again; anything else is final.
                if (!error.startsWith(QLatin1String("unavailable"))) {
                    m_failed = true;
                    Q_EMIT failed(error);
                    break;
                }
                // Inside a do-while, continue jumps to the m_again test. An outage therefore
                // fetches again only if another refresh arrived meanwhile; otherwise the loop ends
                // and waits for the next refresh.
                continue;
            }
            // The first result is always delivered, even an empty list, because m_last is still
            // unset.
            if (!m_last || !sameSnapshots(*m_last, result)) {
                m_last = result;
                Q_EMIT changed(result);
                if (!self)
                    co_return;
            }
        } while (m_again);
        // Also reached after the break for a final failure; from then on m_failed keeps refresh
        // from starting anything.
        m_running = false;
    }

    // A guarded pointer, because the stream's parent belongs to the caller and the stream can
    // outlive the backend.
    QPointer<ParseCloudBackend> m_backend;
    Fetch m_fetch;
    bool m_waiting = false;
    // The result last delivered through changed. It stays empty until the first fetch succeeds.
    std::optional<QList<DocumentSnapshot>> m_last;
    bool m_running = false;
    // Set by refresh while a fetch is running; it makes run() loop once more.
    bool m_again = false;
    bool m_failed = false;
};

}  // namespace

// --- the back end ------------------------------------------------------------------------------

class ParseCloudBackend::Core final : public CloudCore {
public:
    explicit Core(ParseCloudBackend& backend) : CloudCore(&backend), m_backend(backend) {}
    QCoro::Task<> initialize(const QVariantMap&) override
    {
        // Both settings are checked before any network use, so a misconfigured backend fails here
        // and not at the first request.
        if (m_backend.options().serverUrl.isEmpty() || m_backend.options().appId.isEmpty())
            throw CloudError(QStringLiteral("failed-precondition: the cloud server's address and app id are not configured"));
        auto* auth = static_cast<ParseCloudAuth*>(m_backend.auth());
        QCoro::Task<> restore = auth->restoreSession();
        co_await std::move(restore);
        // Reached only when restoreSession completes without throwing. It swallows CloudError
        // itself, so an unreachable server still leaves the backend initialised, just signed out.
        m_backend.markInitialized();
    }
    bool isInitialized() const override { return m_backend.isInitialized(); }

private:
    ParseCloudBackend& m_backend;
};

ParseCloudBackend::ParseCloudBackend(ParseCloudOptions options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : &Clock::system()),
      m_network(new QNetworkAccessManager(this))
{
    m_core = new Core(*this);
    m_auth = new ParseCloudAuth(*this);
    m_documents = new ParseCloudDocuments(*this);
    m_storage = new ParseCloudStorage(*this);
    m_live = new ParseLiveClient(*this);
    // A change of signed-in user restarts the live connection. Both the live client and
    // noteRefusal report server-ended sessions to the same auth slot, which ignores repeats.
    connect(m_auth, &CloudAuth::authStateChanged, m_live, &ParseLiveClient::restart);
    connect(m_live, &ParseLiveClient::sessionEnded, m_auth, &ParseCloudAuth::sessionEndedOnServer);
    connect(this, &ParseCloudBackend::sessionEnded, m_auth, &ParseCloudAuth::sessionEndedOnServer);
}

ParseCloudBackend::~ParseCloudBackend() = default;

// The queued call emits writesSettled after the current call stack unwinds, so streams waiting in
// refresh fetch only once the last write has fully finished.
void ParseCloudBackend::endWrite()
{
    if (--m_pendingWrites == 0)
        QMetaObject::invokeMethod(this, &ParseCloudBackend::writesSettled, Qt::QueuedConnection);
}

namespace {
// Counts one document write of this client for as long as it runs.
struct WriteInFlight {
    // A RAII guard. It lives in the coroutine frame, so the count goes back down when the call
    // ends, including when it throws.
    explicit WriteInFlight(ParseCloudBackend& backend) : backend(backend) { backend.beginWrite(); }
    ~WriteInFlight() { backend.endWrite(); }
    ParseCloudBackend& backend;
};
}  // namespace

CloudCore* ParseCloudBackend::core() const { return m_core; }
CloudAuth* ParseCloudBackend::auth() const { return m_auth; }
CloudDocuments* ParseCloudBackend::documents() const { return m_documents; }
CloudStorage* ParseCloudBackend::storage() const { return m_storage; }

CredentialStore& ParseCloudBackend::credentials() const
{
    // A store given in the options takes precedence; otherwise the shared credentialStore() is
    // used.
    return m_options.credentials ? *m_options.credentials : credentialStore();
}

QCoro::Task<QJsonObject> ParseCloudBackend::request(QByteArray method, QString path, QJsonObject body)
{
    QUrl url = m_options.serverUrl;
    // Drops one trailing slash from the server path before appending. A server path "/parse/" with
    // "/login" gives "/parse/login", not "/parse//login".
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Parse-Application-Id", m_options.appId.toUtf8());
    // The token is captured before the await because sign-in, sign-out or a password change can
    // replace m_sessionToken while the reply is pending. noteRefusal compares against the token
    // that was actually sent.
    const QString sentWithToken = m_sessionToken;
    if (!sentWithToken.isEmpty())
        request.setRawHeader("X-Parse-Session-Token", sentWithToken.toUtf8());
    if (m_options.sendClockToTestServer)
        request.setRawHeader("X-Gridhawk-Test-Clock", QByteArray::number(m_clock->nowMs()));
    // GET requests carry no body; all other methods send the body as compact JSON.
    const QByteArray payload = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    RequestLimits limits = limits::kSharedServer;
    // The shared-server limits are used except for the idle timeout, which comes from the options.
    limits.idle = std::chrono::milliseconds(m_options.requestTimeoutMs);
    auto sending = sendRequest(*m_network, request, method, payload, limits);
    const HttpReply reply = co_await std::move(sending);
    if (reply.overLimit)
        throw CloudError(QStringLiteral("unavailable: the cloud server's answer was cut off (%1)").arg(reply.errorText));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    // An unreadable body is blamed on the network when the transport reports an error. A reply
    // that does parse as a JSON object goes on to the error-field check even if the transport
    // reported an error, so server error details win.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (reply.error != QNetworkReply::NoError)
            throw CloudError(QStringLiteral("unavailable: the cloud server cannot be reached (%1)").arg(reply.errorText));
        throw CloudError(QStringLiteral("unavailable: the cloud server gave an unreadable answer"));
    }
    const QJsonObject object = document.object();
    if (object.contains(QStringLiteral("error"))) {
        const int code = object.value(QStringLiteral("code")).toInt();
        // Runs before the throw so an ended session is reported even when the caller swallows the
        // CloudError.
        noteRefusal(code, path, sentWithToken);
        throw CloudError(errorText(code, object.value(QStringLiteral("error")).toString()));
    }
    co_return object;
}

void ParseCloudBackend::noteRefusal(int code, const QString& path, const QString& sentWithToken)
{
    // Only the session the program still holds counts: a request that left before a new
    // password or a new sign-in gave another token speaks of an older one. A sign-out refused
    // this way has already what it asked for, and ends the session itself.
    if (code == kInvalidSessionCode && !sentWithToken.isEmpty() && sentWithToken == m_sessionToken
        && path != QLatin1String("/logout"))
        Q_EMIT sessionEnded();
}

// Posts the parameters to /functions/<name> and returns the reply's "result" field. If the field
// is absent, the result is an undefined QJsonValue, which the callers read as empty objects or
// arrays.
QCoro::Task<QJsonValue> ParseCloudBackend::call(QString function, QJsonObject params)
{
    QCoro::Task<QJsonObject> task = request("POST", QStringLiteral("/functions/") + function, params);
    const QJsonObject reply = co_await std::move(task);
    co_return reply.value(QStringLiteral("result"));
}

// --- authentication ----------------------------------------------------------------------------

ParseCloudAuth::ParseCloudAuth(ParseCloudBackend& backend) : CloudAuth(&backend), m_backend(backend) {}

const CloudUser& ParseCloudAuth::requireUser(const char* operation) const
{
    // Checks only local state. The server may still refuse the session later with an
    // invalid-session code.
    if (!m_user)
        throw CloudError(QStringLiteral("no-current-user: sign in before %1").arg(QLatin1String(operation)));
    return *m_user;
}

// The token and user are set before the credential write, so requests made during that await
// already carry the new session. authStateChanged is emitted after the write is attempted, whether
// or not it succeeded.
QCoro::Task<> ParseCloudAuth::startSession(QString uid, QString email, QString token)
{
    m_backend.setSessionToken(token);
    m_user = CloudUser{uid, email, m_backend.clock().now()};
    try {
        QCoro::Task<> keep = m_backend.credentials().writeSecret(m_backend.options().credentialKey, token);
        co_await std::move(keep);
    } catch (const CredentialError&) {
        // Without a credential store the sign-in lasts until the program ends.
    }
    Q_EMIT authStateChanged(m_user);
}

QCoro::Task<> ParseCloudAuth::endSession()
{
    // Clears the state before the await. Because authStateChanged is emitted only when a user was
    // signed in, calling this twice notifies listeners once.
    m_backend.setSessionToken({});
    const bool wasSignedIn = m_user.has_value();
    m_user.reset();
    try {
        QCoro::Task<> forget = m_backend.credentials().removeSecret(m_backend.options().credentialKey);
        co_await std::move(forget);
    } catch (const CredentialError&) {
    }
    if (wasSignedIn)
        Q_EMIT authStateChanged(m_user);
}

void ParseCloudAuth::sessionEndedOnServer()
{
    // Several subscriptions may report the same ended session.
    if (!m_user)
        return;
    // Runs detached because this slot is connected to signals and cannot wait.
    startDetached(endSession(), QStringLiteral("ending a session the server has ended"));
}

QCoro::Task<> ParseCloudAuth::restoreSession()
{
    std::optional<QString> token;
    try {
        QCoro::Task<std::optional<QString>> read = m_backend.credentials().readSecret(m_backend.options().credentialKey);
        token = co_await std::move(read);
    } catch (const CredentialError&) {
    }
    // A missing or empty stored token means there is nothing to restore, and no request is made.
    if (!token || token->isEmpty())
        co_return;
    m_backend.setSessionToken(*token);
    bool forget = false;
    try {
        // Installs the stored token first so that gh_session is sent under it, and the server's
        // answer names the user it belongs to.
        QCoro::Task<QJsonValue> whoami = m_backend.call(QStringLiteral("gh_session"), {});
        const QJsonObject session = (co_await std::move(whoami)).toObject();
        // signedInAt arrives as epoch milliseconds in a JSON number and is truncated to an
        // integer.
        m_user = CloudUser{session.value(QStringLiteral("uid")).toString(), session.value(QStringLiteral("email")).toString(),
                           QDateTime::fromMSecsSinceEpoch(qint64(session.value(QStringLiteral("signedInAt")).toDouble()))};
    } catch (const CloudError& error) {
        m_backend.setSessionToken({});
        // An ended session is forgotten; an unreachable server leaves it for the next start.
        forget = !error.text().startsWith(QLatin1String("unavailable"));
    }
    if (m_user) {
        Q_EMIT authStateChanged(m_user);
        co_return;
    }
    if (forget) {
        try {
            QCoro::Task<> removal = m_backend.credentials().removeSecret(m_backend.options().credentialKey);
            co_await std::move(removal);
        } catch (const CredentialError&) {
        }
    }
}

QCoro::Task<CloudUser> ParseCloudAuth::createUser(const QString& email, const QString& password)
{
    const QString address = normalisedEmail(email);
    checkPasswordStrength(password);
    // Clears any current token so the sign-up is not sent under an older session. The normalised
    // address is used as both username and e-mail.
    m_backend.setSessionToken({});
    QCoro::Task<QJsonObject> signUp = m_backend.request(
        "POST", QStringLiteral("/users"),
        {{QStringLiteral("username"), address}, {QStringLiteral("email"), address}, {QStringLiteral("password"), password}});
    const QJsonObject reply = co_await std::move(signUp);
    QCoro::Task<> start = startSession(reply.value(QStringLiteral("objectId")).toString(), address,
                                       reply.value(QStringLiteral("sessionToken")).toString());
    co_await std::move(start);
    // Returns a copy, because m_user can change after the call returns.
    co_return CloudUser(*m_user);
}

QString ParseCloudAuth::deviceKeyEntry(const QString& email) const
{
    // The entry's name is readable by anyone listing the store; the address stays out of it.
    const QByteArray hash = QCryptographicHash::hash(email.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return m_backend.options().deviceKeyPrefix + QString::fromLatin1(hash);
}

QCoro::Task<QJsonObject> ParseCloudAuth::logIn(QString email, QString password)
{
    const QString entry = deviceKeyEntry(email);
    std::optional<QString> deviceKey;
    try {
        QCoro::Task<std::optional<QString>> read = m_backend.credentials().readSecret(entry);
        deviceKey = co_await std::move(read);
    } catch (const CredentialError&) {
    }
    QJsonObject body{{QStringLiteral("username"), email}, {QStringLiteral("password"), password}};
    // An empty stored key is treated like no key.
    if (deviceKey && !deviceKey->isEmpty())
        body.insert(QStringLiteral("deviceKey"), *deviceKey);
    QCoro::Task<QJsonObject> login = m_backend.request("POST", QStringLiteral("/login"), body);
    const QJsonObject reply = co_await std::move(login);
    const QString given = reply.value(QStringLiteral("deviceKey")).toString();
    // The comparison with std::optional is true when no key was stored. A new non-empty key is
    // saved once and left alone when the server repeats it.
    if (!given.isEmpty() && given != deviceKey) {
        try {
            QCoro::Task<> keep = m_backend.credentials().writeSecret(entry, given);
            co_await std::move(keep);
        } catch (const CredentialError&) {
            // Without a credential store this device is a stranger at every sign-in.
        }
    }
    co_return reply;
}

QCoro::Task<CloudUser> ParseCloudAuth::signIn(const QString& email, const QString& password)
{
    const QString address = normalisedEmail(email);
    // Kept so that a failed sign-in leaves the existing session working. The token is cleared for
    // the attempt itself so the login request carries no session.
    const QString previous = m_backend.sessionToken();
    m_backend.setSessionToken({});
    QJsonObject reply;
    try {
        QCoro::Task<QJsonObject> login = logIn(address, password);
        reply = co_await std::move(login);
    } catch (const CloudError& error) {
        m_backend.setSessionToken(previous);
        // A wrong password, which the server reports under codes mapped to unknown or
        // invalid-argument, becomes invalid-credential. Outages and other named kinds keep their
        // text.
        if (error.text().startsWith(QLatin1String("unknown: ")) || error.text().startsWith(QLatin1String("invalid-argument")))
            throw CloudError(QStringLiteral("invalid-credential: the e-mail address or the password is wrong"));
        throw;
    }
    QCoro::Task<> start = startSession(reply.value(QStringLiteral("objectId")).toString(), address,
                                       reply.value(QStringLiteral("sessionToken")).toString());
    co_await std::move(start);
    co_return CloudUser(*m_user);
}

QCoro::Task<> ParseCloudAuth::signOut()
{
    // Without a token there is no server session to end, so only local state is cleared.
    if (!m_backend.sessionToken().isEmpty()) {
        try {
            QCoro::Task<QJsonObject> logout = m_backend.request("POST", QStringLiteral("/logout"), {});
            co_await std::move(logout);
        } catch (const CloudError&) {
            // The session ends on this machine either way; the server expires what it keeps.
        }
    }
    QCoro::Task<> end = endSession();
    co_await std::move(end);
}

QCoro::Task<> ParseCloudAuth::sendPasswordResetEmail(const QString& email)
{
    const QString address = normalisedEmail(email);
    QCoro::Task<QJsonObject> reset = m_backend.request("POST", QStringLiteral("/requestPasswordReset"), {{QStringLiteral("email"), address}});
    co_await std::move(reset);
}

QCoro::Task<> ParseCloudAuth::updatePassword(const QString& newPassword)
{
    // Copied, because the await below may end the session and reset m_user.
    const CloudUser user = requireUser("changing the password");
    checkPasswordStrength(newPassword);
    QCoro::Task<QJsonObject> change =
        m_backend.request("PUT", QStringLiteral("/users/") + user.uid, {{QStringLiteral("password"), newPassword}});
    const QJsonObject reply = co_await std::move(change);
    // A new password ends every session; the server gives this one a new token.
    const QString token = reply.value(QStringLiteral("sessionToken")).toString();
    // When the reply has no token, the current token is kept unchanged.
    if (!token.isEmpty()) {
        m_backend.setSessionToken(token);
        try {
            QCoro::Task<> keep = m_backend.credentials().writeSecret(m_backend.options().credentialKey, token);
            co_await std::move(keep);
        } catch (const CredentialError&) {
        }
    }
}

QCoro::Task<> ParseCloudAuth::deleteUser()
{
    const CloudUser user = requireUser("deleting the account");
    // If the server refuses, the call throws here and local state stays untouched.
    QCoro::Task<QJsonObject> removal = m_backend.request("DELETE", QStringLiteral("/users/") + user.uid, {});
    co_await std::move(removal);
    try {
        // Forgets this device's key for the deleted address before ending the session locally.
        QCoro::Task<> forgetDevice = m_backend.credentials().removeSecret(deviceKeyEntry(user.email));
        co_await std::move(forgetDevice);
    } catch (const CredentialError&) {
    }
    QCoro::Task<> end = endSession();
    co_await std::move(end);
}

QCoro::Task<> ParseCloudAuth::checkRecentLogin()
{
    // Fails locally when no one is signed in. Otherwise the server function decides and throws its
    // own CloudError; its result is ignored.
    requireUser("this operation");
    // The server judges the session's age by its own clock, as it does for the operations.
    QCoro::Task<QJsonValue> check = m_backend.call(QStringLiteral("gh_checkRecentSignIn"), {});
    co_await std::move(check);
}

QCoro::Task<> ParseCloudAuth::reauthenticate(const QString& password)
{
    const CloudUser user = requireUser("signing in again");
    const QString previous = m_backend.sessionToken();
    QJsonObject reply;
    // Same pattern as signIn: the login goes out without a session, and a failure restores the
    // previous token with the same error mapping.
    m_backend.setSessionToken({});
    try {
        QCoro::Task<QJsonObject> login = logIn(user.email, password);
        reply = co_await std::move(login);
    } catch (const CloudError& error) {
        m_backend.setSessionToken(previous);
        if (error.text().startsWith(QLatin1String("unknown: ")) || error.text().startsWith(QLatin1String("invalid-argument")))
            throw CloudError(QStringLiteral("invalid-credential: the password is wrong"));
        throw;
    }
    // The older session of this machine ends.
    try {
        // Restores the old token so that /logout ends the older session and not the new one.
        // startSession then installs the new token. The uid and e-mail of the current user are
        // kept rather than read from the reply.
        m_backend.setSessionToken(previous);
        QCoro::Task<QJsonObject> logout = m_backend.request("POST", QStringLiteral("/logout"), {});
        co_await std::move(logout);
    } catch (const CloudError&) {
    }
    QCoro::Task<> start = startSession(user.uid, user.email, reply.value(QStringLiteral("sessionToken")).toString());
    co_await std::move(start);
}

// --- documents ---------------------------------------------------------------------------------

ParseCloudDocuments::ParseCloudDocuments(ParseCloudBackend& backend) : CloudDocuments(&backend), m_backend(backend) {}

QCoro::Task<DocumentSnapshot> ParseCloudDocuments::get(const QString& documentPath)
{
    // The snapshot's id and path come from the requested path, so a document that does not exist
    // still gets an id and path, with exists false and empty data.
    const QStringList segments = local::documentSegments(documentPath);
    QCoro::Task<QJsonValue> task = m_backend.call(QStringLiteral("gh_get"), {{QStringLiteral("path"), joined(segments)}});
    const QJsonObject reply = (co_await std::move(task)).toObject();
    DocumentSnapshot snapshot;
    snapshot.id = segments.last();
    snapshot.path = joined(segments);
    snapshot.exists = reply.value(QStringLiteral("exists")).toBool();
    if (snapshot.exists)
        snapshot.data = decodeDocument(reply.value(QStringLiteral("data")));
    co_return snapshot;
}

QCoro::Task<> ParseCloudDocuments::write(QString op, QString path, QVariantMap data)
{
    QJsonObject params{{QStringLiteral("op"), op}, {QStringLiteral("path"), path}};
    // A delete sends only op and path.
    if (op != QLatin1String("delete"))
        params.insert(QStringLiteral("data"), encodeWrite(data));
    // Created after the data is encoded, so a value that cannot be encoded throws without touching
    // the write count. Streams hold their refreshes until this call ends.
    WriteInFlight inFlight(m_backend);
    QCoro::Task<QJsonValue> task = m_backend.call(QStringLiteral("gh_write"), params);
    co_await std::move(task);
}

QCoro::Task<> ParseCloudDocuments::set(const QString& documentPath, const QVariantMap& data, bool merge)
{
    const QString path = joined(local::documentSegments(documentPath));
    // merge chooses the "merge" op over "set"; the server decides what each op does.
    QCoro::Task<> task = write(merge ? QStringLiteral("merge") : QStringLiteral("set"), path, data);
    co_await std::move(task);
}

QCoro::Task<> ParseCloudDocuments::update(const QString& documentPath, const QVariantMap& data)
{
    const QString path = joined(local::documentSegments(documentPath));
    QCoro::Task<> task = write(QStringLiteral("update"), path, data);
    co_await std::move(task);
}

QCoro::Task<> ParseCloudDocuments::remove(const QString& documentPath)
{
    const QString path = joined(local::documentSegments(documentPath));
    QCoro::Task<> task = write(QStringLiteral("delete"), path, {});
    co_await std::move(task);
}

QCoro::Task<QString> ParseCloudDocuments::add(const QString& collectionPath, const QVariantMap& data)
{
    const QString path = joined(local::collectionSegments(collectionPath));
    QJsonObject params{{QStringLiteral("op"), QStringLiteral("add")}, {QStringLiteral("path"), path}, {QStringLiteral("data"), encodeWrite(data)}};
    WriteInFlight inFlight(m_backend);
    QCoro::Task<QJsonValue> task = m_backend.call(QStringLiteral("gh_write"), params);
    const QJsonValue reply = co_await std::move(task);
    // Returns the id of the new document; if the reply has none, the result is an empty string.
    co_return reply.toObject().value(QStringLiteral("id")).toString();
}

QCoro::Task<QList<DocumentSnapshot>> ParseCloudDocuments::query(const Query& q)
{
    const QString collection = joined(local::collectionSegments(q.collectionPath));
    // A limit of 0 is sent as it is; only negative limits are refused here.
    if (q.limit < 0)
        throw CloudError(QStringLiteral("invalid-argument: a query limit cannot be negative"));
    QJsonObject params{{QStringLiteral("path"), collection}, {QStringLiteral("limit"), q.limit}};
    // The equality filter is added only when a field is named. The value goes through the wire
    // codec with "where" as the field name used in its errors.
    if (!q.whereField.isEmpty()) {
        params.insert(QStringLiteral("whereField"), wireFieldName(q.whereField));
        params.insert(QStringLiteral("whereValue"), encodeValue(q.whereEquals, QStringLiteral("where")));
    }
    if (!q.orderByDescending.isEmpty())
        params.insert(QStringLiteral("orderBy"), wireFieldName(q.orderByDescending));
    QCoro::Task<QJsonValue> task = m_backend.call(QStringLiteral("gh_query"), params);
    const QJsonValue reply = co_await std::move(task);
    QList<DocumentSnapshot> result;
    // Rows are kept in the order the server returns them.
    for (const QJsonValue& row : reply.toArray())
        result.append(snapshotOf(collection, row.toObject()));
    co_return result;
}

CloudStream* ParseCloudDocuments::watchQuery(const Query& query, QObject* parent)
{
    // The fetch holds a guarded pointer. Once the documents object is gone, fetching throws
    // "cancelled", which is not "unavailable", so the stream fails for good.
    QPointer<ParseCloudDocuments> self(this);
    auto* stream = new ParseCloudStream(
        m_backend,
        [self, query]() -> QCoro::Task<QList<DocumentSnapshot>> {
            if (!self)
                throw CloudError(QStringLiteral("cancelled: the cloud back end has been shut down"));
            return self->query(query);
        },
        parent);
    QStringList segments;
    try {
        segments = local::collectionSegments(query.collectionPath);
    } catch (const CloudError&) {
    }
    if (!segments.isEmpty())
        m_backend.live()->subscribe(segments.first(), {{QStringLiteral("coll"), joined(segments)}}, stream, [stream] { stream->refresh(); });
    connect(m_backend.auth(), &CloudAuth::authStateChanged, stream, [stream] { stream->refresh(); });
    // Queued so the caller can connect to changed and failed before the first result arrives.
    QMetaObject::invokeMethod(stream, [stream] { stream->refresh(); }, Qt::QueuedConnection);
    return stream;
}

CloudStream* ParseCloudDocuments::watchDocument(const QString& documentPath, QObject* parent)
{
    QPointer<ParseCloudDocuments> self(this);
    auto* stream = new ParseCloudStream(
        m_backend,
        [self, documentPath]() -> QCoro::Task<QList<DocumentSnapshot>> {
            if (!self)
                throw CloudError(QStringLiteral("cancelled: the cloud back end has been shut down"));
            QCoro::Task<DocumentSnapshot> task = self->get(documentPath);
            const DocumentSnapshot snapshot = co_await std::move(task);
            co_return QList<DocumentSnapshot>{snapshot};
        },
        parent);
    QStringList segments;
    try {
        segments = local::documentSegments(documentPath);
    } catch (const CloudError&) {
    }
    if (!segments.isEmpty()) {
        // The filter names the parent collection (all segments except the last) and the document
        // id (the last segment).
        const QJsonObject where{{QStringLiteral("coll"), joined(segments.mid(0, segments.size() - 1))},
                                {QStringLiteral("docId"), segments.last()}};
        m_backend.live()->subscribe(segments.first(), where, stream, [stream] { stream->refresh(); });
    }
    connect(m_backend.auth(), &CloudAuth::authStateChanged, stream, [stream] { stream->refresh(); });
    QMetaObject::invokeMethod(stream, [stream] { stream->refresh(); }, Qt::QueuedConnection);
    return stream;
}

// --- storage -----------------------------------------------------------------------------------

ParseCloudStorage::ParseCloudStorage(ParseCloudBackend& backend) : CloudStorage(&backend), m_backend(backend) {}

QCoro::Task<> ParseCloudStorage::putFile(const QString& storagePath, const QString& localFile)
{
    // Checked before the file is opened, so a bad path fails without reading anything. The file is
    // read into memory in full.
    checkedStoragePath(storagePath);
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw CloudError(QStringLiteral("invalid-argument: cannot read %1: %2").arg(localFile, file.errorString()));
    const QByteArray bytes = file.readAll();
    QCoro::Task<> put = putBytes(storagePath, bytes, {});
    co_await std::move(put);
}

QCoro::Task<> ParseCloudStorage::putBytes(const QString& storagePath, const QByteArray& bytes, const QString& contentType)
{
    const QString path = checkedStoragePath(storagePath);
    // The bytes travel base64-encoded inside the JSON body, so the request is about a third larger
    // than the file.
    QJsonObject params{{QStringLiteral("path"), path}, {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())}};
    if (!contentType.isEmpty())
        params.insert(QStringLiteral("contentType"), contentType);
    QCoro::Task<QJsonValue> task = m_backend.call(QStringLiteral("gh_storagePut"), params);
    co_await std::move(task);
}

QCoro::Task<QUrl> ParseCloudStorage::downloadUrl(const QString& storagePath)
{
    const QString path = checkedStoragePath(storagePath);
    QCoro::Task<QJsonValue> task = m_backend.call(QStringLiteral("gh_storageUrl"), {{QStringLiteral("path"), path}});
    const QJsonValue reply = co_await std::move(task);
    const QUrl url(reply.toObject().value(QStringLiteral("url")).toString());
    // An absent "url" field gives an empty QUrl, which is invalid. A relative address is refused
    // too, so callers always get an absolute URL.
    if (!url.isValid() || url.isRelative())
        throw CloudError(QStringLiteral("unavailable: the cloud server gave no download address"));
    co_return url;
}

QCoro::Task<> ParseCloudStorage::remove(const QString& storagePath)
{
    const QString path = checkedStoragePath(storagePath);
    // Sent without a write guard, so open streams do not wait for storage deletions.
    QCoro::Task<QJsonValue> task = m_backend.call(QStringLiteral("gh_storageDelete"), {{QStringLiteral("path"), path}});
    co_await std::move(task);
}

}  // namespace gridhawk::cloud::parse
