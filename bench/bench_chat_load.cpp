// The world chat under load against real servers (server/ on a PostgreSQL cluster of its own):
// live subscribers on the chat over raw WebSockets, each connection signed in with an account of
// its own as the program connects (--guests: without a session), and writers that each send a
// message a second through the API. Prints the delay from sending a write to each subscriber's event (median, p99,
// max), the messages lost or delivered twice, and the server processes' memory. First one
// process (API and LiveQuery), then two API instances and a LiveQuery server joined by Redis.
//
//   bench_chat_load [--subscribers 1000] [--connections 1000] [--writers 20] [--seconds 30]
//                   [--layout single|scaled|both] [--guests]
//   bench_chat_load --flood N [--regex] [--source DIR]
//       one address holds N subscriptions on the chat (regular expressions with --regex, spread
//       over as many connections as the server allows), then a writer sends five messages one
//       after the other: prints how long each write and its event to another subscriber take.
//       --source runs the server of another checkout (for a figure before a change).

#include "tests/support/parse_server_fixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using gridhawk::testing::ParseServerFixture;

namespace {

QElapsedTimer g_clock;

double nowMs() { return double(g_clock.nsecsElapsed()) / 1e6; }

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

QString memoryOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    QString rss;
    QString peak;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = QString::fromLatin1(line.mid(6).simplified());
        if (line.startsWith("VmHWM:"))
            peak = QString::fromLatin1(line.mid(6).simplified());
    }
    return QStringLiteral("%1 (peak %2)").arg(rss, peak);
}

QJsonObject chatQuery(bool regex)
{
    const QJsonValue coll = regex ? QJsonValue(QJsonObject{{QStringLiteral("$regex"), QStringLiteral("^(w|o|r|l|d|_|c|h|a|t|m|e|s|g)*$")}})
                                  : QJsonValue(QStringLiteral("world_chat_messages"));
    return {{QStringLiteral("className"), QStringLiteral("world_chat_messages")}, {QStringLiteral("where"), QJsonObject{{QStringLiteral("coll"), coll}}}};
}

// A subscriber connection: `count` subscriptions on the chat; reports each create event.
class Subscriber {
public:
    Subscriber(const QUrl& url, const QString& appId, int firstIndex, int count, bool regex,
               std::function<void(int subscription, const QString& docId)> onEvent, const QString& sessionToken = {})
        : m_first(firstIndex), m_count(count), m_onEvent(std::move(onEvent))
    {
        QObject::connect(&m_socket, &QWebSocket::connected, &m_socket, [this, appId, sessionToken] {
            QJsonObject hello{{QStringLiteral("op"), QStringLiteral("connect")}, {QStringLiteral("applicationId"), appId}};
            if (!sessionToken.isEmpty())
                hello.insert(QStringLiteral("sessionToken"), sessionToken);
            send(hello);
        });
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this, regex, sessionToken](const QString& text) {
            const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString op = m.value(QStringLiteral("op")).toString();
            if (op == QLatin1String("connected")) {
                for (int i = 0; i < m_count; ++i) {
                    QJsonObject subscribe{{QStringLiteral("op"), QStringLiteral("subscribe")}, {QStringLiteral("requestId"), i + 1}, {QStringLiteral("query"), chatQuery(regex)}};
                    if (!sessionToken.isEmpty())
                        subscribe.insert(QStringLiteral("sessionToken"), sessionToken);
                    send(subscribe);
                }
            } else if (op == QLatin1String("subscribed")) {
                ++subscribed;
            } else if (op == QLatin1String("error")) {
                ++refused;
            } else if (op == QLatin1String("create")) {
                const int requestId = m.value(QStringLiteral("requestId")).toInt();
                m_onEvent(m_first + requestId - 1, m.value(QStringLiteral("object")).toObject().value(QStringLiteral("docId")).toString());
            }
        });
        QObject::connect(&m_socket, &QWebSocket::disconnected, &m_socket, [this] { closed = true; });
        m_socket.open(url);
    }
    void send(const QJsonObject& m) { m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact))); }

    int subscribed = 0;
    int refused = 0;
    bool closed = false;

private:
    QWebSocket m_socket;
    int m_first;
    int m_count;
    std::function<void(int, const QString&)> m_onEvent;
};

