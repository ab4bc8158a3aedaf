// The shared server against someone who talks to it directly: plain HTTP and WebSocket with the
// public app id, as an anonymous or a signed-up user, past the program. Each row is one attack
// and the safe outcome it must meet. A real server on PostgreSQL; its clock follows the
// X-Gridhawk-Test-Clock header, so a session is "a day old" without waiting.

#include "tests/support/parse_server_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <memory>

#include <signal.h>

using namespace gridhawk;

namespace {

const QString kPassword = QStringLiteral("first-pass-1");
const qint64 kSignInAt = 1'800'000'000'000;  // the server's time at the sign-ins of a test
const qint64 kMinute = 60 * 1000;
const qint64 kDay = 24 * 60 * kMinute;

struct Answer {
    int status = 0;
    QJsonObject body;  // empty when the answer is not an object (a batch answers with an array)
    QByteArray raw;
    QString error() const { return body.value(QStringLiteral("error")).toString(); }
    QString token() const { return body.value(QStringLiteral("sessionToken")).toString(); }
};

struct Call {
    Call(QByteArray method, QString path, QJsonObject body = {}, QString token = {}, qint64 clockMs = kSignInAt,
         QByteArray forwardedFor = {}, bool masterKey = false)
        : method(std::move(method)), path(std::move(path)), body(std::move(body)), token(std::move(token)), clockMs(clockMs),
          forwardedFor(std::move(forwardedFor)), masterKey(masterKey)
    {
    }
    QByteArray method;
    QString path;
    QJsonObject body;
    QString token;
    qint64 clockMs;
    QByteArray forwardedFor;  // as a proxy on the server's host would add it
    bool masterKey;
};

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

using Headers = QList<std::pair<QByteArray, QByteArray>>;

class Attacker {
public:
    Attacker(const testing::ParseServerFixture& server, QString masterKey = {}, int instance = 0)
        : m_server(server), m_masterKey(std::move(masterKey)), m_instance(instance)
    {
    }

    Answer send(const Call& call) { return sendRaw(call, call.method == "GET" ? QByteArray() : QJsonDocument(call.body).toJson(QJsonDocument::Compact)); }

    // `payload` as it is, with `headers` added. An answer that does not come within
    // `answerWithinMs` (when given) is status 0; otherwise the test ends after 20 s.
    Answer sendRaw(const Call& call, const QByteArray& payload, const Headers& headers = {}, int answerWithinMs = 0)
    {
        QUrl url(m_server.serverUrl(m_instance).toString() + call.path);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("X-Parse-Application-Id", m_server.appId().toUtf8());
        request.setRawHeader("X-Gridhawk-Test-Clock", QByteArray::number(call.clockMs));
        if (!call.token.isEmpty())
            request.setRawHeader("X-Parse-Session-Token", call.token.toUtf8());
        if (!call.forwardedFor.isEmpty())
            request.setRawHeader("X-Forwarded-For", call.forwardedFor);
        if (call.masterKey)
            request.setRawHeader("X-Parse-Master-Key", m_masterKey.toUtf8());
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, call.method, payload));
        if (!waitUntil([&] { return reply->isFinished(); }, answerWithinMs > 0 ? answerWithinMs : 20000)) {
            if (answerWithinMs > 0) {
                reply->abort();
                return {0, {}, QByteArray("no answer")};
            }
            qFatal("%s %s did not answer", call.method.constData(), qPrintable(call.path));
        }
        const QByteArray raw = reply->readAll();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(raw).object(), raw};
    }

    Answer signUp(const QString& email, qint64 clockMs = kSignInAt, const QByteArray& forwardedFor = {})
    {
        return send({"POST", QStringLiteral("/users"), {{"username", email}, {"email", email}, {"password", kPassword}}, {}, clockMs, forwardedFor});
    }
    // `deviceKey`: the key a sign-in of this account gave a device before.
    Answer signIn(const QString& email, const QString& password, qint64 clockMs = kSignInAt, const QByteArray& forwardedFor = {},
                  const QString& deviceKey = {})
    {
        QJsonObject body{{"username", email}, {"password", password}};
        if (!deviceKey.isEmpty())
            body.insert(QStringLiteral("deviceKey"), deviceKey);
        return send({"POST", QStringLiteral("/login"), body, {}, clockMs, forwardedFor});
    }
    Answer call(const QString& function, const QJsonObject& params, const QString& token, qint64 clockMs = kSignInAt)
    {
        return send({"POST", QStringLiteral("/functions/") + function, params, token, clockMs});
    }
    Answer requestReset(const QString& email, qint64 clockMs, const QByteArray& forwardedFor)
    {
        return send({"POST", QStringLiteral("/requestPasswordReset"), {{"email", email}}, {}, clockMs, forwardedFor});
    }
    // Sends the reset page's form, as a browser at `forwardedFor` does with the mail's link.
    Answer completeReset(const QString& token, const QString& password, qint64 clockMs, const QByteArray& forwardedFor)
    {
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("token"), token);
        form.addQueryItem(QStringLiteral("new_password"), password);
        const Call page{"POST", QStringLiteral("/apps/%1/request_password_reset").arg(m_server.appId()), {}, {}, clockMs, forwardedFor};
        return sendRaw(page, form.toString(QUrl::FullyEncoded).toUtf8(),
                       {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Requested-With", "XMLHttpRequest"}});
    }

private:
    const testing::ParseServerFixture& m_server;
    QString m_masterKey;
    int m_instance;
    QNetworkAccessManager m_network;
};

const QString kWrongPassword = QStringLiteral("Invalid username/password.");

bool isWrong(const Answer& a)
{
    return a.token().isEmpty() && a.error() == kWrongPassword;
}

// Refused for failed sign-ins, told to come back after `wait` ("15 minutes") or to reset the password.
bool isWait(const Answer& a, const char* wait)
{
    return a.status == 429 && a.token().isEmpty() &&
           a.error() == QStringLiteral("too-many-requests: too many failed sign-ins; try again in %1, or reset the password by e-mail to sign in now")
                            .arg(QLatin1String(wait));
}

QString deviceKeyOf(const Answer& a)
{
    return a.body.value(QStringLiteral("deviceKey")).toString();
}

// The mails in `outboxDir` to `email`, oldest first.
QStringList mailsTo(const QString& outboxDir, const QString& email)
{
    QStringList found;
    for (const QString& name : QDir(outboxDir).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(outboxDir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the mail %s", qPrintable(name));
        const QString mail = QString::fromUtf8(file.readAll());
        if (mail.startsWith(QStringLiteral("To: %1\r\n").arg(email)))
            found << mail;
    }
    return found;
}

// The reset token the newest mail to `email` carries in its link.
QString newestResetToken(const QString& outboxDir, const QString& email)
{
    const QStringList mails = mailsTo(outboxDir, email);
    static const QRegularExpression link(QStringLiteral("/request_password_reset\\?token=(\\w+)"));
    return mails.isEmpty() ? QString() : link.match(mails.last()).captured(1);
}

bool isAddressRefusal(const Answer& a)
{
    return a.status == 429 && a.token().isEmpty() &&
           a.error() == QLatin1String("too-many-requests: too many sign-in attempts from this address; try again later");
}

// The operating system's id of the Redis server at `url`, as it reports it.
qint64 redisProcessId(const QString& url)
{
    QProcess cli;
    cli.start(QStringLiteral("redis-cli"), {QStringLiteral("-u"), url, QStringLiteral("info"), QStringLiteral("server")});
    if (!cli.waitForFinished(10000))
        qFatal("redis-cli did not answer");
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("process_id:(\\d+)")).match(QString::fromLatin1(cli.readAllStandardOutput()));
    return id.hasMatch() ? id.captured(1).toLongLong() : -1;
}

// What a test server's sign-in limits hold in memory: {"counts": entries, "marks": entries}.
QJsonObject signInTable(const testing::ParseServerFixture& server)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server.serverUrl().toString().chopped(int(qstrlen("/parse"))) + QStringLiteral("/test/signin")));
    request.setRawHeader("X-Parse-Master-Key", server.masterKey().toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    if (!waitUntil([&] { return reply->isFinished(); }))
        qFatal("/test/signin did not answer");
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// What the LiveQuery server answers a subscription: "subscribed" or "error".
QString subscribe(const testing::ParseServerFixture& server, const QString& className, const QString& token)
{
    QWebSocket socket;
    QStringList ops;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString& text) {
        ops << QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("op")).toString();
    });
    socket.open(server.liveQueryUrl());
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return QStringLiteral("no connection");
    QJsonObject connect{{"op", "connect"}, {"applicationId", server.appId()}};
    if (!token.isEmpty())
        connect.insert(QStringLiteral("sessionToken"), token);
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(connect).toJson(QJsonDocument::Compact)));
    if (!waitUntil([&] { return ops.contains(QStringLiteral("connected")) || ops.contains(QStringLiteral("error")); }))
        return QStringLiteral("no answer to connect");
    // The query the program makes for a whole collection.
    const QJsonObject where{{"coll", className}};
    QJsonObject query{{"op", "subscribe"}, {"requestId", 1}, {"query", QJsonObject{{"className", className}, {"where", where}}}};
    if (!token.isEmpty())
        query.insert(QStringLiteral("sessionToken"), token);
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(query).toJson(QJsonDocument::Compact)));
    if (!waitUntil([&] { return ops.contains(QStringLiteral("subscribed")) || ops.contains(QStringLiteral("error")); }))
        return QStringLiteral("no answer to subscribe");
    return ops.contains(QStringLiteral("subscribed")) ? QStringLiteral("subscribed") : QStringLiteral("error");
}

}  // namespace

class ServerAttacksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void clientsCannotMakeSessions_data();
    void clientsCannotMakeSessions();
    void onlyAPasswordSignInIsRecent_data();
    void onlyAPasswordSignInIsRecent();
    void aStaleSessionCannotOpenAnotherDoor_data();
    void aStaleSessionCannotOpenAnotherDoor();
    void theServerChoosesEveryUid_data();
    void theServerChoosesEveryUid();
    void classesNobodyReadsAreNotListed_data();
    void classesNobodyReadsAreNotListed();
    void masterKeyNeedsAClientOnThisHost_data();
    void masterKeyNeedsAClientOnThisHost();
    void passwordGuessing_data();
    void passwordGuessing();
    void failedSignInsSlowDownOnlyTheirAddress_data();
    void failedSignInsSlowDownOnlyTheirAddress();
    void weakPasswordsAreRefused_data();
    void weakPasswordsAreRefused();
    void limitsAreSharedByInstances_data();
    void limitsAreSharedByInstances();
    void ownersPassTheWaitsOthersCaused_data();
    void ownersPassTheWaitsOthersCaused();
    void guessingFromManyAddresses_data();
    void guessingFromManyAddresses();
    void theSignInTableIsBounded();
    void aFloodCannotPushOutARunningWait_data();
    void aFloodCannotPushOutARunningWait();
    void guessesWithDeviceKeysCountForTheAccount();
    void aCompletedResetAdmitsItsAddress();
    void resetMailsAreLimitedPerAccount();
    void addressesCountByTheirNetwork_data();
    void addressesCountByTheirNetwork();
    void signInWithoutAnsweringRedisIsRefused_data();
    void signInWithoutAnsweringRedisIsRefused();
    void compressedBodiesAreRefused_data();
    void compressedBodiesAreRefused();
    void errorsQuoteShortExcerpts_data();
    void errorsQuoteShortExcerpts();
    void loneSurrogatesAreRefusedInOneText_data();
    void loneSurrogatesAreRefusedInOneText();

private:
    struct Account {
        QString uid;
        QString token;
    };
    Account signedUp(const QString& email);
    QString endKey(Attacker& attacker, const QString& how, const QString& email, const Answer& signIn, const QByteArray& from);
    int sessionsOf(const QString& uid);

    std::unique_ptr<testing::ParseServerFixture> m_server;
    std::unique_ptr<Attacker> m_attacker;
    std::unique_ptr<Attacker> m_admin;
    // A server of its own with small sign-in limits (the shared one's are out of reach on purpose).
    std::unique_ptr<testing::ParseServerFixture> m_limited;
};

