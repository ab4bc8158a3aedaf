// The shared server (server/) against a caller who talks to it directly, as anyone holding the
// public app id can: raw HTTP and a raw WebSocket, no program in between. Each row is one attack
// and the safe outcome it must meet. The server runs with small subscription bounds so that the
// bounds are reached in a moment.

#include "tests/support/parse_server_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <map>
#include <memory>

#include <signal.h>

using namespace gridhawk;

namespace {

constexpr int kPerConnection = 30;
constexpr int kPerAddress = 50;
constexpr int kConnectionsPerAddress = 6;
// The scaled layout's alive time (30 s in service).
constexpr int kAliveMs = 3000;

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        spin(10);
    }
    return true;
}

struct Answer {
    int status = 0;
    QJsonObject body;
    QByteArray raw;
    QHash<QByteArray, QByteArray> headers;
    QString error() const { return body.value(QStringLiteral("error")).toString(); }
};

// One raw WebSocket to the LiveQuery server and every message it has received.
class LiveSocket {
public:
    // With `sessionToken` the connection and its subscriptions are a signed-in user's.
    // With `forwardedFor` the connection comes through the loopback proxy on behalf of that address.
    explicit LiveSocket(const QUrl& url, const QString& appId, const QString& sessionToken = {}, const QByteArray& forwardedFor = {})
        : token(sessionToken)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) { messages.append(QJsonDocument::fromJson(text.toUtf8()).object()); });
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] {
            closed = true;
            closeCode = socket.closeCode();
        });
        QObject::connect(&socket, &QWebSocket::connected, &socket, [this, appId] {
            send(withToken({{QStringLiteral("op"), QStringLiteral("connect")}, {QStringLiteral("applicationId"), appId}}));
        });
        QNetworkRequest request(url);
        if (!forwardedFor.isEmpty())
            request.setRawHeader("X-Forwarded-For", forwardedFor);
        socket.open(request);
    }
    QJsonObject withToken(QJsonObject message) const
    {
        if (!token.isEmpty())
            message.insert(QStringLiteral("sessionToken"), token);
        return message;
    }
    bool waitConnected() { return waitUntil([this] { return closed || has(QStringLiteral("connected"), -1); }) && !closed; }
    void send(const QJsonObject& message) { socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact))); }
    void subscribe(int requestId, const QJsonObject& query)
    {
        send(withToken({{QStringLiteral("op"), QStringLiteral("subscribe")}, {QStringLiteral("requestId"), requestId}, {QStringLiteral("query"), query}}));
    }
    bool has(const QString& op, int requestId) const
    {
        for (const QJsonObject& m : messages) {
            if (m.value(QStringLiteral("op")).toString() == op && (requestId < 0 || m.value(QStringLiteral("requestId")).toInt(-1) == requestId))
                return true;
        }
        return false;
    }
    // Waits for the answer to subscription `requestId`: "subscribed", "error" or "" (none, or closed).
    QString answerTo(int requestId)
    {
        QString answer;
        waitUntil([&] {
            for (const QJsonObject& m : messages) {
                const QString op = m.value(QStringLiteral("op")).toString();
                if ((op == QLatin1String("subscribed") || op == QLatin1String("error")) && m.value(QStringLiteral("requestId")).toInt(-1) == requestId) {
                    answer = op;
                    return true;
                }
            }
            return closed;
        });
        return answer;
    }
    // The first message of `op` for `requestId`, or an empty object.
    QJsonObject find(const QString& op, int requestId) const
    {
        for (const QJsonObject& m : messages) {
            if (m.value(QStringLiteral("op")).toString() == op && m.value(QStringLiteral("requestId")).toInt(-1) == requestId)
                return m;
        }
        return {};
    }
    int count(const QString& op, int requestId = -1) const
    {
        return int(std::count_if(messages.begin(), messages.end(), [&](const QJsonObject& m) {
            return m.value(QStringLiteral("op")).toString() == op && (requestId < 0 || m.value(QStringLiteral("requestId")).toInt(-1) == requestId);
        }));
    }

    ~LiveSocket()
    {
        // The server gives the connection's places back once it has seen the close.
        socket.close();
        waitUntil([this] { return closed; }, 5000);
    }

    QString token;
    QWebSocket socket;
    QList<QJsonObject> messages;
    bool closed = false;
    int closeCode = 0;
};

// The resident memory of process `pid` in MiB (0 when it cannot be read).
qint64 residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    }
    return 0;
}

// A WebSocket written by hand over TCP, as an attacker's would be: it sends what it likes and
// reads nothing once the handshake is sent (the operating system's buffers fill, then the
// server's), so whatever the server sends it waits in the server.
class RawWebSocket {
public:
    RawWebSocket(const QUrl& url, const QByteArray& forwardedFor = {})
    {
        // Qt reads no more than this into its own buffer, and this test never reads it.
        socket.setReadBufferSize(4096);
        socket.connectToHost(url.host(), quint16(url.port()));
        socket.waitForConnected(10000);
        QByteArray head = "GET " + url.path().toUtf8() + " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':' + QByteArray::number(url.port()) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          "Sec-WebSocket-Version: 13\r\n";
        if (!forwardedFor.isEmpty())
            head += "X-Forwarded-For: " + forwardedFor + "\r\n";
        socket.write(head + "\r\n");
    }
    // One frame, masked as a client's must be (with a zero key: the payload as it is).
    void frame(quint8 opcode, const QByteArray& payload)
    {
        QByteArray f;
        f.append(char(0x80 | opcode));
        if (payload.size() < 126) {
            f.append(char(0x80 | payload.size()));
        } else {
            f.append(char(0x80 | 126));
            f.append(char(payload.size() >> 8));
            f.append(char(payload.size() & 0xff));
        }
        f.append(QByteArray(4, '\0'));
        socket.write(f + payload);
    }
    void send(const QJsonObject& message) { frame(0x1, QJsonDocument(message).toJson(QJsonDocument::Compact)); }
    void pong()
    {
        if (socket.state() == QAbstractSocket::ConnectedState)
            frame(0xA, "unasked");
    }

    QTcpSocket socket;
};

QJsonObject queryOf(const QString& className, const QString& coll)
{
    return {{QStringLiteral("className"), className}, {QStringLiteral("where"), QJsonObject{{QStringLiteral("coll"), coll}}}};
}

QJsonObject chatQuery()
{
    return {{QStringLiteral("className"), QStringLiteral("world_chat_messages")},
            {QStringLiteral("where"), QJsonObject{{QStringLiteral("coll"), QStringLiteral("world_chat_messages")}}}};
}

// JSON written with single quotes, which read better in C++ strings.
QByteArray q(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}

QByteArray jpeg() { return QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10) + QByteArray(200, 'j'); }
QByteArray gif() { return QByteArray("GIF89a\x01\x00\x01\x00", 10) + QByteArray(200, 'g'); }
QByteArray pdf() { return QByteArray("%PDF-1.4\n") + QByteArray(200, 'p'); }

// One request written by hand, as no HTTP library of the program would: the body in chunks of
// 64 KiB without a declared length, or with one. Gives the status and the body of the answer.
Answer rawRequest(const QUrl& server, const QString& appId, const QByteArray& path, const QByteArray& body, bool chunked,
                  const QByteArray& extraHeaders = {})
{
    QTcpSocket socket;
    socket.connectToHost(server.host(), quint16(server.port()));
    if (!socket.waitForConnected(10000))
        return {};
    QByteArray head = "POST " + server.path().toUtf8() + path + " HTTP/1.1\r\nHost: " + server.host().toUtf8() +
                      "\r\nContent-Type: application/json\r\nConnection: close\r\nX-Parse-Application-Id: " + appId.toUtf8() + "\r\n" + extraHeaders;
    head += chunked ? QByteArray("Transfer-Encoding: chunked\r\n\r\n") : "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket.write(head);
    constexpr qsizetype kChunk = 64 * 1024;
    for (qsizetype at = 0; at < body.size(); at += kChunk) {
        const QByteArray part = body.mid(at, kChunk);
        socket.write(chunked ? QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n" : part);
    }
    if (chunked)
        socket.write("0\r\n\r\n");
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 60000);
    received += socket.readAll();
    Answer answer;
    const qsizetype split = received.indexOf("\r\n\r\n");
    answer.status = received.mid(9, 3).toInt();
    answer.raw = split < 0 ? QByteArray() : received.mid(split + 4);
    answer.body = QJsonDocument::fromJson(answer.raw).object();
    return answer;
}

}  // namespace