class Api {
public:
    Api(QUrl base, QString appId) : m_base(std::move(base)), m_appId(std::move(appId)) {}
    QNetworkReply* post(const QString& path, const QJsonObject& body, const QString& token = {})
    {
        QNetworkRequest request(QUrl(m_base.toString() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("X-Parse-Application-Id", m_appId.toUtf8());
        if (!token.isEmpty())
            request.setRawHeader("X-Parse-Session-Token", token.toUtf8());
        request.setTransferTimeout(120000);
        return m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    QJsonObject postAndWait(const QString& path, const QJsonObject& body, const QString& token = {})
    {
        std::unique_ptr<QNetworkReply> reply(post(path, body, token));
        waitUntil([&] { return reply->isFinished(); }, 120000);
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

private:
    QUrl m_base;
    QString m_appId;
    QNetworkAccessManager m_network;
};

struct Writer {
    QString uid;
    QString token;
    Api* api;
};

// `count` new accounts named <prefix><n>, signed up a few at a time.
std::vector<Writer> signUp(const QString& prefix, int count, const std::vector<Api*>& apis)
{
    auto accounts = std::vector<Writer>(size_t(count));
    int next = 0;
    int done = 0;
    std::function<void()> start = [&] {
        const int i = next++;
        Api* api = apis[size_t(i) % apis.size()];
        const QString email = QStringLiteral("%1%2@example.com").arg(prefix).arg(i);
        QNetworkReply* reply = api->post(QStringLiteral("/users"), {{QStringLiteral("username"), email}, {QStringLiteral("email"), email},
                                                                    {QStringLiteral("password"), QStringLiteral("pass-word-1")}});
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, i, api] {
            const QJsonObject user = QJsonDocument::fromJson(reply->readAll()).object();
            accounts[size_t(i)] = {user.value(QStringLiteral("objectId")).toString(), user.value(QStringLiteral("sessionToken")).toString(), api};
            ++done;
            reply->deleteLater();
            if (next < count)
                start();
        });
    };
    for (int k = 0; k < std::min(count, 8); ++k)
        start();
    waitUntil([&] { return done == count; }, 600000);
    return accounts;
}

std::vector<Writer> signUpWriters(int count, const std::vector<Api*>& apis)
{
    return signUp(QStringLiteral("writer"), count, apis);
}

QJsonObject chatWrite(const Writer& w, const QString& docId)
{
    return {{QStringLiteral("op"), QStringLiteral("set")}, {QStringLiteral("path"), QStringLiteral("world_chat_messages/") + docId},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("userId"), w.uid}, {QStringLiteral("message"), QStringLiteral("lap 12, P3")}}}};
}

void printMemory(ParseServerFixture& server, const QList<QPair<QString, int>>& processes)
{
    for (const auto& [name, index] : processes)
        std::printf("  memory of %s: %s\n", qPrintable(name), qPrintable(memoryOf(server.processId(index))));
}