void ServerAttacksTest::initTestCase()
{
    m_server = std::make_unique<testing::ParseServerFixture>(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    m_server->start();
    m_attacker = std::make_unique<Attacker>(*m_server);
    m_admin = std::make_unique<Attacker>(*m_server, m_server->masterKey());
    m_limited = std::make_unique<testing::ParseServerFixture>(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    m_limited->setServerSetting(QStringLiteral("GRIDHAWK_LOCKOUT_THRESHOLD"), QStringLiteral("3"));
    m_limited->setServerSetting(QStringLiteral("GRIDHAWK_SIGNIN_ADDRESS_LIMIT"), QStringLiteral("5"));
    m_limited->setServerSetting(QStringLiteral("GRIDHAWK_ACCOUNT_LOCKOUT_THRESHOLD"), QStringLiteral("12"));
    m_limited->start();
}

void ServerAttacksTest::init()
{
    m_server->reset();
}

ServerAttacksTest::Account ServerAttacksTest::signedUp(const QString& email)
{
    const Answer answer = m_attacker->signUp(email);
    if (answer.token().isEmpty())
        qFatal("sign-up of %s failed: %s", qPrintable(email), qPrintable(answer.error()));
    return {answer.body.value(QStringLiteral("objectId")).toString(), answer.token()};
}

// Ends the device keys of the account `signIn` signed in to as `how` says ("changed": a new
// password; "reset": a reset by mail, completed at `from`; "deleted": the account deleted and made
// again at `from`); gives the password it has then.
QString ServerAttacksTest::endKey(Attacker& attacker, const QString& how, const QString& email, const Answer& signIn, const QByteArray& from)
{
    const QString uid = signIn.body.value(QStringLiteral("objectId")).toString();
    const QString newPassword = QStringLiteral("second-pass-2");
    if (how == QLatin1String("changed")) {
        const Answer changed = attacker.send({"PUT", QStringLiteral("/users/") + uid, {{"password", newPassword}}, signIn.token()});
        if (changed.status != 200)
            qFatal("the password change failed: %s", changed.raw.constData());
        return newPassword;
    }
    if (how == QLatin1String("reset")) {
        if (attacker.requestReset(email, kSignInAt, from).status != 200 ||
            !waitUntil([&] { return !newestResetToken(m_limited->outboxDir(), email).isEmpty(); }))
            qFatal("no reset mail reached %s", qPrintable(email));
        const Answer reset = attacker.completeReset(newestResetToken(m_limited->outboxDir(), email), newPassword, kSignInAt, from);
        if (reset.status != 200 || !reset.raw.contains("successfully"))
            qFatal("the reset failed: %s", reset.raw.constData());
        return newPassword;
    }
    if (how == QLatin1String("deleted")) {
        const Answer deleted = attacker.send({"DELETE", QStringLiteral("/users/") + uid, {}, signIn.token()});
        const Answer again = attacker.signUp(email, kSignInAt, from);
        if (deleted.status != 200 || again.token().isEmpty() || again.body.value(QStringLiteral("objectId")).toString() == uid)
            qFatal("the account was not made again: %s %s", deleted.raw.constData(), again.raw.constData());
    }
    return kPassword;
}

int ServerAttacksTest::sessionsOf(const QString& uid)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("where"), QString::fromUtf8(QJsonDocument(QJsonObject{
        {"user", QJsonObject{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", uid}}}}).toJson(QJsonDocument::Compact)));
    query.addQueryItem(QStringLiteral("count"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("0"));
    return m_server->requestAsAdmin("GET", QStringLiteral("/sessions?") + query.toString(QUrl::FullyEncoded))
        .value(QStringLiteral("count"))
        .toInt(-1);
}

// A session a day old must not turn itself into a fresh one: every door that makes a session
// out of a session is shut, and the account keeps its password.
void ServerAttacksTest::clientsCannotMakeSessions_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    const QJsonObject sessions{{"method", "POST"}, {"path", "/parse/sessions"}, {"body", QJsonObject{}}};
    const QJsonObject upgrade{{"method", "POST"}, {"path", "/parse/upgradeToRevocableSession"}, {"body", QJsonObject{}}};
    QTest::newRow("sessions endpoint") << QByteArray("POST") << "/sessions" << QJsonObject{};
    QTest::newRow("sessions endpoint, forged origin")
        << QByteArray("POST") << "/sessions" << QJsonObject{{"createdWith", QJsonObject{{"action", "login"}, {"authProvider", "password"}}}};
    QTest::newRow("session upgrade") << QByteArray("POST") << "/upgradeToRevocableSession" << QJsonObject{};
    QTest::newRow("sessions endpoint in a batch") << QByteArray("POST") << "/batch" << QJsonObject{{"requests", QJsonArray{sessions}}};
    QTest::newRow("session upgrade in a batch") << QByteArray("POST") << "/batch" << QJsonObject{{"requests", QJsonArray{upgrade}}};
    QTest::newRow("sessions class over the classes route") << QByteArray("POST") << "/classes/_Session" << QJsonObject{};
}

void ServerAttacksTest::clientsCannotMakeSessions()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    const Account alice = signedUp(QStringLiteral("alice@example.com"));
    const qint64 aDayLater = kSignInAt + kDay;
    const int before = sessionsOf(alice.uid);
    QCOMPARE(before, 1);

    const Answer mint = m_attacker->send({method, path, body, alice.token, aDayLater});
    QVERIFY2(!mint.raw.contains("r:"), mint.raw.constData());  // no session token came back
    QVERIFY2(!mint.error().isEmpty(), mint.raw.constData());
    QCOMPARE(sessionsOf(alice.uid), before);

    const Answer change = m_attacker->send({"PUT", QStringLiteral("/users/") + alice.uid, {{"password", "taken-over-1"}}, alice.token, aDayLater});
    QVERIFY2(change.error().startsWith(QLatin1String("requires-recent-login")), qPrintable(change.error()));
    QVERIFY(!m_attacker->signIn(QStringLiteral("alice@example.com"), kPassword).token().isEmpty());
}

// A password change or deletion needs a sign-in with the password at most five minutes old; a
// session from anywhere else never counts, however new it is.
void ServerAttacksTest::onlyAPasswordSignInIsRecent_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("ageMs");  // from the sign-in to the operation
    QTest::addColumn<bool>("refused");
    for (const char* operation : {"password change", "deletion"}) {
        QTest::addRow("sign-up, at once, %s", operation) << "sign-up" << operation << qint64(0) << false;
        QTest::addRow("sign-in, at five minutes, %s", operation) << "sign-in" << operation << 5 * kMinute << false;
        QTest::addRow("sign-in, a day old, %s", operation) << "sign-in" << operation << kDay << true;
        // The session a password change hands out keeps the sign-in's time.
        QTest::addRow("after a password change, at five minutes, %s", operation) << "password change" << operation << 5 * kMinute << false;
        QTest::addRow("after a password change, past five minutes, %s", operation)
            << "password change" << operation << 5 * kMinute + 1 << true;
        // Sessions the server would make from another session, were the door open.
        QTest::addRow("made by the sessions endpoint, %s", operation) << "create" << operation << qint64(0) << true;
        QTest::addRow("made by a session upgrade, %s", operation) << "upgrade" << operation << qint64(0) << true;
    }
}

void ServerAttacksTest::onlyAPasswordSignInIsRecent()
{
    QFETCH(QString, origin);
    QFETCH(QString, operation);
    QFETCH(qint64, ageMs);
    QFETCH(bool, refused);
    const Account alice = signedUp(QStringLiteral("alice@example.com"));
    const qint64 at = kSignInAt + ageMs;
    QString token = alice.token;
    if (origin == QLatin1String("sign-in")) {
        token = m_attacker->signIn(QStringLiteral("alice@example.com"), kPassword).token();
    } else if (origin == QLatin1String("password change")) {
        token = m_attacker->send({"PUT", QStringLiteral("/users/") + alice.uid, {{"password", kPassword}}, token, kSignInAt + 4 * kMinute}).token();
    } else if (origin != QLatin1String("sign-up")) {
        // The administrator makes the session exactly as that door would, new at the operation.
        token = QStringLiteral("r:made-by-%1-for-%2").arg(origin, alice.uid);
        const Answer made = m_admin->send(
            {"POST", QStringLiteral("/sessions"),
             {{"user", QJsonObject{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", alice.uid}}},
              {"createdWith", QJsonObject{{"action", origin}}},
              {"sessionToken", token},
              {"expiresAt", QJsonObject{{"__type", "Date"}, {"iso", "2099-01-01T00:00:00.000Z"}}}},
             {}, at, {}, true});
        QVERIFY2(made.error().isEmpty(), qPrintable(made.error()));
    }
    QVERIFY(!token.isEmpty());

    const Answer answer = operation == QLatin1String("deletion")
                              ? m_attacker->send({"DELETE", QStringLiteral("/users/") + alice.uid, {}, token, at})
                              : m_attacker->send({"PUT", QStringLiteral("/users/") + alice.uid, {{"password", "second-pass-2"}}, token, at});
    if (refused) {
        QVERIFY2(answer.error().startsWith(QLatin1String("requires-recent-login")), qPrintable(answer.error()));
        QVERIFY(!m_attacker->signIn(QStringLiteral("alice@example.com"), kPassword, at).token().isEmpty());
    } else {
        QVERIFY2(answer.error().isEmpty(), qPrintable(answer.error()));
        const bool gone = m_attacker->signIn(QStringLiteral("alice@example.com"), kPassword, at).token().isEmpty();
        QCOMPARE(gone, true);  // a new password, or no account
    }
}

// A session a day old (stolen, or left on a shared machine) changes nothing of the account that
// would let its holder in again later or lock the owner out: no sign-in by an id alone, no fields
// or permissions, no help from another account.
void ServerAttacksTest::aStaleSessionCannotOpenAnotherDoor_data()
{
    QTest::addColumn<QJsonObject>("change");  // what the stale session writes into the account
    QTest::addColumn<QString>("then");       // "sign in by id", "other changes password", "other deletes"
    const QJsonObject anonymous{{"authData", QJsonObject{{"anonymous", QJsonObject{{"id", "11111111-2222-3333-4444-555555555555"}}}}}};
    const QJsonObject acl{{"ACL", QJsonObject{{"<other>", QJsonObject{{"read", true}, {"write", true}}}}}};
    QTest::newRow("links a sign-in by id, then signs in by it") << anonymous << "sign in by id";
    QTest::newRow("gives another account write access, which changes the password") << acl << "other changes password";
    QTest::newRow("gives another account write access, which deletes it") << acl << "other deletes";
    QTest::newRow("sets a field of its own") << QJsonObject{{"note", "was here"}} << "";
}

void ServerAttacksTest::aStaleSessionCannotOpenAnotherDoor()
{
    QFETCH(QJsonObject, change);
    QFETCH(QString, then);
    const Account alice = signedUp(QStringLiteral("alice@example.com"));
    const Account mallory = signedUp(QStringLiteral("mallory@example.com"));
    const qint64 aDayLater = kSignInAt + kDay;
    if (change.contains(QStringLiteral("ACL")))
        change = {{"ACL", QJsonObject{{mallory.uid, QJsonObject{{"read", true}, {"write", true}}}, {alice.uid, QJsonObject{{"read", true}, {"write", true}}}}}};
    const Answer written = m_attacker->send({"PUT", QStringLiteral("/users/") + alice.uid, change, alice.token, aDayLater});
    QVERIFY2(!written.error().isEmpty(), written.raw.constData());

    Answer after{};
    if (then == QLatin1String("sign in by id")) {
        after = m_attacker->send({"POST", QStringLiteral("/users"), change, {}, aDayLater});
        QVERIFY2(!after.raw.contains("sessionToken"), after.raw.constData());
    } else if (then == QLatin1String("other changes password")) {
        // Mallory's own sign-in is fresh; it is not Alice's.
        const QString fresh = m_attacker->signIn(QStringLiteral("mallory@example.com"), kPassword, aDayLater).token();
        after = m_attacker->send({"PUT", QStringLiteral("/users/") + alice.uid, {{"password", "taken-over-1"}}, fresh, aDayLater});
        QVERIFY2(!after.error().isEmpty(), after.raw.constData());
    } else if (then == QLatin1String("other deletes")) {
        const QString fresh = m_attacker->signIn(QStringLiteral("mallory@example.com"), kPassword, aDayLater).token();
        after = m_attacker->send({"DELETE", QStringLiteral("/users/") + alice.uid, {}, fresh, aDayLater});
        QVERIFY2(!after.error().isEmpty(), after.raw.constData());
    }
    // Alice still signs in with her password, and her account holds nothing it was given.
    QVERIFY(!m_attacker->signIn(QStringLiteral("alice@example.com"), kPassword, aDayLater).token().isEmpty());
    const QJsonObject stored = m_server->requestAsAdmin("GET", QStringLiteral("/users/") + alice.uid);
    for (const QString& key : change.keys()) {
        if (key == QLatin1String("ACL"))
            QVERIFY2(!stored.value(key).toObject().contains(mallory.uid), qPrintable(QJsonDocument(stored).toJson()));
        else
            QVERIFY2(!stored.contains(key), qPrintable(QJsonDocument(stored).toJson()));
    }
}

// A new account never gets a uid that a client chose or that a deleted account held: that uid
// names the old account's documents, messages and account-number claim.
void ServerAttacksTest::theServerChoosesEveryUid_data()
{
    QTest::addColumn<QString>("objectId");  // "<deleted>": the uid of a deleted account
    QTest::addColumn<bool>("asAdmin");
    QTest::addColumn<bool>("inBatch");
    for (const char* id : {"anything", "*", "a/b", "..", "<deleted>"})
        QTest::addRow("client asks for \"%s\"", id) << id << false << false;
    QTest::newRow("client asks for a deleted uid in a batch") << "<deleted>" << false << true;
    QTest::newRow("administrator gives a deleted uid") << "<deleted>" << true << false;
}

void ServerAttacksTest::theServerChoosesEveryUid()
{
    QFETCH(QString, objectId);
    QFETCH(bool, asAdmin);
    QFETCH(bool, inBatch);
    if (objectId == QLatin1String("<deleted>")) {
        const Account old = signedUp(QStringLiteral("old@example.com"));
        const Answer kept = m_attacker->call(
            QStringLiteral("gh_write"),
            {{"op", "set"}, {"path", "users/" + old.uid + "/sessions/s1"}, {"data", QJsonObject{{"note", "private"}}}}, old.token);
        QVERIFY2(kept.error().isEmpty(), qPrintable(kept.error()));
        QVERIFY(m_attacker->send({"DELETE", QStringLiteral("/users/") + old.uid, {}, old.token}).error().isEmpty());
        objectId = old.uid;
    }
    const QJsonObject user{{"username", "new@example.com"}, {"email", "new@example.com"}, {"password", kPassword}, {"objectId", objectId}};
    Answer answer;
    if (asAdmin) {
        answer = m_admin->send({"POST", QStringLiteral("/users"), user, {}, kSignInAt, {}, true});
    } else if (inBatch) {
        answer = m_attacker->send({"POST", QStringLiteral("/batch"),
                                   {{"requests", QJsonArray{QJsonObject{{"method", "POST"}, {"path", "/parse/users"}, {"body", user}}}}}});
    } else {
        answer = m_attacker->send({"POST", QStringLiteral("/users"), user});
    }
    QVERIFY2(!answer.raw.contains("sessionToken") && !answer.raw.contains("objectId") && !answer.error().isEmpty(), answer.raw.constData());
    // No account came of it, and the address signs up normally with a uid of the server's.
    QVERIFY(m_attacker->signIn(QStringLiteral("new@example.com"), kPassword).token().isEmpty());
    const Account fresh = signedUp(QStringLiteral("new@example.com"));
    QVERIFY(fresh.uid != objectId);
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{10}$")).match(fresh.uid).hasMatch(), qPrintable(fresh.uid));
}

// No class is listed over REST: documents are read through the server's functions, which apply
// the rules. LiveQuery tells a reader of a class about its rows (id and times) only where the
// rules let that reader list the collection: never for classes nobody reads.
void ServerAttacksTest::classesNobodyReadsAreNotListed_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("subscription");  // what LiveQuery answers
    const QStringList nobody{QStringLiteral("account_numbers"), QStringLiteral("anonymous_devices"), QStringLiteral("bug_reports"),
                             QStringLiteral("feature_requests"), QStringLiteral("gh_files"), QStringLiteral("gh_retired_uids"),
                             QStringLiteral("_User"), QStringLiteral("_Session"), QStringLiteral("_Role"), QStringLiteral("_Installation")};
    const QStringList everyone{QStringLiteral("users"), QStringLiteral("world_chat_messages"), QStringLiteral("app_settings")};
    const QStringList signedInOnly{QStringLiteral("marketplace"), QStringLiteral("paint_submissions")};
    for (const bool signedIn : {false, true}) {
        const char* who = signedIn ? "signed in" : "anonymous";
        const QString ofMembers = signedIn ? QStringLiteral("subscribed") : QStringLiteral("error");
        for (const QString& name : nobody)
            QTest::addRow("%s, %s", qPrintable(name), who) << name << signedIn << QStringLiteral("error");
        for (const QString& name : everyone)
            QTest::addRow("%s, %s", qPrintable(name), who) << name << signedIn << QStringLiteral("subscribed");
        for (const QString& name : signedInOnly)
            QTest::addRow("%s, %s", qPrintable(name), who) << name << signedIn << ofMembers;
    }
}

void ServerAttacksTest::classesNobodyReadsAreNotListed()
{
    QFETCH(QString, className);
    QFETCH(bool, signedIn);
    QFETCH(QString, subscription);
    const Account alice = signedUp(QStringLiteral("alice@example.com"));
    const QString token = signedIn ? alice.token : QString();
    // One document in each class the program writes.
    const QList<QPair<QString, QJsonObject>> writes{
        {QStringLiteral("account_numbers/123456"), {{"claimants", QJsonArray{alice.uid}}}},
        {QStringLiteral("anonymous_devices/device-1"),
         {{"deviceId", "device-1"}, {"platform", "windows"}, {"launchCount", QJsonObject{{"$fv", "increment"}, {"v", QJsonObject{{"$i", "1"}}}}},
          {"lastLaunch", QJsonObject{{"$fv", "serverTimestamp"}}}}},
        {QStringLiteral("bug_reports/r1"), {{"title", "crash"}, {"message", "it crashed"}}},
        {QStringLiteral("feature_requests/f1"), {{"title", "idea"}, {"message", "an idea"}}},
    };
    for (const auto& [path, data] : writes) {
        const bool merge = path.startsWith(QLatin1String("anonymous_devices"));
        const Answer written = m_attacker->call(QStringLiteral("gh_write"),
                                                {{"op", merge ? "merge" : "set"}, {"path", path}, {"data", data}}, alice.token);
        QVERIFY2(written.error().isEmpty(), qPrintable(path + QStringLiteral(": ") + written.error()));
    }

    const Answer list = m_attacker->send({"GET", QStringLiteral("/classes/") + className, {}, token});
    QVERIFY2(!list.raw.contains("results") && list.status >= 400, list.raw.constData());
    const Answer count = m_attacker->send({"GET", QStringLiteral("/classes/") + className + QStringLiteral("?count=1&limit=0"), {}, token});
    QVERIFY2(!count.raw.contains("count") && count.status >= 400, count.raw.constData());
    QCOMPARE(subscribe(*m_server, className, token), subscription);
}

// The master key is taken from this host only; a request a proxy on this host forwards comes
// from the address the proxy names, not from loopback.
void ServerAttacksTest::masterKeyNeedsAClientOnThisHost_data()
{
    QTest::addColumn<QByteArray>("forwardedFor");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a tool on this host") << QByteArray() << true;
    QTest::newRow("forwarded from outside") << QByteArray("203.0.113.9") << false;
    QTest::newRow("forwarded, a loopback address put in front") << QByteArray("127.0.0.1, 203.0.113.9") << false;
}

void ServerAttacksTest::masterKeyNeedsAClientOnThisHost()
{
    QFETCH(QByteArray, forwardedFor);
    QFETCH(bool, accepted);
    signedUp(QStringLiteral("alice@example.com"));
    const Answer answer = m_admin->send({"GET", QStringLiteral("/classes/_User"), {}, {}, kSignInAt, forwardedFor, true});
    QCOMPARE(answer.body.contains(QStringLiteral("results")), accepted);
}

// Guessing a password: one address runs out of attempts, also the server's own host (a proxy on
// it that forwards no address); the password check outside the sign-in is shut.
void ServerAttacksTest::passwordGuessing_data()
{
    QTest::addColumn<QString>("attack");
    QTest::addColumn<int>("net");  // each row's accounts and addresses are its own
    QTest::newRow("many accounts from one address") << "address" << 2;
    QTest::newRow("many accounts from this host, no address forwarded") << "this host" << 6;
    QTest::newRow("password check, GET") << "verify GET" << 3;
    QTest::newRow("password check, POST") << "verify POST" << 4;
    QTest::newRow("password check in a batch") << "verify batch" << 5;
}

void ServerAttacksTest::passwordGuessing()
{
    QFETCH(QString, attack);
    QFETCH(int, net);
    Attacker attacker(*m_limited);
    const auto address = [net](int host) { return QByteArray("198.51.") + QByteArray::number(net) + '.' + QByteArray::number(host); };
    const QString alice = QStringLiteral("alice%1@example.com").arg(net);
    const QString bob = QStringLiteral("bob%1@example.com").arg(net);
    QVERIFY(!attacker.signUp(alice, kSignInAt, address(200)).token().isEmpty());
    QVERIFY(!attacker.signUp(bob, kSignInAt, address(200)).token().isEmpty());

    if (attack == QLatin1String("address") || attack == QLatin1String("this host")) {
        // Five attempts from one address are answered (the sign-ups were of another door).
        const QByteArray from = attack == QLatin1String("address") ? address(7) : QByteArray();
        for (int i = 1; i <= 5; ++i) {
            const Answer wrong = attacker.signIn(QStringLiteral("user%1@example.com").arg(i), kPassword, kSignInAt, from);
            QVERIFY2(!wrong.error().startsWith(QLatin1String("too-many-requests")), qPrintable(wrong.error()));
        }
        const Answer sixth = attacker.signIn(alice, kPassword, kSignInAt, from);
        QVERIFY(sixth.token().isEmpty());
        QCOMPARE(sixth.status, 429);
        QVERIFY2(sixth.error().startsWith(QLatin1String("too-many-requests")), qPrintable(sixth.error()));
        // Another address still signs in.
        QVERIFY(!attacker.signIn(alice, kPassword, kSignInAt, address(8)).token().isEmpty());
        return;
    }
    const QJsonObject credentials{{"username", alice}, {"password", kPassword}};
    Answer answer;
    if (attack == QLatin1String("verify GET")) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("username"), alice);
        query.addQueryItem(QStringLiteral("password"), kPassword);
        answer = attacker.send({"GET", QStringLiteral("/verifyPassword?") + query.toString(QUrl::FullyEncoded)});
    } else if (attack == QLatin1String("verify POST")) {
        answer = attacker.send({"POST", QStringLiteral("/verifyPassword"), credentials});
    } else {
        answer = attacker.send({"POST", QStringLiteral("/batch"),
                                {{"requests", QJsonArray{QJsonObject{{"method", "POST"}, {"path", "/parse/verifyPassword"}, {"body", credentials}}}}}});
    }
    QVERIFY2(!answer.raw.contains(alice.toUtf8()) && !answer.raw.contains("objectId"), answer.raw.constData());
    QVERIFY2(!answer.error().isEmpty(), answer.raw.constData());
}

// Wrong passwords slow down the address that tries them for that account, more after each
// further failure, and nobody else: the owner signing in from an address of their own gets in,
// and an e-mail without an account is answered exactly as one with an account. The limited
// server lets three failures of an account from an address pass before a wait of 15 minutes.
void ServerAttacksTest::failedSignInsSlowDownOnlyTheirAddress_data()
{
    QTest::addColumn<QString>("attack");
    QTest::addColumn<int>("net");  // each row's accounts and addresses are its own
    QTest::newRow("guesses from one address, the owner from another") << "one address" << 11;
    QTest::newRow("guesses from many addresses, the owner from another") << "many addresses" << 12;
    QTest::newRow("the guessing address waits, longer after each failure") << "waits" << 13;
    QTest::newRow("an e-mail without an account is answered alike") << "unknown e-mail" << 14;
    QTest::newRow("the right password clears the failures") << "owner mistypes" << 15;
    QTest::newRow("each wait is twice the one before") << "doubling" << 16;
    QTest::newRow("guesses in the query string count alike") << "query string" << 17;
}

void ServerAttacksTest::failedSignInsSlowDownOnlyTheirAddress()
{
    QFETCH(QString, attack);
    QFETCH(int, net);
    Attacker attacker(*m_limited);
    const auto address = [net](int host) { return QByteArray("198.51.") + QByteArray::number(net) + '.' + QByteArray::number(host); };
    const QString alice = QStringLiteral("alice%1@example.com").arg(net);
    QVERIFY(!attacker.signUp(alice, kSignInAt, address(200)).token().isEmpty());

    if (attack == QLatin1String("one address") || attack == QLatin1String("many addresses")) {
        const int addresses = attack == QLatin1String("one address") ? 1 : 3;
        for (int host = 1; host <= addresses; ++host) {
            for (int i = 1; i <= 3; ++i) {
                const Answer wrong = attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, address(host));
                QVERIFY2(isWrong(wrong), wrong.raw.constData());
            }
            QVERIFY(isWait(attacker.signIn(alice, QStringLiteral("guess-4"), kSignInAt, address(host)), "15 minutes"));
        }
        const Answer owner = attacker.signIn(alice, kPassword, kSignInAt, address(50));
        QVERIFY2(!owner.token().isEmpty(), owner.raw.constData());
        return;
    }
    if (attack == QLatin1String("waits")) {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, address(1))));
        // Even the right password waits: the address cannot tell a right guess by its answer.
        QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, address(1)), "15 minutes"));
        QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt + 15 * kMinute - 1, address(1)), "1 minute"));
        QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("guess-4"), kSignInAt + 15 * kMinute, address(1))));
        // The next wait is twice as long.
        QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt + 45 * kMinute - 1, address(1)), "1 minute"));
        QVERIFY(!attacker.signIn(alice, kPassword, kSignInAt + 45 * kMinute, address(1)).token().isEmpty());
        return;
    }
    if (attack == QLatin1String("doubling")) {
        // Waits of 15, 30 and 60 minutes after the third, fourth and fifth failure.
        qint64 at = kSignInAt;
        for (const auto& [failures, wait, minutes] : {std::tuple{3, "15 minutes", 15}, {1, "30 minutes", 30}, {1, "60 minutes", 60}}) {
            for (int i = 1; i <= failures; ++i)
                QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), at, address(1))));
            QVERIFY(isWait(attacker.signIn(alice, kPassword, at, address(1)), wait));
            at += minutes * kMinute;
        }
        QVERIFY(!attacker.signIn(alice, kPassword, at, address(1)).token().isEmpty());
        return;
    }
    if (attack == QLatin1String("query string")) {
        for (int i = 1; i <= 3; ++i) {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("username"), alice);
            query.addQueryItem(QStringLiteral("password"), QStringLiteral("guess-%1").arg(i));
            const Answer wrong = attacker.send({"GET", QStringLiteral("/login?") + query.toString(QUrl::FullyEncoded), {}, {}, kSignInAt, address(1)});
            QVERIFY2(isWrong(wrong), wrong.raw.constData());
        }
        QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, address(1)), "15 minutes"));
        return;
    }
    if (attack == QLatin1String("unknown e-mail")) {
        const QString nobody = QStringLiteral("nobody%1@example.com").arg(net);
        for (int i = 1; i <= 4; ++i) {
            const Answer known = attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, address(1));
            const Answer unknown = attacker.signIn(nobody, QStringLiteral("guess-%1").arg(i), kSignInAt, address(2));
            QCOMPARE(unknown.status, known.status);
            QCOMPARE(unknown.raw, known.raw);
        }
        QVERIFY(isWait(attacker.signIn(nobody, kPassword, kSignInAt, address(2)), "15 minutes"));
        return;
    }
    // Two typing errors before each right password never add up to a wait. The rounds are ten
    // minutes apart, in windows of the address's own limit of their own.
    for (int round = 0; round < 2; ++round) {
        const qint64 at = kSignInAt + round * 10 * kMinute;
        for (int i = 1; i <= 2; ++i)
            QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("typo-%1").arg(i), at, address(1))));
        const Answer right = attacker.signIn(alice, kPassword, at, address(1));
        QVERIFY2(!right.token().isEmpty(), right.raw.constData());
    }
}