class ServerLimitsTest : public QObject {
    Q_OBJECT

public:
    explicit ServerLimitsTest(testing::ParseServerFixture& server) : m_server(server) {}

private:
    Answer send(const QByteArray& method, const QString& path, const QByteArray& body, const QString& token = {})
    {
        return sendTo(method, QUrl(m_api.toString() + path), body, token);
    }
    Answer sendTo(const QByteArray& method, const QUrl& url, const QByteArray& body, const QString& token = {}, bool master = false)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("X-Parse-Application-Id", m_appId.toUtf8());
        if (master)
            request.setRawHeader("X-Parse-Master-Key", m_server.masterKey().toUtf8());
        if (!token.isEmpty())
            request.setRawHeader("X-Parse-Session-Token", token.toUtf8());
        if (m_clockMs > 0)
            request.setRawHeader("X-Gridhawk-Test-Clock", QByteArray::number(m_clockMs));
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, body));
        waitUntil([&] { return reply->isFinished(); }, 60000);
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.raw = reply->readAll();
        answer.body = QJsonDocument::fromJson(answer.raw).object();
        for (const auto& [name, value] : reply->rawHeaderPairs())
            answer.headers.insert(name.toLower(), value);
        return answer;
    }
    Answer call(const QString& function, const QJsonObject& params, const QString& token = {})
    {
        return send("POST", QStringLiteral("/functions/") + function, QJsonDocument(params).toJson(QJsonDocument::Compact), token);
    }
    QString signUp(const QString& email, QString* uid = nullptr)
    {
        const QJsonObject user{{QStringLiteral("username"), email}, {QStringLiteral("email"), email}, {QStringLiteral("password"), QStringLiteral("pass-word-1")}};
        const Answer answer = send("POST", QStringLiteral("/users"), QJsonDocument(user).toJson());
        if (uid)
            *uid = answer.body.value(QStringLiteral("objectId")).toString();
        return answer.body.value(QStringLiteral("sessionToken")).toString();
    }
    // A further session of an account signUp() made.
    QString signIn(const QString& email)
    {
        const QJsonObject login{{QStringLiteral("username"), email}, {QStringLiteral("password"), QStringLiteral("pass-word-1")}};
        return send("POST", QStringLiteral("/login"), QJsonDocument(login).toJson()).body.value(QStringLiteral("sessionToken")).toString();
    }
    Answer upload(const QString& path, const QByteArray& bytes, const QString& token, const QString& contentType = {})
    {
        QJsonObject params{{QStringLiteral("path"), path}, {QStringLiteral("data"), QString::fromLatin1(bytes.toBase64())}};
        if (!contentType.isEmpty())
            params.insert(QStringLiteral("contentType"), contentType);
        return call(QStringLiteral("gh_storagePut"), params, token);
    }

    QString write(const QString& path, const QJsonObject& data, const QString& token)
    {
        return call(QStringLiteral("gh_write"), {{QStringLiteral("op"), QStringLiteral("set")}, {QStringLiteral("path"), path}, {QStringLiteral("data"), data}},
                    token)
            .error();
    }

    // A document written by the administrator, at the test's server time.
    void seed(const QString& path, const QJsonObject& data)
    {
        const Answer answer = sendTo("POST", QUrl(m_server.serverUrl().toString() + QStringLiteral("/functions/gh_seed")),
                                     QJsonDocument(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("data"), data}}).toJson(), {}, true);
        QVERIFY2(answer.error().isEmpty(), qPrintable(answer.error()));
    }

    // What Parse's LiveQuery server holds, read through the test server's own view of it:
    // {"clients", "queries", "subscriptions"}. Waits until it is `expected`; gives the last view
    // when it never is.
    QString waitForLiveTables(int clients, int queries, int subscriptions, testing::ParseServerFixture* server = nullptr, int timeoutMs = 15000)
    {
        const QJsonObject expected{{QStringLiteral("clients"), clients}, {QStringLiteral("queries"), queries},
                                   {QStringLiteral("subscriptions"), subscriptions}};
        QJsonObject seen;
        const bool reached = waitUntil([&] {
            seen = liveTables(server ? *server : m_server);
            return seen == expected;
        }, timeoutMs);
        return reached ? QString() : QString::fromUtf8(QJsonDocument(seen).toJson(QJsonDocument::Compact));
    }
    QJsonObject liveTables(testing::ParseServerFixture& server)
    {
        QNetworkRequest request(server.serverUrl().resolved(QUrl(QStringLiteral("/test/livequery"))));
        request.setRawHeader("X-Parse-Master-Key", server.masterKey().toUtf8());
        std::unique_ptr<QNetworkReply> reply(m_network.get(request));
        waitUntil([&] { return reply->isFinished(); }, 30000);
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // Ends the session `token` of account `uid` as `how` says, behind the program's back.
    void endSession(const QString& how, const QString& token, const QString& uid)
    {
        const QString parse = m_server.serverUrl().toString();
        if (how == QLatin1String("signed out")) {
            QCOMPARE(send("POST", QStringLiteral("/logout"), "{}", token).status, 200);
        } else if (how == QLatin1String("expired")) {
            const QByteArray where = QUrl::toPercentEncoding(QStringLiteral("{\"sessionToken\":\"%1\"}").arg(token));
            const Answer found = sendTo("GET", QUrl(parse + QStringLiteral("/sessions?where=") + QString::fromLatin1(where)), {}, {}, true);
            const QString id = found.body.value(QStringLiteral("results")).toArray().first().toObject().value(QStringLiteral("objectId")).toString();
            QVERIFY2(!id.isEmpty(), found.raw.constData());
            const Answer changed = sendTo("PUT", QUrl(parse + QStringLiteral("/sessions/") + id),
                                          q("{'expiresAt':{'__type':'Date','iso':'2000-01-01T00:00:00.000Z'}}"), {}, true);
            QVERIFY2(changed.error().isEmpty(), changed.raw.constData());
        } else if (how == QLatin1String("user row gone")) {
            // Deleting an account removes its sessions too; the session row is put back alone.
            QVERIFY(sendTo("DELETE", QUrl(parse + QStringLiteral("/users/") + uid), {}, {}, true).error().isEmpty());
            const QJsonObject session{
                {QStringLiteral("user"), QJsonObject{{QStringLiteral("__type"), QStringLiteral("Pointer")}, {QStringLiteral("className"), QStringLiteral("_User")},
                                                     {QStringLiteral("objectId"), uid}}},
                {QStringLiteral("sessionToken"), token},
                {QStringLiteral("expiresAt"), QJsonObject{{QStringLiteral("__type"), QStringLiteral("Date")}, {QStringLiteral("iso"), QStringLiteral("2099-01-01T00:00:00.000Z")}}}};
            const Answer made = sendTo("POST", QUrl(parse + QStringLiteral("/sessions")), QJsonDocument(session).toJson(), {}, true);
            QVERIFY2(made.error().isEmpty(), made.raw.constData());
        } else {
            QVERIFY2(how == QLatin1String("valid"), qPrintable(how));
        }
    }

    // Where the test's requests go and the LiveQuery servers it connects to: the one process,
    // or the scaled layout (an API instance and two LiveQuery servers on one Redis), started the
    // first time a test asks for it and kept for the others.
    QList<QUrl> useLayout(const QString& layout)
    {
        if (layout != QLatin1String("two LiveQuery servers on Redis")) {
            m_api = m_server.serverUrl();
            m_appId = m_server.appId();
            return {m_server.liveQueryUrl(), m_server.liveQueryUrl()};
        }
        if (!m_scaled) {
            m_scaled = std::make_unique<testing::ParseServerFixture>(QStringLiteral(GRIDHAWK_SOURCE_DIR));
            // A crashed server's places are dropped this long after its last alive mark.
            m_scaled->setServerSetting(QStringLiteral("GRIDHAWK_LIVE_ALIVE_MS"), QString::number(kAliveMs));
            const QString redis = m_scaled->startRedis();
            const int api = m_scaled->start(testing::ParseServerFixture::Role::Api, redis);
            for (int i = 0; i < 2; ++i)
                m_scaledLive.append(m_scaled->liveQueryUrl(m_scaled->start(testing::ParseServerFixture::Role::LiveQuery, redis, m_scaled->serverUrl(api).toString())));
        }
        m_scaled->reset();
        m_api = m_scaled->serverUrl(0);
        m_appId = m_scaled->appId();
        return m_scaledLive;
    }

    // A server of its own for the rows on readers that never read: the subscription bounds in
    // service, 1 MiB unsent per connection, a ping every `pingMs`. Started the first time a test
    // asks for it.
    testing::ParseServerFixture& readerServer(int pingMs)
    {
        std::unique_ptr<testing::ParseServerFixture>& server = m_readerServers[pingMs];
        if (!server) {
            server = std::make_unique<testing::ParseServerFixture>(QStringLiteral(GRIDHAWK_SOURCE_DIR));
            server->setServerSetting(QStringLiteral("GRIDHAWK_LIVE_PING_MS"), QString::number(pingMs));
            server->setServerSetting(QStringLiteral("GRIDHAWK_LIVE_MAX_PER_CONNECTION"), QStringLiteral("300"));
            server->setServerSetting(QStringLiteral("GRIDHAWK_LIVE_MAX_PER_ADDRESS"), QStringLiteral("3000"));
            server->setServerSetting(QStringLiteral("GRIDHAWK_LIVE_MAX_CONNECTIONS_PER_ADDRESS"), QStringLiteral("1500"));
            server->setServerSetting(QStringLiteral("GRIDHAWK_LIVE_MAX_UNSENT_BYTES"), QString::number(1024 * 1024));
            server->start();
        }
        return *server;
    }

    // What the test server's gate on schema loads holds, and how many it let go that have finished.
    QJsonObject schemaGate(const QByteArray& method = "GET", const QString& state = {})
    {
        const QString path = QStringLiteral("/test/livequery/schema-gate") + (state.isEmpty() ? QString() : QLatin1Char('/') + state);
        return sendTo(method, m_server.serverUrl().resolved(QUrl(path)), method == "GET" ? QByteArray() : QByteArray("{}"), {}, true).body;
    }

    testing::ParseServerFixture& m_server;
    std::unique_ptr<testing::ParseServerFixture> m_scaled;
    std::map<int, std::unique_ptr<testing::ParseServerFixture>> m_readerServers;  // by ping interval
    QList<QUrl> m_scaledLive;
    QUrl m_api;
    QString m_appId;
    QNetworkAccessManager m_network;
    qint64 m_clockMs = 0;  // the server time requests carry, when set

private Q_SLOTS:
    void init()
    {
        m_clockMs = 0;
        m_api = m_server.serverUrl();
        m_appId = m_server.appId();
        m_server.reset();
    }

    // --- LiveQuery ------------------------------------------------------------------------

    void onlyTheProgramsQueriesAreAccepted_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the chat, as the program asks") << q("{'className':'world_chat_messages','where':{'coll':'world_chat_messages'}}") << true;
        QTest::newRow("one document, as the program asks")
            << q("{'className':'users','where':{'coll':'users','docId':'u1'}}") << true;
        QTest::newRow("a sub-collection") << q("{'className':'users','where':{'coll':'users/u1/sessions'}}") << true;
        QTest::newRow("regular expression on the path")
            << q("{'className':'world_chat_messages','where':{'coll':{'$regex':'^(a+)+$'}}}") << false;
        QTest::newRow("no condition at all") << q("{'className':'world_chat_messages','where':{}}") << false;
        QTest::newRow("an $or of paths")
            << q("{'className':'world_chat_messages','where':{'coll':'world_chat_messages','$or':[{'docId':'a'},{'docId':'b'}]}}") << false;
        QTest::newRow("another field") << q("{'className':'world_chat_messages','where':{'coll':'world_chat_messages','owner':'x'}}") << false;
        QTest::newRow("a path of another class") << q("{'className':'world_chat_messages','where':{'coll':'marketplace'}}") << false;
        QTest::newRow("a number for the path") << q("{'className':'world_chat_messages','where':{'coll':5}}") << false;
        QTest::newRow("a document id with a slash")
            << q("{'className':'users','where':{'coll':'users','docId':'a/b'}}") << false;
        QTest::newRow("fields to watch") << q("{'className':'world_chat_messages','where':{'coll':'world_chat_messages'},'watch':['data']}") << false;
        QTest::newRow("a class the program has not") << q("{'className':'_Session','where':{'coll':'_Session'}}") << false;
    }

    void onlyTheProgramsQueriesAreAccepted()
    {
        QFETCH(QByteArray, query);
        QFETCH(bool, accepted);
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(live.waitConnected());
        live.subscribe(1, QJsonDocument::fromJson(query).object());
        QCOMPARE(live.answerTo(1), accepted ? QStringLiteral("subscribed") : QStringLiteral("error"));
    }

    void oversizedMessageEndsTheConnection()
    {
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(live.waitConnected());
        QJsonObject query = chatQuery();
        query.insert(QStringLiteral("where"), QJsonObject{{QStringLiteral("coll"), QString(64 * 1024, QLatin1Char('w'))}});
        live.subscribe(1, query);
        QVERIFY(waitUntil([&] { return live.closed; }));
        QVERIFY(!live.has(QStringLiteral("subscribed"), 1));
    }

    // Bounds per connection, per address and of connections per address; the server here runs
    // with 30, 50 and 6 (the tests' environment sets them).
    void subscriptionsAreBounded()
    {
        LiveSocket first(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(first.waitConnected());
        for (int id = 1; id <= kPerConnection + 1; ++id)
            first.subscribe(id, chatQuery());
        QCOMPARE(first.answerTo(kPerConnection), QStringLiteral("subscribed"));
        QCOMPARE(first.answerTo(kPerConnection + 1), QStringLiteral("error"));
        // An unsubscription frees its place.
        first.send({{QStringLiteral("op"), QStringLiteral("unsubscribe")}, {QStringLiteral("requestId"), 1}});
        first.subscribe(kPerConnection + 2, chatQuery());
        QCOMPARE(first.answerTo(kPerConnection + 2), QStringLiteral("subscribed"));

        // A second connection from the same address: the address's bound counts both.
        LiveSocket second(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(second.waitConnected());
        const int room = kPerAddress - kPerConnection;
        for (int id = 1; id <= room + 1; ++id)
            second.subscribe(id, chatQuery());
        QCOMPARE(second.answerTo(room), QStringLiteral("subscribed"));
        QCOMPARE(second.answerTo(room + 1), QStringLiteral("error"));

        // A closed connection gives its subscriptions back.
        first.socket.close();
        QVERIFY(waitUntil([&] { return first.closed; }));
        LiveSocket third(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(third.waitConnected());
        QVERIFY(waitUntil([&] {
            third.subscribe(1, chatQuery());
            return third.answerTo(1) == QLatin1String("subscribed");
        }));

        // Connections of one address are bounded too.
        std::vector<std::unique_ptr<LiveSocket>> more;
        for (int i = 2; i < kConnectionsPerAddress; ++i) {
            more.push_back(std::make_unique<LiveSocket>(m_server.liveQueryUrl(), m_server.appId()));
            QVERIFY(more.back()->waitConnected());
        }
        LiveSocket refused(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(!refused.waitConnected());
    }

    // One machine holds a whole IPv6 /64, so its connections count as one address whichever of
    // its addresses they come from; another /64 and an IPv4 address keep their own bounds.
    void anIpv6NetworkCountsAsOneAddress()
    {
        std::vector<std::unique_ptr<LiveSocket>> held;
        const auto open = [&](const QByteArray& address) {
            held.push_back(std::make_unique<LiveSocket>(m_server.liveQueryUrl(), m_server.appId(), QString(), address));
            return held.back()->waitConnected();
        };
        for (int i = 1; i <= kConnectionsPerAddress; ++i)
            QVERIFY(open("2001:db8:5:5::" + QByteArray::number(i, 16)));
        QVERIFY(!open("2001:db8:5:5:ffff:1:2:3"));
        QVERIFY(open("2001:db8:5:6::1"));
        QVERIFY(open("198.51.100.9"));
    }

    // The attack that froze the server: many subscriptions of an anonymous socket on the chat.
    // They are refused past the bound, and a chat write still reaches a subscriber once.
    void floodLeavesTheChatWorking()
    {
        QString uid;
        const QString token = signUp(QStringLiteral("writer@example.com"), &uid);
        LiveSocket reader(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(reader.waitConnected());
        reader.subscribe(1, chatQuery());
        QCOMPARE(reader.answerTo(1), QStringLiteral("subscribed"));

        LiveSocket flood(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(flood.waitConnected());
        const QByteArray regex(q("{'className':'world_chat_messages','where':{'coll':{'$regex':'^(w|w)*$'}}}"));
        for (int id = 1; id <= 200; ++id)
            flood.subscribe(id, id % 2 ? QJsonDocument::fromJson(regex).object() : chatQuery());
        QVERIFY(waitUntil([&] { return flood.count(QStringLiteral("subscribed")) + flood.count(QStringLiteral("error")) == 200; }));
        QCOMPARE(flood.count(QStringLiteral("subscribed")), kPerConnection);

        const QJsonObject message{{QStringLiteral("userId"), uid}, {QStringLiteral("message"), QStringLiteral("hello")}};
        const Answer written = call(QStringLiteral("gh_write"),
                                    {{QStringLiteral("op"), QStringLiteral("add")}, {QStringLiteral("path"), QStringLiteral("world_chat_messages")},
                                     {QStringLiteral("data"), message}},
                                    token);
        QVERIFY2(written.error().isEmpty(), qPrintable(written.error()));
        QVERIFY(waitUntil([&] { return reader.count(QStringLiteral("create")) == 1; }));
        QVERIFY(waitUntil([&] { return flood.count(QStringLiteral("create")) == kPerConnection; }));
        spin(300);
        QCOMPARE(reader.count(QStringLiteral("create")), 1);
        QCOMPARE(flood.count(QStringLiteral("create")), kPerConnection);
    }

    // A stolen session, signed out by its owner, goes on receiving the owner's private documents
    // only while the LiveQuery server trusts what it resolved: at most the session lifetime (5 s
    // by the server's clock). The owner writes with a second session of their own.
    void aSignedOutSessionStopsReceivingWithinTheLifetime()
    {
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        m_clockMs = start;
        QString uid;
        const QString stolen = signUp(QStringLiteral("owner@example.com"), &uid);
        const QJsonObject login{{QStringLiteral("username"), QStringLiteral("owner@example.com")}, {QStringLiteral("password"), QStringLiteral("pass-word-1")}};
        const QString own = send("POST", QStringLiteral("/login"), QJsonDocument(login).toJson()).body.value(QStringLiteral("sessionToken")).toString();
        QVERIFY(!stolen.isEmpty() && !own.isEmpty() && own != stolen);
        const QString notes = QStringLiteral("users/%1/notes").arg(uid);

        LiveSocket live(m_server.liveQueryUrl(), m_server.appId(), stolen);
        QVERIFY(live.waitConnected());
        live.subscribe(1, {{QStringLiteral("className"), QStringLiteral("users")}, {QStringLiteral("where"), QJsonObject{{QStringLiteral("coll"), notes}}}});
        live.subscribe(2, chatQuery());
        QCOMPARE(live.answerTo(1), QStringLiteral("subscribed"));
        QCOMPARE(live.answerTo(2), QStringLiteral("subscribed"));
        const QJsonObject note{{QStringLiteral("text"), QStringLiteral("pit at lap 20")}};
        QCOMPARE(write(notes + QStringLiteral("/n1"), note, own), QString());
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("create"), 1) == 1; }));

        QCOMPARE(send("POST", QStringLiteral("/logout"), "{}", stolen).status, 200);
        // Still trusted at the same moment.
        QCOMPARE(write(notes + QStringLiteral("/n2"), note, own), QString());
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("create"), 1) == 2; }));

        // Past the lifetime the session is looked up again and found gone. The public chat still
        // reaches the connection: its events, written after the note, show the note was passed by.
        m_clockMs = start + 5001;
        QCOMPARE(write(notes + QStringLiteral("/n3"), note, own), QString());
        const QJsonObject chat{{QStringLiteral("userId"), uid}, {QStringLiteral("message"), QStringLiteral("box box")}};
        QCOMPARE(write(QStringLiteral("world_chat_messages/c1"), chat, own), QString());
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("create"), 2) == 1; }));
        QCOMPARE(write(QStringLiteral("world_chat_messages/c2"), chat, own), QString());
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("create"), 2) == 2; }));
        QCOMPARE(live.count(QStringLiteral("create"), 1), 2);
    }

    // A session signed out cannot subscribe again, not even at once on a connection that used it
    // a moment before, on any LiveQuery server; what the new subscription asked for stays private.
    void aSignedOutSessionCannotSubscribeAgain_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("one process") << QStringLiteral("one process");
        QTest::newRow("two LiveQuery servers on Redis") << QStringLiteral("two LiveQuery servers on Redis");
    }

    void aSignedOutSessionCannotSubscribeAgain()
    {
        QFETCH(QString, layout);
        const QList<QUrl> live = useLayout(layout);
        QString uid;
        const QString own = signUp(QStringLiteral("garage@example.com"), &uid);
        const QString second = signIn(QStringLiteral("garage@example.com"));
        QVERIFY(!own.isEmpty() && !second.isEmpty() && own != second);
        const QJsonObject garage = queryOf(QStringLiteral("users"), QStringLiteral("users/%1/garage").arg(uid));
        LiveSocket first(live[0], m_appId, second);
        QVERIFY(first.waitConnected());
        first.subscribe(1, garage);
        first.subscribe(3, chatQuery());
        QCOMPARE(first.answerTo(1), QStringLiteral("subscribed"));
        QCOMPARE(first.answerTo(3), QStringLiteral("subscribed"));

        QCOMPARE(send("POST", QStringLiteral("/logout"), "{}", second).status, 200);
        first.subscribe(2, garage);
        LiveSocket other(live[1], m_appId, second);
        QVERIFY(other.waitConnected());
        other.subscribe(1, garage);
        for (LiveSocket* socket : {&first, &other}) {
            const int id = socket == &first ? 2 : 1;
            QCOMPARE(socket->answerTo(id), QStringLiteral("error"));
            QCOMPARE(socket->find(QStringLiteral("error"), id).value(QStringLiteral("code")).toInt(), 209);
        }

        // The public chat, written after the car, shows the car's events have been passed by.
        const QJsonObject car{{QStringLiteral("name"), QStringLiteral("GT3")}};
        QCOMPARE(write(QStringLiteral("users/%1/garage/car1").arg(uid), car, own), QString());
        const QJsonObject chat{{QStringLiteral("userId"), uid}, {QStringLiteral("message"), QStringLiteral("box box")}};
        QCOMPARE(write(QStringLiteral("world_chat_messages/c1"), chat, own), QString());
        QVERIFY(waitUntil([&] { return first.count(QStringLiteral("create"), 3) == 1; }));
        QCOMPARE(first.count(QStringLiteral("create"), 1), 0);
        QCOMPARE(first.count(QStringLiteral("create"), 2), 0);
        QCOMPARE(other.count(QStringLiteral("create")), 0);
    }

    // Scaled out, an address holds the stated number of connections and subscriptions across
    // every LiveQuery server, not that many on each.
    void addressBoundsHoldAcrossLiveQueryServers_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::newRow("connections") << QStringLiteral("connections");
        QTest::newRow("subscriptions") << QStringLiteral("subscriptions");
    }

    void addressBoundsHoldAcrossLiveQueryServers()
    {
        QFETCH(QString, bound);
        const QList<QUrl> live = useLayout(QStringLiteral("two LiveQuery servers on Redis"));
        std::vector<std::unique_ptr<LiveSocket>> sockets;
        const auto open = [&](int server) {
            sockets.push_back(std::make_unique<LiveSocket>(live[server], m_appId));
            return sockets.back().get();
        };
        if (bound == QLatin1String("connections")) {
            for (int i = 0; i < kConnectionsPerAddress; ++i)
                QVERIFY(open(i % 2)->waitConnected());
            for (int server : {0, 1})
                QVERIFY(!open(server)->waitConnected());
            sockets.front()->socket.close();
            QVERIFY(waitUntil([&] { return sockets.front()->closed; }));
            QVERIFY(waitUntil([&] { return open(1)->waitConnected(); }));
            return;
        }
        LiveSocket* first = open(0);
        LiveSocket* second = open(1);
        QVERIFY(first->waitConnected() && second->waitConnected());
        for (int id = 1; id <= kPerConnection; ++id)
            first->subscribe(id, chatQuery());
        QCOMPARE(first->answerTo(kPerConnection), QStringLiteral("subscribed"));
        const int room = kPerAddress - kPerConnection;
        for (int id = 1; id <= room + 1; ++id)
            second->subscribe(id, chatQuery());
        QCOMPARE(second->answerTo(room), QStringLiteral("subscribed"));
        QCOMPARE(second->answerTo(room + 1), QStringLiteral("error"));
        QCOMPARE(second->find(QStringLiteral("error"), room + 1).value(QStringLiteral("error")).toString(),
                 QStringLiteral("an address holds at most %1 subscriptions").arg(kPerAddress));
        QCOMPARE(second->count(QStringLiteral("subscribed")), room);
        // Closing a connection gives its places back on every server.
        first->socket.close();
        QVERIFY(waitUntil([&] { return first->closed; }));
        int next = room + 2;
        QVERIFY(waitUntil([&] {
            const int id = next++;
            second->subscribe(id, chatQuery());
            return second->answerTo(id) == QLatin1String("subscribed");
        }));
    }

    // A session token that breaks the look-up (a NUL byte the database cannot take) fails only
    // itself: the owner, looked up together with it, still gets their private note.
    void aBrokenSessionTokenFailsOnlyItself()
    {
        QString uid;
        const QString own = signUp(QStringLiteral("owner@example.com"), &uid);
        const QString notes = QStringLiteral("users/%1/notes").arg(uid);
        const QJsonObject query{{QStringLiteral("className"), QStringLiteral("users")}, {QStringLiteral("where"), QJsonObject{{QStringLiteral("coll"), notes}}}};
        LiveSocket owner(m_server.liveQueryUrl(), m_server.appId(), own);
        LiveSocket attacker(m_server.liveQueryUrl(), m_server.appId(), QStringLiteral("r:%1broken").arg(QChar(0)));
        QVERIFY(owner.waitConnected());
        QVERIFY(attacker.waitConnected());
        owner.subscribe(1, query);
        attacker.subscribe(1, query);
        QCOMPARE(owner.answerTo(1), QStringLiteral("subscribed"));
        QCOMPARE(attacker.answerTo(1), QStringLiteral("error"));

        const QJsonObject note{{QStringLiteral("text"), QStringLiteral("pit at lap 20")}};
        QCOMPARE(write(notes + QStringLiteral("/n1"), note, own), QString());
        QVERIFY(waitUntil([&] { return owner.count(QStringLiteral("create"), 1) == 1; }));
        QCOMPARE(attacker.count(QStringLiteral("create"), 1), 0);
    }

    // Parse makes a client of every `connect`, and a closed connection takes only its last one
    // with it. Repeated on one connection, each round of subscriptions would start from an empty
    // bound and outlive the connection.
    void aConnectionConnectsOnce()
    {
        {
            LiveSocket live(m_server.liveQueryUrl(), m_server.appId());
            QVERIFY(live.waitConnected());
            for (int round = 0; round < 3; ++round) {
                if (round > 0)
                    live.send({{QStringLiteral("op"), QStringLiteral("connect")}, {QStringLiteral("applicationId"), m_server.appId()}});
                for (int id = 1; id <= kPerConnection + 1; ++id)
                    live.subscribe(id, chatQuery());
            }
            // The later rounds name request ids the connection holds: refused, none counted again.
            QVERIFY(waitUntil([&] { return live.count(QStringLiteral("error"), 1) == 2 && live.count(QStringLiteral("error"), kPerConnection + 1) == 3; }));
            QCOMPARE(live.count(QStringLiteral("subscribed")), kPerConnection);
            const QString held = waitForLiveTables(1, 1, kPerConnection);
            QVERIFY2(held.isEmpty(), qPrintable(held));
            QCOMPARE(live.count(QStringLiteral("connected")), 1);
        }
        const QString left = waitForLiveTables(0, 0, 0);
        QVERIFY2(left.isEmpty(), qPrintable(left));
    }

    // connect, subscribe 1, connect, subscribe 1, unsubscribe 1: nothing of request 1 arrives.
    void anUnsubscriptionEndsWhatItNames()
    {
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(live.waitConnected());
        live.subscribe(1, chatQuery());
        QCOMPARE(live.answerTo(1), QStringLiteral("subscribed"));
        live.send({{QStringLiteral("op"), QStringLiteral("connect")}, {QStringLiteral("applicationId"), m_server.appId()}});
        live.subscribe(1, chatQuery());
        live.send({{QStringLiteral("op"), QStringLiteral("unsubscribe")}, {QStringLiteral("requestId"), 1}});
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("unsubscribed"), 1) == 1; }));
        live.subscribe(2, chatQuery());
        QCOMPARE(live.answerTo(2), QStringLiteral("subscribed"));

        // Two messages: the first one's events have all been sent once the second's arrive.
        const QJsonObject chat{{QStringLiteral("userId"), QStringLiteral("u1")}, {QStringLiteral("message"), QStringLiteral("box box")}};
        seed(QStringLiteral("world_chat_messages/c1"), chat);
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("create"), 2) == 1; }));
        seed(QStringLiteral("world_chat_messages/c2"), chat);
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("create"), 2) == 2; }));
        QCOMPARE(live.count(QStringLiteral("create"), 1), 0);
        const QString held = waitForLiveTables(1, 1, 1);
        QVERIFY2(held.isEmpty(), qPrintable(held));
    }

    // A signed-in subscription is checked against its session, which takes a database query; a
    // connection closed meanwhile leaves no subscription behind.
    void aClosedConnectionLeavesNothingBehind()
    {
        const QString token = signUp(QStringLiteral("leaver@example.com"));
        {
            LiveSocket live(m_server.liveQueryUrl(), m_server.appId(), token);
            QVERIFY(live.waitConnected());
            for (int id = 1; id <= kPerConnection; ++id)
                live.subscribe(id, chatQuery());
            live.socket.flush();
            live.socket.close();
        }
        const QString left = waitForLiveTables(0, 0, 0);
        QVERIFY2(left.isEmpty(), qPrintable(left));
    }

    // The same, closed while Parse, having looked up the subscription's client, waits for the
    // schema: the subscription is added to a client the server has already forgotten, and must be
    // taken out again. The test server holds schema loads until the test lets them go.
    void aConnectionClosedDuringTheSchemaLoadLeavesNothing()
    {
        const int doneBefore = schemaGate().value(QStringLiteral("done")).toInt();
        schemaGate("POST", QStringLiteral("closed"));
        {
            LiveSocket live(m_server.liveQueryUrl(), m_server.appId());
            QVERIFY(live.waitConnected());
            live.subscribe(1, chatQuery());
            const bool waiting = waitUntil([&] { return schemaGate().value(QStringLiteral("held")).toInt() == 1; });
            if (!waiting)
                schemaGate("POST", QStringLiteral("open"));
            QVERIFY(waiting);
        }
        const QString closed = waitForLiveTables(0, 0, 0);
        schemaGate("POST", QStringLiteral("open"));
        QVERIFY2(closed.isEmpty(), qPrintable(closed));
        QVERIFY(waitUntil([&] { return schemaGate().value(QStringLiteral("done")).toInt() == doneBefore + 1; }));
        const QString left = waitForLiveTables(0, 0, 0);
        QVERIFY2(left.isEmpty(), qPrintable(left));
    }

    // One socket sends what would each wait for a session look-up, far faster than they can be
    // answered. Long session tokens are refused at once; requests that pass wait in a short line,
    // and a connection that will not stop is closed. The server's memory stays flat, and it
    // serves others afterwards.
    void aFloodOfOneSocketLeavesMemoryFlat_data()
    {
        QTest::addColumn<QString>("flood");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("closeCode");  // 0: every request answered, the connection open
        QTest::newRow("subscriptions on one request id with 15,000-character session tokens") << "long tokens" << 6000 << 0;
        QTest::newRow("updates of one subscription, each with a session of its own") << "updates" << 60000 << 1008;
    }

    void aFloodOfOneSocketLeavesMemoryFlat()
    {
        QFETCH(QString, flood);
        QFETCH(int, count);
        QFETCH(int, closeCode);
        constexpr qint64 kGrowthMiB = 64;
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(live.waitConnected());
        if (flood == QLatin1String("updates")) {
            live.subscribe(1, chatQuery());
            QCOMPARE(live.answerTo(1), QStringLiteral("subscribed"));
        }
        const qint64 pid = m_server.processId(0);
        const qint64 before = residentMiB(pid);
        QVERIFY(before > 0);
        qint64 peak = before;
        const auto grown = [&] {
            peak = std::max(peak, residentMiB(pid));
            return peak - before > 2 * kGrowthMiB;
        };
        const QByteArray chat = QJsonDocument(chatQuery()).toJson(QJsonDocument::Compact);
        const QByteArray padding(15000, 'x');
        for (int i = 0; i < count && !live.closed; ++i) {
            const QByteArray message = flood == QLatin1String("updates")
                                           ? "{\"op\":\"update\",\"requestId\":1,\"sessionToken\":\"r:" + QByteArray::number(i).rightJustified(32, '0') +
                                                 "\",\"query\":" + chat + "}"
                                           : "{\"op\":\"subscribe\",\"requestId\":1,\"sessionToken\":\"r:" + QByteArray::number(i) + "-" + padding +
                                                 "\",\"query\":" + chat + "}";
            live.socket.sendTextMessage(QString::fromLatin1(message));
            if (i % 100 == 99)
                QVERIFY(waitUntil([&] { return live.closed || live.socket.bytesToWrite() < 1024 * 1024 || grown(); }, 30000));
        }
        const int answered = flood == QLatin1String("updates") ? 1 : 0;  // the first subscription's
        const bool ended = waitUntil([&] { return live.closed || grown() || live.messages.size() - 1 - answered >= count; }, 30000);
        QVERIFY(ended);
        QVERIFY2(peak - before <= kGrowthMiB, qPrintable(QStringLiteral("%1 MiB before, %2 MiB at the peak").arg(before).arg(peak)));
        QCOMPARE(live.closeCode, closeCode);
        if (closeCode == 0) {
            QCOMPARE(live.count(QStringLiteral("error"), 1), count);
            QCOMPARE(live.find(QStringLiteral("error"), 1).value(QStringLiteral("error")).toString(),
                     QStringLiteral("the session token is not one this server issued"));
        }
        LiveSocket other(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(other.waitConnected());
        other.subscribe(1, chatQuery());
        QCOMPARE(other.answerTo(1), QStringLiteral("subscribed"));
    }

    // A request id names one subscription of a connection: a second `subscribe` on it is refused
    // (`update` changes it), so it cannot add to a subscription already counted.
    void aRequestIdIsSubscribedOnce()
    {
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(live.waitConnected());
        live.subscribe(1, chatQuery());
        QCOMPARE(live.answerTo(1), QStringLiteral("subscribed"));
        const QJsonObject other{{QStringLiteral("className"), QStringLiteral("users")},
                                {QStringLiteral("where"), QJsonObject{{QStringLiteral("coll"), QStringLiteral("users")}, {QStringLiteral("docId"), QStringLiteral("u1")}}}};
        live.subscribe(1, other);
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("error"), 1) == 1; }));
        QCOMPARE(live.find(QStringLiteral("error"), 1).value(QStringLiteral("error")).toString(),
                 QStringLiteral("this connection already has a subscription with this requestId; change it with update"));
        live.send({{QStringLiteral("op"), QStringLiteral("update")}, {QStringLiteral("requestId"), 1},
                   {QStringLiteral("query"), other}});
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("subscribed"), 1) == 2; }));
        const QString held = waitForLiveTables(1, 1, 1);
        QVERIFY2(held.isEmpty(), qPrintable(held));
    }

    // A subscription refused for its ended session holds no place: the program subscribes again on
    // the same request ids once signed in again, up to the connection's full bound.
    void aRefusedSubscriptionHoldsNoPlace()
    {
        QString uid;
        const QString ended = signUp(QStringLiteral("owner@example.com"), &uid);
        endSession(QStringLiteral("signed out"), ended, uid);
        const QString fresh = signIn(QStringLiteral("owner@example.com"));
        QVERIFY(!fresh.isEmpty());
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId(), ended);
        QVERIFY(live.waitConnected());
        for (int id = 1; id <= kPerConnection; ++id)
            live.subscribe(id, chatQuery());
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("error")) == kPerConnection; }));
        QCOMPARE(live.find(QStringLiteral("error"), kPerConnection).value(QStringLiteral("code")).toInt(), 209);
        live.token = fresh;
        for (int id = 1; id <= kPerConnection; ++id)
            live.subscribe(id, chatQuery());
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("subscribed")) + live.count(QStringLiteral("error")) == 2 * kPerConnection; }));
        QCOMPARE(live.count(QStringLiteral("subscribed")), kPerConnection);
        const QString held = waitForLiveTables(1, 1, kPerConnection);
        QVERIFY2(held.isEmpty(), qPrintable(held));
    }

    // A subscription with a session that has ended is refused with Parse's invalid-session error,
    // whether the session comes with the subscription or only with the connection.
    void aDeadSessionCannotSubscribe_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("onSubscription");
        for (const bool onSubscription : {true, false}) {
            const char* where = onSubscription ? "with the subscription" : "with the connection only";
            for (const char* session : {"valid", "signed out", "expired", "user row gone", "unknown"})
                QTest::addRow("%s, %s", session, where) << QString::fromLatin1(session) << onSubscription;
        }
    }

    void aDeadSessionCannotSubscribe()
    {
        QFETCH(QString, session);
        QFETCH(bool, onSubscription);
        QString uid;
        QString token = signUp(QStringLiteral("owner@example.com"), &uid);
        if (session == QLatin1String("unknown"))
            token = QStringLiteral("r:00000000000000000000000000000000");
        else
            endSession(session, token, uid);
        if (QTest::currentTestFailed())
            return;
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId(), token);
        QVERIFY(live.waitConnected());
        QJsonObject subscribe{{QStringLiteral("op"), QStringLiteral("subscribe")}, {QStringLiteral("requestId"), 1}, {QStringLiteral("query"), chatQuery()}};
        if (onSubscription)
            subscribe.insert(QStringLiteral("sessionToken"), token);
        live.send(subscribe);
        if (session == QLatin1String("valid")) {
            QCOMPARE(live.answerTo(1), QStringLiteral("subscribed"));
            return;
        }
        QCOMPARE(live.answerTo(1), QStringLiteral("error"));
        const QJsonObject error = live.find(QStringLiteral("error"), 1);
        QCOMPARE(error.value(QStringLiteral("code")).toInt(), 209);
        QCOMPARE(error.value(QStringLiteral("reconnect")).toBool(true), false);
        const QString held = waitForLiveTables(1, 0, 0);
        QVERIFY2(held.isEmpty(), qPrintable(held));
    }

    // A session that dies behind a live subscription stops getting the owner's private documents
    // once the LiveQuery server looks it up again, at the latest after the lifetime (5 s by the
    // server's clock); the public chat shows the connection itself still works.
    void aDeadSessionStopsReceivingWithinTheLifetime_data()
    {
        QTest::addColumn<QString>("session");
        QTest::newRow("expired") << QStringLiteral("expired");
        QTest::newRow("user row gone") << QStringLiteral("user row gone");
    }

    void aDeadSessionStopsReceivingWithinTheLifetime()
    {
        QFETCH(QString, session);
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        m_clockMs = start;
        QString uid;
        const QString token = signUp(QStringLiteral("owner@example.com"), &uid);
        const QString notes = QStringLiteral("users/%1/notes").arg(uid);
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId(), token);
        QVERIFY(live.waitConnected());
        live.subscribe(1, {{QStringLiteral("className"), QStringLiteral("users")}, {QStringLiteral("where"), QJsonObject{{QStringLiteral("coll"), notes}}}});
        live.subscribe(2, chatQuery());
        QCOMPARE(live.answerTo(1), QStringLiteral("subscribed"));
        QCOMPARE(live.answerTo(2), QStringLiteral("subscribed"));
        const QJsonObject note{{QStringLiteral("text"), QStringLiteral("pit at lap 20")}};
        seed(notes + QStringLiteral("/n1"), note);
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("create"), 1) == 1; }));

        endSession(session, token, uid);
        if (QTest::currentTestFailed())
            return;
        m_clockMs = start + 5001;
        seed(notes + QStringLiteral("/n2"), note);
        const QJsonObject chat{{QStringLiteral("userId"), uid}, {QStringLiteral("message"), QStringLiteral("box box")}};
        seed(QStringLiteral("world_chat_messages/c1"), chat);
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("create"), 2) == 1; }));
        seed(QStringLiteral("world_chat_messages/c2"), chat);
        QVERIFY(waitUntil([&] { return live.count(QStringLiteral("create"), 2) == 2; }));
        QCOMPARE(live.count(QStringLiteral("create"), 1), 1);
    }

    // A refused query quotes each name it did not take in the 64-character excerpt errors use,
    // and only the first few names.
    void refusalsQuoteShortExcerpts_data()
    {
        QTest::addColumn<QStringList>("extraKeys");
        QTest::addColumn<QString>("error");
        const QString longName(5000, QLatin1Char('k'));
        const QString cut = QString(64, QLatin1Char('k')) + QChar(0x2026);
        const QString start = QStringLiteral("a subscription takes only className and where, not ");
        QTest::newRow("one 5,000-character key") << QStringList{longName} << start + cut;
        QTest::newRow("a name of 64 characters, whole") << QStringList{QString(64, QLatin1Char('k'))} << start + QString(64, QLatin1Char('k'));
        QTest::newRow("three keys, all named") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << start + QStringLiteral("a, b, c");
        QStringList many{longName};
        for (int i = 0; i < 200; ++i)
            many << QStringLiteral("x%1").arg(i, 3, 10, QLatin1Char('0'));
        QTest::newRow("201 keys") << many << start + cut + QStringLiteral(", x000, x001 and 198 more");
    }

    void refusalsQuoteShortExcerpts()
    {
        QFETCH(QStringList, extraKeys);
        QFETCH(QString, error);
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId());
        QVERIFY(live.waitConnected());
        // Sent in the order of their names, as QJsonObject keeps them: the long name first.
        QJsonObject query = chatQuery();
        for (const QString& key : extraKeys)
            query.insert(key, 1);
        live.subscribe(1, query);
        QCOMPARE(live.answerTo(1), QStringLiteral("error"));
        QCOMPARE(live.find(QStringLiteral("error"), 1).value(QStringLiteral("error")).toString(), error);
    }

    // A reader that never reads: an anonymous address opens 5 connections with 300 subscriptions
    // on the chat each (within the bounds in service), never reads them, and sends pongs nobody asked
    // for instead of answering the server's pings. Its connections are ended (with the chat
    // written, by what they leave unsent: that server pings once a minute; without, by the
    // keepalive: that server pings every half second), the server's memory stays flat, and a
    // subscriber that reads keeps its connection and receives every message.
    void aReaderThatNeverReadsIsEnded_data()
    {
        QTest::addColumn<int>("messages");  // chat messages written meanwhile
        QTest::addColumn<int>("pingMs");
        QTest::newRow("the chat written") << 150 << 60000;
        QTest::newRow("nothing written, pings every 500 ms") << 0 << 500;
    }

    void aReaderThatNeverReadsIsEnded()
    {
        QFETCH(int, messages);
        QFETCH(int, pingMs);
        // Held for the readers, the 150 messages (1,500 events of 1.5 KB each) grew a server without
        // the bound by 470 MiB; the work for the first ones, before the readers are ended, 40-120.
        constexpr qint64 kGrowthMiB = 192;
        constexpr int kReaders = 5;
        constexpr int kEach = 300;
        testing::ParseServerFixture& server = readerServer(pingMs);
        server.reset();
        const QUrl url = server.liveQueryUrl();
        LiveSocket other(url, server.appId(), {}, "198.51.100.20");
        QVERIFY(other.waitConnected());
        other.subscribe(1, chatQuery());
        QCOMPARE(other.answerTo(1), QStringLiteral("subscribed"));

        std::vector<std::unique_ptr<RawWebSocket>> readers;
        for (int r = 0; r < kReaders; ++r) {
            readers.push_back(std::make_unique<RawWebSocket>(url));
            readers.back()->send({{QStringLiteral("op"), QStringLiteral("connect")}, {QStringLiteral("applicationId"), server.appId()}});
        }
        // In batches, as the program subscribes: far below the 256 waiting requests that close a connection.
        constexpr int kBatch = 50;
        for (int from = 1; messages > 0 && from <= kEach; from += kBatch) {
            for (auto& reader : readers) {
                for (int id = from; id < from + kBatch; ++id)
                    reader->send({{QStringLiteral("op"), QStringLiteral("subscribe")}, {QStringLiteral("requestId"), id}, {QStringLiteral("query"), chatQuery()}});
            }
            const QString subscribed = waitForLiveTables(1 + kReaders, 1, 1 + kReaders * (from + kBatch - 1), &server, 60000);
            QVERIFY2(subscribed.isEmpty(), qPrintable(subscribed));
        }
        QTimer pongs;
        QObject::connect(&pongs, &QTimer::timeout, &pongs, [&] {
            for (auto& reader : readers)
                reader->pong();
        });
        pongs.start(100);

        const qint64 pid = server.processId(0);
        const qint64 before = residentMiB(pid);
        QVERIFY(before > 0);
        qint64 peak = before;
        // Each event carries the document's id, not its text: long ids make every event 1.5 KB.
        const QJsonObject chat{{QStringLiteral("userId"), QStringLiteral("u1")}, {QStringLiteral("message"), QStringLiteral("hi")}};
        for (int i = 0; i < messages; ++i) {
            server.seed(QStringLiteral("world_chat_messages/%1").arg(i).leftJustified(1200, QLatin1Char('m')), chat);
            peak = std::max(peak, residentMiB(pid));
        }
        QVERIFY(waitUntil([&] {
            peak = std::max(peak, residentMiB(pid));
            return other.count(QStringLiteral("create")) == messages;
        }, 60000));
        QVERIFY2(peak - before <= kGrowthMiB, qPrintable(QStringLiteral("%1 MiB before, %2 MiB at the peak").arg(before).arg(peak)));
        const QString left = waitForLiveTables(1, 1, 1, &server);
        QVERIFY2(left.isEmpty(), qPrintable(left));
        QVERIFY(!other.closed);
        QCOMPARE(other.count(QStringLiteral("create")), messages);
    }

    // While 64 requests of a connection wait, the server does not read it: 300 subscriptions
    // sent in batches of 20 while every one waits for the schema stay below the 256 that close
    // the connection, and once the schema is let go every one is answered.
    void aConnectionPausesAtSixtyFourWaiting()
    {
        schemaGate("POST", QStringLiteral("closed"));
        LiveSocket live(m_server.liveQueryUrl(), m_server.appId());
        const bool connected = live.waitConnected();
        constexpr int kSent = 300;
        for (int id = 1; connected && id <= kSent; ++id) {
            live.subscribe(id, chatQuery());
            // A pause between batches, so that each arrives in a read of its own.
            if (id % 20 == 0) {
                live.socket.flush();
                spin(100);
            }
        }
        spin(500);
        const bool open = !live.closed;
        schemaGate("POST", QStringLiteral("open"));
        QVERIFY(connected);
        QVERIFY2(open, qPrintable(QStringLiteral("closed with %1").arg(live.closeCode)));
        QVERIFY(waitUntil([&] { return live.closed || live.count(QStringLiteral("subscribed")) + live.count(QStringLiteral("error")) == kSent; }));
        QVERIFY(!live.closed);
        QCOMPARE(live.count(QStringLiteral("subscribed")), kPerConnection);
        QCOMPARE(live.count(QStringLiteral("error")), kSent - kPerConnection);
    }

    // Scaled out, a LiveQuery server killed outright gives nothing back; the others drop its
    // places once its alive mark runs out, and the address is admitted again.
    void aCrashedLiveQueryServersPlacesAreDropped()
    {
        const QList<QUrl> live = useLayout(QStringLiteral("two LiveQuery servers on Redis"));
        std::vector<std::unique_ptr<LiveSocket>> sockets;
        for (int i = 0; i < kConnectionsPerAddress; ++i) {
            sockets.push_back(std::make_unique<LiveSocket>(live[1], m_appId));
            QVERIFY(sockets.back()->waitConnected());
        }
        {
            LiveSocket refused(live[0], m_appId);
            QVERIFY(!refused.waitConnected());
        }
        constexpr int kSecondLive = 2;  // the scaled layout's processes: the API, then the LiveQuery servers
        QCOMPARE(::kill(pid_t(m_scaled->processId(kSecondLive)), SIGKILL), 0);
        QVERIFY(waitUntil([&] { return std::all_of(sockets.begin(), sockets.end(), [](const auto& s) { return s->closed; }); }));
        sockets.clear();
        const bool admitted = waitUntil(
            [&] {
                LiveSocket again(live[0], m_appId);
                return again.waitConnected();
            },
            5 * kAliveMs);
        m_scaled->restart(kSecondLive);
        QVERIFY(admitted);
    }

    // A running server refreshes its alive mark before it runs out: connections held past the
    // alive time still count, and the address stays at its bound.
    void theAliveMarkIsRefreshedBeforeItExpires()
    {
        const QList<QUrl> live = useLayout(QStringLiteral("two LiveQuery servers on Redis"));
        std::vector<std::unique_ptr<LiveSocket>> sockets;
        for (int i = 0; i < kConnectionsPerAddress; ++i) {
            sockets.push_back(std::make_unique<LiveSocket>(live[0], m_appId));
            QVERIFY(sockets.back()->waitConnected());
        }
        spin(kAliveMs * 3 / 2);
        LiveSocket refused(live[1], m_appId);
        QVERIFY(!refused.waitConnected());
        QCOMPARE(refused.closeCode, 1008);
    }

    // Redis stopped for 1.5 s while a subscription is counted: the count is refused after its
    // 1 s limit, and when Redis answers late the place it took is given back, so the address
    // still holds its full bound afterwards.
    void aLateRedisAnswerGivesItsPlaceBack()
    {
        const QList<QUrl> live = useLayout(QStringLiteral("two LiveQuery servers on Redis"));
        LiveSocket first(live[0], m_appId);
        LiveSocket second(live[0], m_appId);
        QVERIFY(first.waitConnected() && second.waitConnected());
        const pid_t redis = pid_t(m_scaled->redisProcessId());
        QVERIFY(redis > 0);
        QCOMPARE(::kill(redis, SIGSTOP), 0);
        QElapsedTimer stopped;
        stopped.start();
        first.subscribe(1, chatQuery());
        const QString answer = first.answerTo(1);
        spin(int(std::max<qint64>(0, 1500 - stopped.elapsed())));
        ::kill(redis, SIGCONT);
        QCOMPARE(answer, QStringLiteral("error"));
        const QString why = first.find(QStringLiteral("error"), 1).value(QStringLiteral("error")).toString();
        QVERIFY2(why.startsWith(QLatin1String("unavailable:")), qPrintable(why));
        for (int id = 2; id <= kPerConnection + 1; ++id)
            first.subscribe(id, chatQuery());
        QCOMPARE(first.answerTo(kPerConnection + 1), QStringLiteral("subscribed"));
        const int room = kPerAddress - kPerConnection;
        for (int id = 1; id <= room + 1; ++id)
            second.subscribe(id, chatQuery());
        QCOMPARE(second.answerTo(room), QStringLiteral("subscribed"));
        QCOMPARE(second.answerTo(room + 1), QStringLiteral("error"));
        QCOMPARE(first.count(QStringLiteral("subscribed")) + second.count(QStringLiteral("subscribed")), kPerAddress);
    }

    // The database and Redis of the server take no client without their passwords.
    void theDatabaseAndRedisAskForTheirPasswords_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("withPassword");
        for (const QString& service : {QStringLiteral("PostgreSQL"), QStringLiteral("Redis")}) {
            QTest::addRow("%s without the password", qPrintable(service)) << service << false;
            QTest::addRow("%s with it", qPrintable(service)) << service << true;
        }
    }

    void theDatabaseAndRedisAskForTheirPasswords()
    {
        QFETCH(QString, service);
        QFETCH(bool, withPassword);
        if (service == QLatin1String("PostgreSQL")) {
            QProcess psql;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("PGPASSWORD"));
            if (withPassword)
                env.insert(QStringLiteral("PGPASSWORD"), m_server.postgresPassword());
            psql.setProcessEnvironment(env);
            psql.start(QStringLiteral("psql"), {QStringLiteral("-w"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                QString::number(m_server.postgresPort()), QStringLiteral("-U"), QStringLiteral("gridhawk"),
                                                QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-tAc"), QStringLiteral("SELECT 'in'")});
            QVERIFY(psql.waitForFinished(30000));
            const QByteArray said = psql.readAllStandardOutput() + psql.readAllStandardError();
            QCOMPARE(said.trimmed() == "in", withPassword);
            if (!withPassword)
                QVERIFY2(said.contains("password"), said.constData());
            return;
        }
        useLayout(QStringLiteral("two LiveQuery servers on Redis"));
        QTcpSocket redis;
        redis.connectToHost(QHostAddress::LocalHost, quint16(m_scaled->redisPort()));
        QVERIFY(redis.waitForConnected(10000));
        if (withPassword)
            redis.write("AUTH " + m_scaled->redisPassword().toLatin1() + "\r\n");
        redis.write("GET gh:nothing\r\n");
        QByteArray said;
        QVERIFY(waitUntil([&] {
            said += redis.readAll();
            return said.count('\n') >= (withPassword ? 2 : 1);
        }));
        QCOMPARE(said.startsWith("-NOAUTH"), !withPassword);
        if (withPassword)
            QCOMPARE(said, QByteArray("+OK\r\n$-1\r\n"));
    }

    // --- stored files -----------------------------------------------------------------------

    void filesAreServedAsWhatTheyAre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("claimedType");
        QTest::addColumn<QString>("servedType");  // empty: refused on upload
        QTest::addColumn<bool>("download");
        QTest::newRow("JPEG avatar") << "avatar" << jpeg() << "image/jpeg" << "image/jpeg" << false;
        QTest::newRow("animated GIF under a .jpg name") << "avatar" << gif() << "image/jpeg" << "image/gif" << false;
        QTest::newRow("PDF attachment") << "notes.pdf" << pdf() << "" << "application/pdf" << true;
        QTest::newRow("HTML page with a script") << "page.html" << QByteArray("<!DOCTYPE html><script>fetch('/parse/users/me')</script>") << "text/html" << "" << false;
        QTest::newRow("SVG with a script") << "logo.svg" << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>")
                                           << "image/svg+xml" << "" << false;
        QTest::newRow("HTML named .pdf") << "notes.pdf" << QByteArray("<html><script>alert(1)</script></html>") << "application/pdf" << "" << false;
    }

    void filesAreServedAsWhatTheyAre()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, claimedType);
        QFETCH(QString, servedType);
        QFETCH(bool, download);
        QString uid;
        const QString token = signUp(QStringLiteral("files@example.com"), &uid);
        const QString path = name == QLatin1String("avatar") ? QStringLiteral("avatars/%1.jpg").arg(uid)
                                                              : QStringLiteral("world_chat_uploads/%1/1700000000000_%2").arg(uid, name);
        const Answer stored = upload(path, bytes, token, claimedType);
        if (servedType.isEmpty()) {
            QVERIFY2(stored.error().startsWith(QLatin1String("invalid-argument")), qPrintable(stored.error()));
            QVERIFY(call(QStringLiteral("gh_storageUrl"), {{QStringLiteral("path"), path}}).error().startsWith(QLatin1String("object-not-found")));
            return;
        }
        QVERIFY2(stored.error().isEmpty(), qPrintable(stored.error()));
        const QUrl address(call(QStringLiteral("gh_storageUrl"), {{QStringLiteral("path"), path}}).body.value(QStringLiteral("result")).toObject().value(QStringLiteral("url")).toString());
        QVERIFY(address.path().startsWith(QLatin1String("/storage/")));
        const Answer served = sendTo("GET", address, {});
        QCOMPARE(served.status, 200);
        QCOMPARE(served.raw, bytes);
        QCOMPARE(served.headers.value("content-type"), servedType.toUtf8());
        QCOMPARE(served.headers.value("x-content-type-options"), QByteArray("nosniff"));
        QCOMPARE(served.headers.value("content-security-policy"), QByteArray("sandbox"));
        QCOMPARE(served.headers.value("content-disposition").startsWith("attachment"), download);
    }

    // Parse's own file addresses would type a file by its name; they serve nothing.
    void parseFileAddressesServeNothing()
    {
        QString uid;
        const QString token = signUp(QStringLiteral("files@example.com"), &uid);
        QVERIFY(upload(QStringLiteral("avatars/%1.jpg").arg(uid), jpeg(), token).error().isEmpty());
        // The stored file's own name, as only the administrator sees it.
        const Answer rows = sendTo("GET", QUrl(m_server.serverUrl().toString() + QStringLiteral("/classes/gh_files")), {}, {}, true);
        const QString name = rows.body.value(QStringLiteral("results")).toArray().first().toObject().value(QStringLiteral("file")).toObject().value(QStringLiteral("name")).toString();
        QVERIFY2(!name.isEmpty(), rows.raw.constData());
        const Answer direct = send("GET", QStringLiteral("/files/%1/%2").arg(m_server.appId(), name), {});
        QCOMPARE(direct.status, 404);
        QVERIFY(!direct.raw.contains("JFIF"));
    }

    // --- request bodies and numbers ---------------------------------------------------------

    void requestBodiesAreBounded_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // A document write is far below 2 MiB; an upload of 10 MiB travels in under 14 MiB.
        const QString tooLarge = QStringLiteral("invalid-argument: the request is larger");
        QTest::newRow("document write of 3 MiB") << "gh_write" << 3 * 1024 * 1024 << 413 << tooLarge;
        QTest::newRow("upload of 15 MiB") << "gh_storagePut" << 15 * 1024 * 1024 << 413 << tooLarge;
        // Within the bound the function itself answers (here: not the caller's folder).
        QTest::newRow("upload of 13 MiB") << "gh_storagePut" << 13 * 1024 * 1024 << 400 << "permission-denied";
        QTest::newRow("document write of 1 MiB") << "gh_write" << 1024 * 1024 << 400 << "permission-denied";
    }

    void requestBodiesAreBounded()
    {
        QFETCH(QString, function);
        QFETCH(int, bytes);
        QFETCH(int, status);
        QFETCH(QString, error);
        const QString token = signUp(QStringLiteral("big@example.com"));
        const QByteArray data = function == QLatin1String("gh_write") ? q("{'text':'") + QByteArray(bytes, 'A') + q("'}")
                                                                      : q("'") + QByteArray(bytes, 'A') + q("'");
        const QByteArray body = q("{'path':'users/somebody-else/x/a.jpg','op':'set','data':") + data + "}";
        const Answer answer = send("POST", QStringLiteral("/functions/") + function, body, token);
        QCOMPARE(answer.status, status);
        QVERIFY2(answer.error().startsWith(error), qPrintable(answer.error()));
    }

    // A body without a declared length meets the same bounds, counted as it arrives, and one
    // refused is never parsed: the function does not run. An error quotes only the start of a
    // long text it names.
    void bodiesWithoutALengthAreBounded_data()
    {
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const int MiB = 1024 * 1024;
        const QString x64 = QString(64, QLatin1Char('x'));
        const QString notADocument = QStringLiteral("invalid-argument: \"%1…\" is a collection, not a document").arg(x64);
        const QString notAllowed = QStringLiteral("permission-denied: sign in to upload or delete files (%1…)").arg(x64);
        QTest::newRow("document read of 5 MiB, chunked") << QByteArray("gh_get") << 5 * MiB << true << 413
                                                      << QStringLiteral("invalid-argument: the request is larger than 2 MiB");
        QTest::newRow("document read of 2 MiB and a byte, chunked") << QByteArray("gh_get") << 2 * MiB + 1 << true << 413
                                                                 << QStringLiteral("invalid-argument: the request is larger than 2 MiB");
        QTest::newRow("upload of 14 MiB and a byte, chunked") << QByteArray("gh_storagePut") << 14 * MiB + 1 << true << 413
                                                           << QStringLiteral("invalid-argument: the request is larger than 14 MiB");
        // Within the bounds the function answers, quoting a short start of the path.
        QTest::newRow("document read of 2 MiB, chunked") << QByteArray("gh_get") << 2 * MiB << true << 400 << notADocument;
        QTest::newRow("document read of 1 MiB, with a length") << QByteArray("gh_get") << MiB << false << 400 << notADocument;
        QTest::newRow("upload of 14 MiB, chunked") << QByteArray("gh_storagePut") << 14 * MiB << true << 400 << notAllowed;
    }

    void bodiesWithoutALengthAreBounded()
    {
        QFETCH(QByteArray, function);
        QFETCH(int, bodyBytes);
        QFETCH(bool, chunked);
        QFETCH(int, status);
        QFETCH(QString, error);
        // A path of one long segment: no document, and no file an anonymous caller may write.
        const QByteArray prefix = q("{'path':'");
        const QByteArray suffix = function == "gh_get" ? q("'}") : q("/a.jpg','data':''}");
        const QByteArray body = prefix + QByteArray(bodyBytes - prefix.size() - suffix.size(), 'x') + suffix;
        QCOMPARE(body.size(), bodyBytes);
        const Answer answer = rawRequest(m_server.serverUrl(), m_server.appId(), "/functions/" + function, body, chunked);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.error(), error);
    }

    // A few KiB of deflated body would be inflated to megabytes past every bound its bytes on
    // the wire meet.
    void compressedBodiesAreRefused()
    {
        const QByteArray inflated = q("{'path':'") + QByteArray(3 * 1024 * 1024, 'x') + q("'}");
        const QByteArray deflated = qCompress(inflated, 9).mid(4);  // the zlib stream, without Qt's length
        QVERIFY(deflated.size() < 64 * 1024);
        const Answer answer = rawRequest(m_server.serverUrl(), m_server.appId(), "/functions/gh_get", deflated, false,
                                         "Content-Encoding: deflate\r\n");
        QCOMPARE(answer.status, 415);
        QCOMPARE(answer.error(), QStringLiteral("invalid-argument: compressed request bodies are not accepted"));
    }

    void queryLimitsAreChecked_data()
    {
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("none") << QByteArray("0") << true;
        QTest::newRow("the largest 32-bit limit") << QByteArray("2147483647") << true;
        QTest::newRow("past 32 bits") << QByteArray("2147483648") << false;
        QTest::newRow("1e300") << QByteArray("1e300") << false;
        QTest::newRow("a fraction") << QByteArray("1.5") << false;
        QTest::newRow("negative") << QByteArray("-1") << false;
        QTest::newRow("a text") << QByteArray("\"5\"") << false;
        QTest::newRow("a truth value") << QByteArray("true") << false;
    }

    void queryLimitsAreChecked()
    {
        QFETCH(QByteArray, limit);
        QFETCH(bool, accepted);
        const Answer answer = send("POST", QStringLiteral("/functions/gh_query"),
                                   q("{'path':'world_chat_messages','orderBy':'timestamp','limit':") + limit + "}");
        if (accepted) {
            QVERIFY2(answer.error().isEmpty(), qPrintable(answer.error()));
            QVERIFY(answer.body.value(QStringLiteral("result")).isArray());
            return;
        }
        QVERIFY2(answer.error().startsWith(QLatin1String("invalid-argument: a query limit")), qPrintable(answer.error()));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Small bounds, reached in a moment; the server process takes them from this environment.
    qputenv("GRIDHAWK_LIVE_MAX_PER_CONNECTION", QByteArray::number(kPerConnection));
    qputenv("GRIDHAWK_LIVE_MAX_PER_ADDRESS", QByteArray::number(kPerAddress));
    qputenv("GRIDHAWK_LIVE_MAX_CONNECTIONS_PER_ADDRESS", QByteArray::number(kConnectionsPerAddress));
    testing::ParseServerFixture server(QStringLiteral(GRIDHAWK_SOURCE_DIR));
    server.start();
    ServerLimitsTest test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_limits.moc"