// Subscribers and writers for `seconds`; prints the figures of one layout.
void runLoad(const QString& title, ParseServerFixture& server, const QUrl& liveUrl, const std::vector<Api*>& apis,
             const QList<QPair<QString, int>>& processes, int subscribers, int connections, int writerCount, int seconds, bool guests)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%s: %d subscribers on %d connections (%s), %d writers, %d s\n", qPrintable(title), subscribers, connections,
                guests ? "without sessions" : "each signed in", writerCount, seconds);
    std::vector<Writer> writers = signUpWriters(writerCount, apis);
    const int perConnection = (subscribers + connections - 1) / connections;
    const std::vector<Writer> readers = guests ? std::vector<Writer>() : signUp(QStringLiteral("reader"), (subscribers + perConnection - 1) / perConnection, apis);

    QHash<QString, double> sentAt;
    QHash<QString, std::vector<quint8>> delivered;  // per message, deliveries per subscription
    std::vector<double> latencies;
    double lastEventAt = 0;
    std::vector<double> writeTimes;
    int writeErrors = 0;
    auto onEvent = [&](int subscription, const QString& docId) {
        const double at = nowMs();
        auto it = delivered.find(docId);
        if (it == delivered.end())
            it = delivered.insert(docId, std::vector<quint8>(size_t(subscribers), 0));
        if (subscription >= 0 && subscription < subscribers && ++(*it)[size_t(subscription)] == 1 && sentAt.contains(docId)) {
            latencies.push_back(at - sentAt.value(docId));
            lastEventAt = at;
        }
    };
    std::vector<std::unique_ptr<Subscriber>> subs;
    for (int first = 0; first < subscribers; first += perConnection)
        subs.push_back(std::make_unique<Subscriber>(liveUrl, server.appId(), first, std::min(perConnection, subscribers - first), false, onEvent,
                                                    guests ? QString() : readers[size_t(first / perConnection)].token));
    const bool ready = waitUntil(
        [&] {
            int n = 0;
            for (const auto& s : subs)
                n += s->subscribed;
            return n == subscribers;
        },
        120000);
    int refused = 0;
    for (const auto& s : subs)
        refused += s->refused;
    if (!ready) {
        std::printf("  not every subscription was accepted (%d refused)\n", refused);
        return;
    }

    std::vector<std::unique_ptr<QTimer>> timers;
    const double writing = nowMs();
    int sent = 0;
    int answered = 0;
    for (int i = 0; i < writerCount; ++i) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(1000);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [&, i] {
            const Writer& w = writers[size_t(i)];
            const QString docId = QStringLiteral("w%1m%2").arg(i).arg(sent++);
            const double start = nowMs();
            sentAt.insert(docId, start);
            QNetworkReply* reply = w.api->post(QStringLiteral("/functions/gh_write"), chatWrite(w, docId), w.token);
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, start] {
                writeTimes.push_back(nowMs() - start);
                if (QJsonDocument::fromJson(reply->readAll()).object().contains(QStringLiteral("error")))
                    ++writeErrors;
                ++answered;
                reply->deleteLater();
            });
        });
        QTimer::singleShot(i * 1000 / writerCount, timer.get(), [t = timer.get()] { t->start(); });
        timers.push_back(std::move(timer));
    }
    waitUntil([] { return false; }, seconds * 1000);
    for (auto& t : timers)
        t->stop();
    const double stopped = nowMs();
    waitUntil([&] { return answered == sent; }, 300000);
    const qsizetype expected = qsizetype(sent - writeErrors) * subscribers;
    // Late events are not lost: the wait ends when every event has come or after five minutes.
    waitUntil([&] { return qsizetype(latencies.size()) >= expected; }, 300000);
    std::printf("  the last event came %.1f s after the writers stopped\n", (nowMs() - stopped) / 1000);

    qint64 lost = 0;
    qint64 twice = 0;
    for (auto it = sentAt.cbegin(); it != sentAt.cend(); ++it) {
        const auto d = delivered.find(it.key());
        for (int s = 0; s < subscribers; ++s) {
            const int n = d == delivered.end() ? 0 : (*d)[size_t(s)];
            lost += n == 0;
            twice += n > 1;
        }
    }
    std::printf("  messages sent %d (write errors %d), events expected %lld, received %zu\n", sent, writeErrors, (long long)expected, latencies.size());
    std::printf("  write to event: median %.1f ms, p99 %.1f ms, max %.1f ms\n", percentile(latencies, 0.5), percentile(latencies, 0.99),
                percentile(latencies, 1.0));
    std::printf("  write round trip: median %.1f ms, p99 %.1f ms\n", percentile(writeTimes, 0.5), percentile(writeTimes, 0.99));
    std::printf("  events delivered per second, from the first write to the last event: %.0f (offered %.0f)\n",
                double(latencies.size()) * 1000 / std::max(1.0, lastEventAt - writing), double(subscribers) * writerCount);
    std::printf("  lost %lld, delivered twice %lld\n", (long long)(lost - qint64(writeErrors) * subscribers), (long long)twice);
    printMemory(server, processes);
}