// The server's own rule, whatever a client checks first: at least six characters, an emoji
// counting as one.
void ServerAttacksTest::weakPasswordsAreRefused_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("three emoji") << QStringLiteral("🏁🏆🥇") << false;
    QTest::newRow("five letters") << QStringLiteral("abcde") << false;
    QTest::newRow("six letters") << QStringLiteral("abcdef") << true;
    QTest::newRow("six emoji") << QStringLiteral("🏁🏆🥇🏁🏆🥇") << true;
}

void ServerAttacksTest::weakPasswordsAreRefused()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const QString email = QStringLiteral("weak@example.com");
    const Answer answer = m_attacker->send({"POST", QStringLiteral("/users"), {{"username", email}, {"email", email}, {"password", password}}});
    if (accepted) {
        QVERIFY2(!answer.token().isEmpty(), answer.raw.constData());
        return;
    }
    QVERIFY2(answer.token().isEmpty(), answer.raw.constData());
    QCOMPARE(answer.error(), QStringLiteral("weak-password: the password must have at least 6 characters"));
    QVERIFY(m_attacker->signIn(email, password).token().isEmpty());
}

// Two API instances on one Redis count one budget: an attacker gains nothing by spreading
// requests over them. Each limit is reached with requests alternating between the instances.
void ServerAttacksTest::limitsAreSharedByInstances_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("sign-ins of one address") << "address";
    QTest::newRow("failures of one account from one address") << "failures";
    QTest::newRow("the right password clears the failures") << "cleared";
}

void ServerAttacksTest::limitsAreSharedByInstances()
{
    QFETCH(QString, limit);
    testing::ParseServerFixture shared(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    shared.setServerSetting(QStringLiteral("GRIDHAWK_LOCKOUT_THRESHOLD"), QStringLiteral("3"));
    shared.setServerSetting(QStringLiteral("GRIDHAWK_SIGNIN_ADDRESS_LIMIT"), QStringLiteral("5"));
    const QString redis = shared.startRedis();
    shared.start(testing::ParseServerFixture::Role::Api, redis);
    shared.start(testing::ParseServerFixture::Role::Api, redis);
    QNetworkAccessManager network;
    const auto signIn = [&](int instance, const QString& email, const QString& password, const QByteArray& from) {
        QNetworkRequest request(QUrl(shared.serverUrl(instance).toString() + QStringLiteral("/login")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("X-Parse-Application-Id", shared.appId().toUtf8());
        request.setRawHeader("X-Gridhawk-Test-Clock", QByteArray::number(kSignInAt));
        request.setRawHeader("X-Forwarded-For", from);
        const QByteArray body = QJsonDocument(QJsonObject{{"username", email}, {"password", password}}).toJson(QJsonDocument::Compact);
        std::unique_ptr<QNetworkReply> reply(network.post(request, body));
        if (!waitUntil([&] { return reply->isFinished(); }))
            qFatal("the sign-in did not answer");
        const QByteArray raw = reply->readAll();
        return Answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(raw).object(), raw};
    };
    const QString alice = QStringLiteral("alice@example.com");
    Attacker(shared).signUp(alice, kSignInAt, "203.0.113.200");

    if (limit == QLatin1String("address")) {
        for (int i = 0; i < 5; ++i) {
            const Answer answer = signIn(i % 2, QStringLiteral("user%1@example.com").arg(i), kPassword, "203.0.113.7");
            QVERIFY2(answer.status == 404, answer.raw.constData());
        }
        const Answer sixth = signIn(1, alice, kPassword, "203.0.113.7");
        QCOMPARE(sixth.status, 429);
        QCOMPARE(sixth.error(), QStringLiteral("too-many-requests: too many sign-in attempts from this address; try again later"));
        return;
    }
    if (limit == QLatin1String("cleared")) {
        // Two typing errors before each right password, over both instances, never add up to a wait.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 2; ++i)
                QCOMPARE(signIn((round + i) % 2, alice, QStringLiteral("typo-%1").arg(i), "203.0.113.10").status, 404);
            const Answer right = signIn((round + 2) % 2, alice, kPassword, "203.0.113.10");
            QVERIFY2(!right.token().isEmpty(), right.raw.constData());
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
        QCOMPARE(signIn(i % 2, alice, QStringLiteral("guess-%1").arg(i), "203.0.113.8").status, 404);
    for (int instance : {0, 1}) {
        const Answer waiting = signIn(instance, alice, kPassword, "203.0.113.8");
        QCOMPARE(waiting.status, 429);
        QVERIFY2(waiting.error().startsWith(QLatin1String("too-many-requests: too many failed sign-ins")), waiting.raw.constData());
    }
    QVERIFY(!signIn(1, alice, kPassword, "203.0.113.9").token().isEmpty());
}

// One address shared by many (a club, a university, a carrier's NAT): another's guesses never
// hold back the owner on a device that signed in to the account since its password was set, and
// sign-ins that succeed cost the address nothing. A key belongs to one account as its password is
// now: a password change, a completed reset and the account's deletion end it; a device that shows
// an ended key waits as a stranger until a sign-in gives it a new key, which it then keeps. The
// limited server: three failures of a pair, five failed sign-ins of an address per window.
void ServerAttacksTest::ownersPassTheWaitsOthersCaused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("net");  // each row's accounts and addresses are its own
    QTest::newRow("the owner's device, at the guessing address") << "own device" << 21;
    QTest::newRow("the key of another account's device") << "other key" << 22;
    QTest::newRow("guesses with a device's key wait as well") << "device guesses" << 23;
    QTest::newRow("sign-ins that succeed do not use up the address") << "successes" << 24;
    QTest::newRow("failures use up the address, but not for a known device") << "address spent" << 25;
    QTest::newRow("a key ended by a password change") << "changed" << 41;
    QTest::newRow("a key ended by a reset") << "reset" << 42;
    QTest::newRow("a key of an account deleted and made again") << "deleted" << 43;
}

void ServerAttacksTest::ownersPassTheWaitsOthersCaused()
{
    QFETCH(QString, situation);
    QFETCH(int, net);
    Attacker attacker(*m_limited);
    const QByteArray shared = QByteArray("198.51.") + QByteArray::number(net) + ".9";
    const QString alice = QStringLiteral("alice%1@example.com").arg(net);
    QVERIFY(!attacker.signUp(alice, kSignInAt, QByteArray("203.0.113.") + QByteArray::number(net)).token().isEmpty());

    if (situation == QLatin1String("successes")) {
        for (int i = 1; i <= 8; ++i) {
            const Answer right = attacker.signIn(alice, kPassword, kSignInAt, shared);
            QVERIFY2(!right.token().isEmpty(), qPrintable(QStringLiteral("sign-in %1: %2").arg(i).arg(QString::fromUtf8(right.raw))));
        }
        return;
    }
    // The owner signed in on this device before; the server gave it a key.
    const Answer earlier = attacker.signIn(alice, kPassword, kSignInAt, shared);
    const QString key = earlier.body.value(QStringLiteral("deviceKey")).toString();
    QVERIFY2(!key.isEmpty(), earlier.raw.constData());

    if (situation == QLatin1String("device guesses")) {
        // A key taken from the device does not open unbounded guessing.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, shared, key)));
        QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, shared, key), "15 minutes"));
        return;
    }
    if (situation == QLatin1String("address spent")) {
        for (int i = 1; i <= 5; ++i)
            QVERIFY(isWrong(attacker.signIn(QStringLiteral("user%1@example.com").arg(i), kPassword, kSignInAt, shared)));
        QVERIFY(isAddressRefusal(attacker.signIn(alice, kPassword, kSignInAt, shared)));
        const Answer owner = attacker.signIn(alice, kPassword, kSignInAt, shared, key);
        QVERIFY2(!owner.token().isEmpty(), owner.raw.constData());
        return;
    }
    const QString password = endKey(attacker, situation, alice, earlier, QByteArray("203.0.113.") + QByteArray::number(net));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, shared)));
    QVERIFY(isWait(attacker.signIn(alice, password, kSignInAt, shared), "15 minutes"));
    if (password != kPassword || situation == QLatin1String("deleted")) {
        const Answer ended = attacker.signIn(alice, password, kSignInAt, shared, key);
        QVERIFY2(isWait(ended, "15 minutes"), ended.raw.constData());
        // The device's next sign-in elsewhere replaces its key; the new one passes and stays.
        const Answer next = attacker.signIn(alice, password, kSignInAt, QByteArray("203.0.113.") + QByteArray::number(net), key);
        const QString renewed = deviceKeyOf(next);
        QVERIFY2(!next.token().isEmpty() && !renewed.isEmpty() && renewed != key, next.raw.constData());
        const Answer owner = attacker.signIn(alice, password, kSignInAt, shared, renewed);
        QVERIFY2(!owner.token().isEmpty(), owner.raw.constData());
        QCOMPARE(deviceKeyOf(owner), renewed);
        return;
    }
    if (situation == QLatin1String("other key")) {
        const QString mallory = QStringLiteral("mallory%1@example.com").arg(net);
        QVERIFY(!attacker.signUp(mallory, kSignInAt, QByteArray("203.0.113.") + QByteArray::number(net)).token().isEmpty());
        const QString malloryKey = attacker.signIn(mallory, kPassword, kSignInAt, shared).body.value(QStringLiteral("deviceKey")).toString();
        QVERIFY(!malloryKey.isEmpty());
        QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, shared, malloryKey), "15 minutes"));
        // A key altered by hand (the address has used up its failures by now).
        const Answer forged = attacker.signIn(alice, kPassword, kSignInAt, shared, key.left(33) + QString(32, QLatin1Char('0')));
        QVERIFY2(forged.status == 429 && forged.token().isEmpty(), forged.raw.constData());
        return;
    }
    const Answer owner = attacker.signIn(alice, kPassword, kSignInAt, shared, key);
    QVERIFY2(!owner.token().isEmpty(), owner.raw.constData());
}