void runFlood(ParseServerFixture& server, int flood, bool regex)
{
    Api api(server.serverUrl(), server.appId());
    const std::vector<Writer> writers = signUpWriters(1, {&api});
    std::vector<double> latencies;
    QHash<QString, double> sentAt;
    Subscriber reader(server.liveQueryUrl(), server.appId(), 0, 1, false, [&](int, const QString& docId) {
        latencies.push_back(nowMs() - sentAt.value(docId));
    });
    waitUntil([&] { return reader.subscribed == 1; }, 30000);

    // The attacker: one connection with every subscription (a server without bounds takes them
    // all), then more connections for what the first was refused.
    std::vector<std::unique_ptr<Subscriber>> attack;
    int held = 0;
    while (held < flood) {
        const int want = attack.empty() ? flood : std::min(flood - held, 300);
        attack.push_back(std::make_unique<Subscriber>(server.liveQueryUrl(), server.appId(), 0, want, regex, [](int, const QString&) {}));
        Subscriber& s = *attack.back();
        waitUntil([&] { return s.closed || s.subscribed + s.refused == want; }, 600000);
        held += s.subscribed;
        if (s.subscribed == 0)
            break;  // the address holds all it may
    }
    std::printf("flood of %d %s subscriptions on the chat from one address: %d held on %zu connections\n", flood,
                regex ? "regular-expression" : "equality", held, attack.size());
    std::printf("  memory of the server after subscribing: %s\n", qPrintable(memoryOf(server.processId(0))));
    std::vector<double> writeTimes;
    for (int i = 0; i < 5; ++i) {
        const QString docId = QStringLiteral("flood%1").arg(i);
        const double start = nowMs();
        sentAt.insert(docId, start);
        const QJsonObject answer = api.postAndWait(QStringLiteral("/functions/gh_write"), chatWrite(writers[0], docId), writers[0].token);
        writeTimes.push_back(nowMs() - start);
        waitUntil([&] { return int(latencies.size()) == i + 1; }, 300000);
        if (answer.contains(QStringLiteral("error")))
            std::printf("  write failed: %s\n", qPrintable(answer.value(QStringLiteral("error")).toString()));
    }
    std::printf("  write round trip: median %.0f ms, max %.0f ms; write to another subscriber's event: median %.0f ms, max %.0f ms\n",
                percentile(writeTimes, 0.5), percentile(writeTimes, 1.0), percentile(latencies, 0.5), percentile(latencies, 1.0));
    std::printf("  memory of the server: %s\n", qPrintable(memoryOf(server.processId(0))));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_clock.start();
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption subscribersOption(QStringLiteral("subscribers"), QStringLiteral("live subscribers"), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption connectionsOption(QStringLiteral("connections"), QStringLiteral("their connections"), QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption writersOption(QStringLiteral("writers"), QStringLiteral("writers, one message a second each"), QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("how long the writers write"), QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption layoutOption(QStringLiteral("layout"), QStringLiteral("single, scaled or both"), QStringLiteral("layout"), QStringLiteral("both"));
    const QCommandLineOption floodOption(QStringLiteral("flood"), QStringLiteral("subscriptions of one attacking address"), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption guestsOption(QStringLiteral("guests"), QStringLiteral("subscribers connect without a session"));
    const QCommandLineOption regexOption(QStringLiteral("regex"), QStringLiteral("the flood uses regular expressions"));
    const QCommandLineOption sourceOption(QStringLiteral("source"), QStringLiteral("checkout whose server runs"), QStringLiteral("dir"),
                                          QStringLiteral(GRIDHAWK_SOURCE_DIR));
    parser.addOptions({subscribersOption, connectionsOption, writersOption, secondsOption, layoutOption, guestsOption, floodOption, regexOption, sourceOption});
    parser.process(app);
    const QString source = parser.value(sourceOption);

    if (parser.value(floodOption).toInt() > 0) {
        ParseServerFixture server(source);
        server.start();
        runFlood(server, parser.value(floodOption).toInt(), parser.isSet(regexOption));
        return 0;
    }
    const int subscribers = parser.value(subscribersOption).toInt();
    const int connections = std::clamp(parser.value(connectionsOption).toInt(), 1, subscribers);
    const int writers = parser.value(writersOption).toInt();
    const int seconds = parser.value(secondsOption).toInt();
    const QString layout = parser.value(layoutOption);
    const bool guests = parser.isSet(guestsOption);
    if (layout != QLatin1String("scaled")) {
        ParseServerFixture server(source);
        server.start();
        Api api(server.serverUrl(), server.appId());
        runLoad(QStringLiteral("one process"), server, server.liveQueryUrl(), {&api}, {{QStringLiteral("server"), 0}}, subscribers, connections,
                writers, seconds, guests);
    }
    if (layout != QLatin1String("single")) {
        ParseServerFixture server(source);
        const QString redis = server.startRedis();
        server.start(ParseServerFixture::Role::Api, redis);
        server.start(ParseServerFixture::Role::Api, redis);
        server.start(ParseServerFixture::Role::LiveQuery, redis, server.serverUrl(0).toString());
        Api first(server.serverUrl(0), server.appId());
        Api second(server.serverUrl(1), server.appId());
        runLoad(QStringLiteral("two API instances and a LiveQuery server over Redis"), server, server.liveQueryUrl(2), {&first, &second},
                {{QStringLiteral("API 1"), 0}, {QStringLiteral("API 2"), 1}, {QStringLiteral("LiveQuery"), 2}}, subscribers, connections, writers,
                seconds, guests);
    }
    return 0;
}