// Sixty wrong passwords for one account from many addresses. IPv6 addresses count by their /64,
// and the account has a budget (twelve on the limited server, then a minute's wait that doubles)
// for all addresses that never signed in to it. Its owner, from an address or a device that
// signed in before, is not held back.
void ServerAttacksTest::guessingFromManyAddresses_data()
{
    QTest::addColumn<int>("networks");  // /64 networks the guesses come from, in turn
    QTest::addColumn<int>("hostsPerNetwork");
    QTest::addColumn<int>("checked");  // guesses that reach the password check
    QTest::addColumn<int>("net");
    QTest::newRow("six addresses of one /64") << 1 << 6 << 3 << 31;
    QTest::newRow("twenty /64 networks") << 20 << 1 << 12 << 32;
}

void ServerAttacksTest::guessingFromManyAddresses()
{
    QFETCH(int, networks);
    QFETCH(int, hostsPerNetwork);
    QFETCH(int, checked);
    QFETCH(int, net);
    Attacker attacker(*m_limited);
    const QString alice = QStringLiteral("alice%1@example.com").arg(net);
    const QByteArray home = QByteArray("198.51.") + QByteArray::number(net) + ".1";
    QVERIFY(!attacker.signUp(alice, kSignInAt, QByteArray("203.0.113.") + QByteArray::number(net)).token().isEmpty());
    const QString key = attacker.signIn(alice, kPassword, kSignInAt, home).body.value(QStringLiteral("deviceKey")).toString();
    QVERIFY(!key.isEmpty());
    const auto v6 = [net](int network, int host) { return QStringLiteral("2001:db8:%1:%2::%3").arg(net).arg(network, 0, 16).arg(host, 0, 16).toLatin1(); };

    int wrong = 0;
    for (int i = 0; i < 60; ++i) {
        const int network = 1 + (i / hostsPerNetwork) % networks;
        const int host = 1 + i % hostsPerNetwork;
        const Answer answer = attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, v6(network, host));
        if (isWrong(answer))
            ++wrong;
        else
            QVERIFY2(answer.status == 429 && answer.token().isEmpty(), answer.raw.constData());
    }
    QCOMPARE(wrong, checked);

    if (networks > 1) {
        // The account's wait: a stranger with the right password waits too, then the next wait doubles.
        QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, v6(100, 1)), "1 minute"));
        QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("later"), kSignInAt + kMinute, v6(101, 1))));
        QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt + kMinute, v6(102, 1)), "2 minutes"));
    }
    const Answer fromHome = attacker.signIn(alice, kPassword, kSignInAt + kMinute, home);
    QVERIFY2(!fromHome.token().isEmpty(), fromHome.raw.constData());
    const Answer onTheRoad = attacker.signIn(alice, kPassword, kSignInAt + kMinute, v6(200, 1), key);
    QVERIFY2(!onTheRoad.token().isEmpty(), onTheRoad.raw.constData());
}

// A flood of sign-ins with names never seen before, from ever new addresses, cannot grow a
// process's table of counts past its bound (sixty here), and does not push out the counts that
// refuse the busiest address. A password that is not a text makes no count of its own.
void ServerAttacksTest::theSignInTableIsBounded()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.setServerSetting(QStringLiteral("GRIDHAWK_LOCKOUT_THRESHOLD"), QStringLiteral("3"));
    server.setServerSetting(QStringLiteral("GRIDHAWK_SIGNIN_ADDRESS_LIMIT"), QStringLiteral("5"));
    server.setServerSetting(QStringLiteral("GRIDHAWK_SIGNIN_TABLE_SIZE"), QStringLiteral("60"));
    server.start();
    Attacker attacker(server);
    const QString alice = QStringLiteral("alice@example.com");
    QVERIFY(!attacker.signUp(alice, kSignInAt, "198.51.100.200").token().isEmpty());
    for (int i = 1; i <= 3; ++i)
        QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, "198.51.100.66")));
    QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, "198.51.100.66"), "15 minutes"));

    const int before = signInTable(server).value(QStringLiteral("counts")).toInt(-1);
    QVERIFY(before > 0);
    for (int i = 0; i < 40; ++i) {
        const QJsonObject malformed{{"username", QStringLiteral("new%1@example.com").arg(i)}, {"password", 1}};
        QCOMPARE(attacker.send({"POST", QStringLiteral("/login"), malformed, {}, kSignInAt, "198.51.100.77"}).status >= 400, true);
    }
    // The address's own count, and nothing per name.
    QCOMPARE(signInTable(server).value(QStringLiteral("counts")).toInt(-1), before + 1);

    for (int i = 0; i < 300; ++i) {
        const QByteArray from = QByteArray("10.") + QByteArray::number(i / 250) + '.' + QByteArray::number(i % 250) + ".1";
        QVERIFY(isWrong(attacker.signIn(QStringLiteral("new%1@example.com").arg(i), QStringLiteral("guess"), kSignInAt, from)));
    }
    const QJsonObject after = signInTable(server);
    for (const char* table : {"counts", "tries"}) {
        const int entries = after.value(QLatin1String(table)).toInt(-1);
        QVERIFY2(entries > 0 && entries <= 60, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(table)).arg(entries)));
    }
    QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, "198.51.100.66"), "15 minutes"));
}

// Redis keeps the limits of several API instances. Paused (it holds every command without an
// answer) or down, it fails sign-ins closed, at once: "unavailable", and no session. A paused one
// that goes on serves sign-ins again.
void ServerAttacksTest::signInWithoutAnsweringRedisIsRefused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("paused") << "paused";
    QTest::newRow("down") << "down";
}

void ServerAttacksTest::signInWithoutAnsweringRedisIsRefused()
{
    QFETCH(QString, fault);
    testing::ParseServerFixture shared(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    shared.setServerSetting(QStringLiteral("GRIDHAWK_REDIS_TIMEOUT_MS"), QStringLiteral("500"));
    const QString redis = shared.startRedis();
    shared.start(testing::ParseServerFixture::Role::Api, redis);
    Attacker attacker(shared);
    const QString alice = QStringLiteral("alice@example.com");
    const Answer signedUp = attacker.signUp(alice);
    QVERIFY(!signedUp.token().isEmpty());
    const qint64 redisPid = redisProcessId(redis);
    QVERIFY(redisPid > 0);
    const auto sessions = [&] {
        const QString where = QString::fromLatin1(QUrl::toPercentEncoding(
            QStringLiteral("{\"user\":{\"__type\":\"Pointer\",\"className\":\"_User\",\"objectId\":\"%1\"}}").arg(signedUp.body.value(QStringLiteral("objectId")).toString())));
        return shared.requestAsAdmin("GET", QStringLiteral("/sessions?count=1&limit=0&where=") + where).value(QStringLiteral("count")).toInt(-1);
    };
    QCOMPARE(sessions(), 1);

    if (fault == QLatin1String("paused"))
        QCOMPARE(::kill(pid_t(redisPid), SIGSTOP), 0);
    else
        QProcess::execute(QStringLiteral("redis-cli"), {QStringLiteral("-u"), redis, QStringLiteral("shutdown"), QStringLiteral("nosave")});
    const Call signIn{"POST", QStringLiteral("/login"), {{"username", alice}, {"password", kPassword}}};
    const Answer refused = attacker.sendRaw(signIn, QJsonDocument(signIn.body).toJson(QJsonDocument::Compact), {}, 10000);
    if (fault == QLatin1String("paused"))
        ::kill(pid_t(redisPid), SIGCONT);
    QCOMPARE(refused.error(), QStringLiteral("unavailable: the server cannot check sign-in limits now; try again later"));
    QVERIFY(refused.token().isEmpty());
    QCOMPARE(sessions(), 1);
    if (fault == QLatin1String("paused")) {
        const Answer later = attacker.signIn(alice, kPassword);
        QVERIFY2(!later.token().isEmpty(), later.raw.constData());
    }
}

// A flood that checks no password, or a flood of new names, cannot make the table forget a running
// wait: the address counts are kept apart from the failures, a running wait is never dropped, and
// when only running waits are left a new name is refused rather than one of them forgotten.
void ServerAttacksTest::aFloodCannotPushOutARunningWait_data()
{
    QTest::addColumn<QString>("flood");
    QTest::newRow("empty sign-ins from many addresses") << "empty";
    QTest::newRow("guesses until only running waits are left") << "waits";
}

void ServerAttacksTest::aFloodCannotPushOutARunningWait()
{
    QFETCH(QString, flood);
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.setServerSetting(QStringLiteral("GRIDHAWK_LOCKOUT_THRESHOLD"), QStringLiteral("3"));
    server.setServerSetting(QStringLiteral("GRIDHAWK_SIGNIN_ADDRESS_LIMIT"), QStringLiteral("5"));
    server.setServerSetting(QStringLiteral("GRIDHAWK_SIGNIN_TABLE_SIZE"), QStringLiteral("30"));
    server.start();
    Attacker attacker(server);
    const QString alice = QStringLiteral("alice@example.com");
    QVERIFY(!attacker.signUp(alice, kSignInAt, "198.51.100.200").token().isEmpty());
    for (int i = 1; i <= 3; ++i)
        QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, "198.51.100.66")));
    QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, "198.51.100.66"), "15 minutes"));
    const auto from = [](int i) { return QByteArray("10.") + QByteArray::number(i / 250) + '.' + QByteArray::number(i % 250) + ".1"; };

    if (flood == QLatin1String("empty")) {
        // Each address past its own limit: its count outweighs the wait's.
        for (int i = 0; i < 40; ++i)
            for (int n = 1; n <= 6; ++n)
                QCOMPARE(attacker.send({"POST", QStringLiteral("/login"), {}, {}, kSignInAt, from(i)}).status >= 400, true);
    } else {
        QString busy;
        for (int i = 0; i < 60 && busy.isEmpty(); ++i) {
            for (int n = 1; n <= 3 && busy.isEmpty(); ++n) {
                const Answer answer = attacker.signIn(QStringLiteral("new%1@example.com").arg(i), QStringLiteral("guess"), kSignInAt, from(i));
                if (!isWrong(answer))
                    busy = QString::fromUtf8(answer.raw);
            }
        }
        QCOMPARE(busy, QStringLiteral("{\"code\":155,\"error\":\"too-many-requests: too many sign-in attempts on this server; try again in a minute\"}"));
    }
    const QJsonObject table = signInTable(server);
    QVERIFY2(table.value(QStringLiteral("tries")).toInt(-1) <= 30 && table.value(QStringLiteral("counts")).toInt(-1) <= 30,
             QJsonDocument(table).toJson().constData());
    QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, "198.51.100.66"), "15 minutes"));
}

// Three sign-ins give three keys; someone holding them guesses from a new address, ten times with
// each key. Each key's first three failures pass; the rest count toward the account's budget
// (twelve here) and wait with it, so 21 of the 30 guesses are checked and a stranger then waits.
void ServerAttacksTest::guessesWithDeviceKeysCountForTheAccount()
{
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.setServerSetting(QStringLiteral("GRIDHAWK_ACCOUNT_LOCKOUT_THRESHOLD"), QStringLiteral("12"));
    server.start();
    Attacker attacker(server);
    const QString alice = QStringLiteral("alice@example.com");
    QVERIFY(!attacker.signUp(alice, kSignInAt, "203.0.113.1").token().isEmpty());
    QStringList keys;
    for (int i = 0; i < 3; ++i)
        keys << deviceKeyOf(attacker.signIn(alice, kPassword, kSignInAt, "203.0.113.1"));
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 3);
    QVERIFY(!keys.contains(QString()));

    int checked = 0;
    for (const QString& key : keys) {
        for (int i = 1; i <= 10; ++i) {
            const Answer answer = attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, "198.51.100.7", key);
            if (isWrong(answer))
                ++checked;
            else
                QVERIFY2(isWait(answer, "1 minute"), answer.raw.constData());
        }
    }
    QCOMPARE(checked, 21);
    QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, "198.51.100.8"), "1 minute"));
    // The owner at an address of their own still gets in.
    QVERIFY(!attacker.signIn(alice, kPassword, kSignInAt, "203.0.113.1").token().isEmpty());
}

// Strangers spent the account's budget (twelve on the limited server): the owner on a new address
// is told to wait or reset the password. A completed reset proves the mailbox and admits the
// address that completed it at once; another new address still waits.
void ServerAttacksTest::aCompletedResetAdmitsItsAddress()
{
    Attacker attacker(*m_limited);
    const QString alice = QStringLiteral("alice44@example.com");
    const QByteArray newHome = "198.51.44.1";
    QVERIFY(!attacker.signUp(alice, kSignInAt, "203.0.113.44").token().isEmpty());
    for (int network = 1; network <= 4; ++network)
        for (int i = 1; i <= 3; ++i)
            QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, QByteArray("10.44.") + QByteArray::number(network) + ".1")));
    QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, newHome), "1 minute"));

    QCOMPARE(attacker.requestReset(alice, kSignInAt, newHome).status, 200);
    QVERIFY(waitUntil([&] { return !newestResetToken(m_limited->outboxDir(), alice).isEmpty(); }));
    const QString password = QStringLiteral("second-pass-2");
    const Answer reset = attacker.completeReset(newestResetToken(m_limited->outboxDir(), alice), password, kSignInAt, newHome);
    QVERIFY2(reset.status == 200 && reset.raw.contains("successfully"), reset.raw.constData());
    const Answer owner = attacker.signIn(alice, password, kSignInAt, newHome);
    QVERIFY2(!owner.token().isEmpty(), owner.raw.constData());
    QVERIFY(isWait(attacker.signIn(alice, password, kSignInAt, "198.51.44.2"), "1 minute"));
}

// Reset mails to one e-mail address, from ever new addresses: three an hour, then a wait, answered
// alike whether the address has an account or not.
void ServerAttacksTest::resetMailsAreLimitedPerAccount()
{
    Attacker attacker(*m_limited);
    const QString alice = QStringLiteral("alice45@example.com");
    const QString nobody = QStringLiteral("nobody45@example.com");
    QVERIFY(!attacker.signUp(alice, kSignInAt, "203.0.113.45").token().isEmpty());
    for (int i = 1; i <= 5; ++i) {
        const Answer known = attacker.requestReset(alice, kSignInAt, QByteArray("198.51.45.") + QByteArray::number(i));
        const Answer unknown = attacker.requestReset(nobody, kSignInAt, QByteArray("198.51.46.") + QByteArray::number(i));
        QCOMPARE(unknown.status, known.status);
        QCOMPARE(unknown.raw, known.raw);
        if (i <= 3) {
            QVERIFY2(known.status == 200, known.raw.constData());
        } else {
            QCOMPARE(known.status, 429);
            QCOMPARE(known.error(), QStringLiteral("too-many-requests: too many reset mails to this e-mail address; try again in 60 minutes"));
        }
    }
    QVERIFY(waitUntil([&] { return mailsTo(m_limited->outboxDir(), alice).size() >= 3; }));
    QCOMPARE(mailsTo(m_limited->outboxDir(), alice).size(), 3);
    QCOMPARE(attacker.requestReset(alice, kSignInAt + 60 * kMinute, "198.51.45.9").status, 200);
}

// Every limit counts a client by its address: an IPv4 address also when written as IPv4-mapped
// IPv6, an IPv6 address by its /64 whatever its groups hold, and a sign-up remembers the /64 it
// came from. The limited server: five failed sign-ins of an address, twelve of an account.
void ServerAttacksTest::addressesCountByTheirNetwork_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("net");  // each row's accounts and addresses are its own
    QTest::newRow("an IPv4-mapped address is its IPv4 address") << "mapped" << 47;
    QTest::newRow("a /64 with a zero group in its network") << "zero group" << 48;
    QTest::newRow("a sign-up's /64 is known to the account") << "sign-up" << 49;
}

void ServerAttacksTest::addressesCountByTheirNetwork()
{
    QFETCH(QString, case_);
    QFETCH(int, net);
    Attacker attacker(*m_limited);
    const QString alice = QStringLiteral("alice%1@example.com").arg(net);
    const QByteArray n = QByteArray::number(net);
    const auto nobody = [net](int i) { return QStringLiteral("user%1-%2@example.com").arg(net).arg(i); };

    if (case_ == QLatin1String("sign-up")) {
        QVERIFY(!attacker.signUp(alice, kSignInAt, "2001:db8:" + n + "::1").token().isEmpty());
        for (int network = 1; network <= 4; ++network)
            for (int i = 1; i <= 3; ++i)
                QVERIFY(isWrong(attacker.signIn(alice, QStringLiteral("guess-%1").arg(i), kSignInAt, "2001:db8:" + n + ':' + QByteArray::number(network) + "::1")));
        QVERIFY(isWait(attacker.signIn(alice, kPassword, kSignInAt, "2001:db8:" + n + ":99::1"), "1 minute"));
        const Answer home = attacker.signIn(alice, kPassword, kSignInAt, "2001:db8:" + n + "::2");
        QVERIFY2(!home.token().isEmpty(), home.raw.constData());
        return;
    }
    // Five failed sign-ins spend the address; the sixth from it is refused, one from elsewhere is not.
    QByteArray first;
    QByteArray same;
    QByteArray other;
    if (case_ == QLatin1String("mapped")) {
        first = "::ffff:198.51." + n + ".9";
        same = "198.51." + n + ".9";
        other = "::ffff:198.51." + n + ".10";
    } else {
        first = "2001:db8:" + n + "::1:1:2:3";
        same = "2001:db8:" + n + "::6:1:2:3";
        other = "2001:db8:" + n + ":1::1:2:3";
    }
    for (int i = 1; i <= 5; ++i) {
        const QByteArray from = case_ == QLatin1String("mapped") ? first : "2001:db8:" + n + "::" + QByteArray::number(i) + ":1:2:3";
        const Answer wrong = attacker.signIn(nobody(i), kPassword, kSignInAt, from);
        QVERIFY2(isWrong(wrong), wrong.raw.constData());
    }
    QVERIFY(isAddressRefusal(attacker.signIn(nobody(6), kPassword, kSignInAt, same)));
    const Answer elsewhere = attacker.signIn(nobody(7), kPassword, kSignInAt, other);
    QVERIFY2(isWrong(elsewhere), elsewhere.raw.constData());
}

// A few KiB of compressed body would be inflated to megabytes past every bound its bytes on the
// wire meet: refused whatever the coding is called and however it is written.
void ServerAttacksTest::compressedBodiesAreRefused_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("gzip") << QByteArray("gzip");
    QTest::newRow("br") << QByteArray("br");
    QTest::newRow("Deflate, spaced") << QByteArray(" Deflate ");
}

void ServerAttacksTest::compressedBodiesAreRefused()
{
    QFETCH(QByteArray, encoding);
    const QByteArray inflated = "{\"path\":\"" + QByteArray(3 * 1024 * 1024, 'x') + "\"}";
    const QByteArray compressed = qCompress(inflated, 9).mid(4);  // the zlib stream, without Qt's length
    const Answer answer = m_attacker->sendRaw({"POST", QStringLiteral("/functions/gh_get")}, compressed, {{"Content-Encoding", encoding}});
    QCOMPARE(answer.status, 415);
    QCOMPARE(answer.error(), QStringLiteral("invalid-argument: compressed request bodies are not accepted"));
}

// An error quotes at most 64 characters of what a caller sent, counted as users count them
// (an emoji is one), whatever part of the request it comes from.
void ServerAttacksTest::errorsQuoteShortExcerpts_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("error");  // %1: the excerpt
    const QString flag = QStringLiteral("🏁");
    QTest::newRow("a field name of 5,000 letters") << "field" << QString(5000, QLatin1Char('f')) << "permission-denied: \"%1\" of an account cannot be changed";
    QTest::newRow("a function name of 3,000 letters")
        << "function" << QStringLiteral("gh_") + QString(3000, QLatin1Char('n')) << "not-found: there is no function \"%1\"";
    QTest::newRow("a path of emoji") << "path" << flag.repeated(100) << "invalid-argument: \"%1\" is a collection, not a document";
    QTest::newRow("a path of a letter and emoji") << "path" << QStringLiteral("a") + flag.repeated(100)
                                                << "invalid-argument: \"%1\" is a collection, not a document";
}

void ServerAttacksTest::errorsQuoteShortExcerpts()
{
    QFETCH(QString, where);
    QFETCH(QString, sent);
    QFETCH(QString, error);
    const Account alice = signedUp(QStringLiteral("alice@example.com"));
    Answer answer;
    if (where == QLatin1String("field"))
        answer = m_attacker->send({"PUT", QStringLiteral("/users/") + alice.uid, {{sent, 1}}, alice.token});
    else if (where == QLatin1String("function"))
        answer = m_attacker->send({"POST", QStringLiteral("/functions/") + sent, {}, alice.token});
    else
        answer = m_attacker->call(QStringLiteral("gh_get"), {{"path", sent}}, alice.token);
    QList<uint> characters = sent.toUcs4();
    characters.resize(64);
    const QString excerpt = QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size()) + QStringLiteral("…");
    QCOMPARE(answer.error(), error.arg(excerpt));
}

void ServerAttacksTest::loneSurrogatesAreRefusedInOneText_data()
{
    // The program's client never sends a lone surrogate (its encoder refuses it with the embedded
    // back end's words); a raw request does, and hears the same words.
    QTest::addColumn<QString>("function");
    QTest::addColumn<QByteArray>("params");  // %1: the caller's uid
    QTest::addColumn<QString>("error");
    const QString partnerless = QStringLiteral(" holds a UTF-16 surrogate without its partner");
    QTest::newRow("in a path") << "gh_write" << QByteArray(R"({"op":"set","path":"users/%1/sessions/a\ud800","data":{"a":1}})")
                               << "invalid-argument: the path" + partnerless;
    QTest::newRow("in a path read") << "gh_get" << QByteArray(R"({"path":"users/%1/sessions/\udc00\ud800"})")
                                    << "invalid-argument: the path" + partnerless;
    QTest::newRow("in a field name") << "gh_write" << QByteArray(R"({"op":"set","path":"users/%1","data":{"a\ud800":1}})")
                                     << "invalid-argument: a field name" + partnerless;
    QTest::newRow("in a text") << "gh_write" << QByteArray(R"({"op":"set","path":"users/%1","data":{"name":"\ud83d"}})")
                               << "invalid-argument: field \"name\"" + partnerless;
    QTest::newRow("in a list") << "gh_write" << QByteArray(R"({"op":"set","path":"users/%1","data":{"l":["ok","a\ude00"]}})")
                               << "invalid-argument: field \"l[1]\"" + partnerless;
    QTest::newRow("in a map key") << "gh_write" << QByteArray(R"({"op":"set","path":"users/%1","data":{"m":{"\udc00":1}}})")
                                  << "invalid-argument: a key of a map in \"m\"" + partnerless;
    QTest::newRow("in a storage path") << "gh_storagePut" << QByteArray(R"({"path":"avatars/%1\ud800.jpg","data":"/9j/"})")
                                       << "invalid-argument: the storage path" + partnerless;
}

void ServerAttacksTest::loneSurrogatesAreRefusedInOneText()
{
    QFETCH(QString, function);
    QFETCH(QByteArray, params);
    QFETCH(QString, error);
    const Account alice = signedUp(QStringLiteral("alice@example.com"));
    const Answer answer = m_attacker->sendRaw({"POST", QStringLiteral("/functions/") + function, {}, alice.token},
                                              QString::fromLatin1(params).arg(alice.uid).toLatin1());
    QCOMPARE(answer.error(), error);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ServerAttacksTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_attacks.moc"
