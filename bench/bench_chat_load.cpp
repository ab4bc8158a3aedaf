// The world chat under load against real servers (server/ on a PostgreSQL cluster of its own):
// live subscribers on the chat over raw WebSockets, each connection signed in with an account of
// its own as the program connects (--guests: without a session), and writers that each send a
// message a second through the API. Prints the delay from sending a write to each subscriber's
// event (median, p99, max), the events delivered per second, the messages lost or delivered
// twice, the CPU of the bench beside that of each server process, and the servers' memory. First
// one process (API and LiveQuery), then the scaled layout: API instances and LiveQuery servers
// joined by Redis, the subscribers' connections spread over the LiveQuery servers round robin as
// a load balancer would, the writers over the API instances.
//
//   bench_chat_load [--subscribers 1000] [--connections 1000] [--writers 20] [--seconds 30]
//                   [--layout single|scaled|both] [--guests]
//                   [--livequery N] [--api M]   the scaled layout only, with N LiveQuery servers
//                                               (default 1) and M API instances (default 2); a
//                                               list (1,2,4) runs each count in turn on fresh
//                                               LiveQuery servers with the same accounts
//                   [--processes P]             the subscribers spread over P processes of their
//                                               own, for when the bench's one thread is the limit
//   bench_chat_load --overload [options as above]
//       more events than one LiveQuery server can carry: the scaled layout with one LiveQuery
//       server, 2,000 subscribers on 1,000 connections and 40 writers (80,000 events a second
//       offered) unless the options say otherwise; prints whether each server process is still
//       alive, its memory, and what the subscribers on the connections the server kept received
//   bench_chat_load --flood N [--regex] [--source DIR]
//       one address holds N subscriptions on the chat (regular expressions with --regex, spread
//       over as many connections as the server allows), then a writer sends five messages one
//       after the other: prints how long each write and its event to another subscriber take.
//       --source runs the server of another checkout (for a figure before a change).

#include "bench/bench_process.h"
#include "tests/support/parse_server_fixture.h"

#include <QCommandLineParser>
#include <QDataStream>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include <unistd.h>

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

// The monotonic clock every process of the bench shares (Linux: CLOCK_MONOTONIC), so that a
// subscriber process measures the delay from a write sent by another.
qint64 steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A chat message's id carries the time it was sent: r<run>w<writer>m<number>t<microseconds>
// (runs on one database each write new messages).
QString messageId(int run, int writer, int number, qint64 sentUs)
{
    return QStringLiteral("r%1w%2m%3t%4").arg(run).arg(writer).arg(number).arg(sentUs);
}

// The time a message id names, or -1 for an id of another kind.
qint64 sentUsOf(const QString& docId)
{
    const qsizetype t = docId.lastIndexOf(QLatin1Char('t'));
    bool ok = false;
    const qint64 us = t < 0 ? -1 : docId.mid(t + 1).toLongLong(&ok);
    return ok ? us : -1;
}

// CPU seconds (user and system) process `pid` has used so far, 0 when it is gone.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces: the fields counted from the closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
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

    int first() const { return m_first; }
    int count() const { return m_count; }

    int subscribed = 0;
    int refused = 0;
    bool closed = false;

private:
    QWebSocket m_socket;
    int m_first;
    int m_count;
    std::function<void(int, const QString&)> m_onEvent;
};

// What a share of the subscribers received: per message, how many of them got it and how many
// got it more than once; the delay of each first delivery. Apart: the subscriptions on
// connections the server did not end, and per message how many of those got it.
struct Deliveries {
    QHash<QString, QPair<qint32, qint32>> perMessage;  // once or more, more than once
    QList<float> latenciesMs;
    qint64 lastEventUs = 0;
    qint32 kept = 0;
    QHash<QString, qint32> keptPerMessage;

    void merge(const Deliveries& other)
    {
        for (auto it = other.perMessage.cbegin(); it != other.perMessage.cend(); ++it) {
            QPair<qint32, qint32>& mine = perMessage[it.key()];
            mine.first += it.value().first;
            mine.second += it.value().second;
        }
        latenciesMs += other.latenciesMs;
        lastEventUs = std::max(lastEventUs, other.lastEventUs);
        kept += other.kept;
        for (auto it = other.keptPerMessage.cbegin(); it != other.keptPerMessage.cend(); ++it)
            keptPerMessage[it.key()] += it.value();
    }
};

QDataStream& operator<<(QDataStream& out, const Deliveries& d)
{
    return out << d.perMessage << d.latenciesMs << d.lastEventUs << d.kept << d.keptPerMessage;
}
QDataStream& operator>>(QDataStream& in, Deliveries& d) { return in >> d.perMessage >> d.latenciesMs >> d.lastEventUs >> d.kept >> d.keptPerMessage; }

// Counts the events of `count` subscriptions (numbered from 0 in this process).
class Tally {
public:
    explicit Tally(int count) : m_count(count) {}
    void add(int subscription, const QString& docId)
    {
        const qint64 at = steadyUs();
        auto it = m_delivered.find(docId);
        if (it == m_delivered.end())
            it = m_delivered.insert(docId, std::vector<quint8>(size_t(m_count), 0));
        if (subscription < 0 || subscription >= m_count)
            return;
        quint8& n = (*it)[size_t(subscription)];
        n = quint8(std::min(255, n + 1));
        const qint64 sent = sentUsOf(docId);
        if (n == 1 && sent >= 0) {
            m_result.latenciesMs.push_back(float(at - sent) / 1000.0f);
            m_result.lastEventUs = at;
        }
    }
    int received() const { return int(m_result.latenciesMs.size()); }
    // `ended` marks the subscriptions whose connection the server ended.
    Deliveries result(const std::vector<bool>& ended) const
    {
        Deliveries d = m_result;
        d.kept = qint32(std::count(ended.begin(), ended.end(), false));
        for (auto it = m_delivered.cbegin(); it != m_delivered.cend(); ++it) {
            const auto& counts = it.value();
            d.perMessage.insert(it.key(), {qint32(std::count_if(counts.begin(), counts.end(), [](quint8 n) { return n > 0; })),
                                           qint32(std::count_if(counts.begin(), counts.end(), [](quint8 n) { return n > 1; }))});
            qint32 kept = 0;
            for (size_t i = 0; i < counts.size(); ++i)
                kept += counts[i] > 0 && !ended[i] ? 1 : 0;
            d.keptPerMessage.insert(it.key(), kept);
        }
        return d;
    }

private:
    int m_count;
    QHash<QString, std::vector<quint8>> m_delivered;
    Deliveries m_result;
};

// A share of the subscribers: `count` subscriptions, `perConnection` on each connection, the
// connections numbered on from `firstConnection` over all shares and spread over the LiveQuery
// servers round robin, as a load balancer would. `tokens` holds each connection's session (none
// for guests).
struct SubscriberShare {
    QString appId;
    QStringList liveUrls;
    int count = 0;
    int perConnection = 1;
    int firstConnection = 0;
    QStringList tokens;

    QJsonObject toJson() const
    {
        return {{QStringLiteral("appId"), appId}, {QStringLiteral("liveUrls"), QJsonArray::fromStringList(liveUrls)},
                {QStringLiteral("count"), count}, {QStringLiteral("perConnection"), perConnection},
                {QStringLiteral("firstConnection"), firstConnection}, {QStringLiteral("tokens"), QJsonArray::fromStringList(tokens)}};
    }
    static SubscriberShare fromJson(const QJsonObject& o)
    {
        SubscriberShare s;
        s.appId = o.value(QStringLiteral("appId")).toString();
        for (const QJsonValue& v : o.value(QStringLiteral("liveUrls")).toArray())
            s.liveUrls << v.toString();
        s.count = o.value(QStringLiteral("count")).toInt();
        s.perConnection = std::max(1, o.value(QStringLiteral("perConnection")).toInt());
        s.firstConnection = o.value(QStringLiteral("firstConnection")).toInt();
        for (const QJsonValue& v : o.value(QStringLiteral("tokens")).toArray())
            s.tokens << v.toString();
        return s;
    }
};

// `subscribers` subscriptions, `perConnection` on each connection, cut into `parts` shares of
// whole connections as even as they go. Tokens are per connection, in order.
std::vector<SubscriberShare> shareOut(int subscribers, int perConnection, int parts, const QString& appId, const QStringList& liveUrls,
                                      const QStringList& tokens)
{
    const int connections = (subscribers + perConnection - 1) / perConnection;
    parts = std::clamp(parts, 1, std::max(1, connections));
    std::vector<SubscriberShare> shares;
    for (int p = 0; p < parts; ++p) {
        const int from = connections * p / parts;
        const int to = connections * (p + 1) / parts;
        SubscriberShare s{appId, liveUrls, std::min(to * perConnection, subscribers) - from * perConnection, perConnection, from, {}};
        for (int c = from; c < to; ++c)
            s.tokens << tokens.value(c);
        shares.push_back(std::move(s));
    }
    return shares;
}

class SubscriberGroup {
public:
    SubscriberGroup(const SubscriberShare& share, Tally& tally)
    {
        for (int local = 0, c = 0; local < share.count; local += share.perConnection, ++c) {
            const QUrl url(share.liveUrls.at((share.firstConnection + c) % share.liveUrls.size()));
            m_connections.push_back(std::make_unique<Subscriber>(url, share.appId, local, std::min(share.perConnection, share.count - local), false,
                                                                 [&tally](int s, const QString& docId) { tally.add(s, docId); }, share.tokens.value(c)));
        }
    }
    int subscribed() const { return sum(&Subscriber::subscribed); }
    int refused() const { return sum(&Subscriber::refused); }
    int closed() const
    {
        return int(std::count_if(m_connections.begin(), m_connections.end(), [](const auto& s) { return s->closed; }));
    }
    // Per subscription (numbered from 0 in this share): whether the server ended its connection.
    std::vector<bool> endedSubscriptions() const
    {
        std::vector<bool> ended;
        for (const auto& s : m_connections)
            ended.insert(ended.end(), size_t(s->count()), s->closed);
        return ended;
    }

private:
    int sum(int Subscriber::*field) const
    {
        int n = 0;
        for (const auto& s : m_connections)
            n += (*s).*field;
        return n;
    }
    std::vector<std::unique_ptr<Subscriber>> m_connections;
};

// A share as the load run sees it, whether in this process or in a subscriber process.
class SubscriberPart {
public:
    virtual ~SubscriberPart() = default;
    virtual int subscribed() const = 0;
    virtual int refused() const = 0;
    virtual int received() const = 0;
    virtual int closed() const = 0;
    // CPU of a process of its own (a share in this process counts in the bench's own).
    virtual double cpuSeconds() const { return 0; }
    virtual Deliveries finish() = 0;
};

class LocalPart : public SubscriberPart {
public:
    explicit LocalPart(const SubscriberShare& share) : m_tally(share.count), m_group(share, m_tally) {}
    int subscribed() const override { return m_group.subscribed(); }
    int refused() const override { return m_group.refused(); }
    int received() const override { return m_tally.received(); }
    int closed() const override { return m_group.closed(); }
    Deliveries finish() override { return m_tally.result(m_group.endedSubscriptions()); }

private:
    Tally m_tally;
    SubscriberGroup m_group;
};

// A share in a subscriber process (this bench run with --subscriber-share FILE): it prints
// "progress <subscribed> <refused> <received> <closed>" lines, and on "report" from its input
// writes what it received next to FILE and ends.
class ChildPart : public SubscriberPart {
public:
    ChildPart(const SubscriberShare& share, const QString& folder, int index)
        : m_jobPath(QStringLiteral("%1/share%2.json").arg(folder).arg(index))
    {
        QFile job(m_jobPath);
        if (!job.open(QIODevice::WriteOnly) || job.write(QJsonDocument(share.toJson()).toJson()) < 0)
            throw std::runtime_error("cannot write the subscriber share");
        job.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
            while (m_process.canReadLine()) {
                const QList<QByteArray> f = m_process.readLine().trimmed().split(' ');
                if (f.size() == 5 && f[0] == "progress") {
                    m_subscribed = f[1].toInt();
                    m_refused = f[2].toInt();
                    m_received = f[3].toInt();
                    m_closed = f[4].toInt();
                }
            }
        });
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--subscriber-share"), m_jobPath});
    }
    int subscribed() const override { return m_subscribed; }
    int refused() const override { return m_refused; }
    int received() const override { return m_received; }
    int closed() const override { return m_closed; }
    double cpuSeconds() const override { return processCpuSeconds(m_process.processId()); }
    Deliveries finish() override
    {
        m_process.write("report\n");
        waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 120000);
        Deliveries d;
        QFile report(m_jobPath + QStringLiteral(".report"));
        if (report.open(QIODevice::ReadOnly)) {
            QDataStream in(&report);
            in >> d;
        } else {
            std::printf("  a subscriber process left no report\n");
        }
        return d;
    }

private:
    QString m_jobPath;
    QProcess m_process;
    int m_subscribed = 0;
    int m_refused = 0;
    int m_received = 0;
    int m_closed = 0;
};

// The subscriber process: one share, progress on its output, the report when asked.
int runSubscriberShare(const QString& jobPath)
{
    QFile job(jobPath);
    if (!job.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(jobPath));
        return 1;
    }
    const SubscriberShare share = SubscriberShare::fromJson(QJsonDocument::fromJson(job.readAll()).object());
    Tally tally(share.count);
    SubscriberGroup group(share, tally);
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, &progress, [&] {
        std::printf("progress %d %d %d %d\n", group.subscribed(), group.refused(), tally.received(), group.closed());
        std::fflush(stdout);
    });
    progress.start(200);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray asked;
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0)
            asked.append(buffer, n);
        if (n <= 0 || asked.contains('\n')) {
            QFile report(jobPath + QStringLiteral(".report"));
            if (report.open(QIODevice::WriteOnly)) {
                QDataStream out(&report);
                out << tally.result(group.endedSubscriptions());
            }
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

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

// A server process of the layout under load, by its index in the fixture.
struct ServerProcess {
    QString name;
    int index;
};

struct Layout {
    QString title;
    ParseServerFixture& server;
    QStringList liveUrls;
    std::vector<Api*> apis;
    std::vector<ServerProcess> processes;
};

struct Load {
    int subscribers = 1000;
    int connections = 1000;
    int writers = 20;
    int seconds = 30;
    bool guests = false;
    int processes = 1;
};

// CPU seconds of the bench (itself and its subscriber processes) and of each server process.
struct CpuSample {
    double self = 0;
    double children = 0;
    std::vector<double> servers;
};

CpuSample sampleCpu(const Layout& layout, const std::vector<std::unique_ptr<SubscriberPart>>& parts)
{
    CpuSample s{gridhawk::bench::cpuSeconds(), 0, {}};
    for (const auto& p : parts)
        s.children += p->cpuSeconds();
    for (const ServerProcess& p : layout.processes)
        s.servers.push_back(processCpuSeconds(layout.server.processId(p.index)));
    return s;
}

// Cores each one kept busy between two samples `seconds` apart.
void printCpu(const Layout& layout, const CpuSample& from, const CpuSample& to, double seconds, int subscriberProcesses)
{
    const auto cores = [seconds](double a, double b) { return (b - a) / std::max(0.001, seconds); };
    std::printf("  CPU in cores over %.1f s: bench %.2f (this process %.2f", seconds, cores(from.self + from.children, to.self + to.children),
                cores(from.self, to.self));
    if (subscriberProcesses > 0)
        std::printf(", %d subscriber processes %.2f", subscriberProcesses, cores(from.children, to.children));
    std::printf(")");
    for (size_t i = 0; i < layout.processes.size(); ++i)
        std::printf(", %s %.2f", qPrintable(layout.processes[i].name), cores(from.servers[i], to.servers[i]));
    std::printf("\n");
}

// The accounts of a load: the writers, and the subscribers' sessions (one per connection; none
// for guests).
struct Accounts {
    std::vector<Writer> writers;
    QStringList tokens;
};

int perConnectionOf(const Load& load)
{
    return (load.subscribers + load.connections - 1) / load.connections;
}

Accounts signUpLoad(const Load& load, const std::vector<Api*>& apis)
{
    Accounts accounts{signUpWriters(load.writers, apis), {}};
    const int connections = (load.subscribers + perConnectionOf(load) - 1) / perConnectionOf(load);
    if (!load.guests) {
        for (const Writer& reader : signUp(QStringLiteral("reader"), connections, apis))
            accounts.tokens << reader.token;
    }
    return accounts;
}

// Subscribers and writers for `seconds`; prints the figures of one layout.
void runLoad(const Layout& layout, const Load& load, const Accounts& accounts, int run)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int subscribers = load.subscribers;
    std::printf("%s: %d subscribers on %d connections (%s, %d process%s), %d writers, %d s; load average %s\n", qPrintable(layout.title),
                subscribers, load.connections, load.guests ? "without sessions" : "each signed in", load.processes,
                load.processes == 1 ? "" : "es", load.writers, load.seconds, qPrintable(loadAverage()));
    const std::vector<Writer>& writers = accounts.writers;
    const int perConnection = perConnectionOf(load);
    const QStringList& tokens = accounts.tokens;

    const std::vector<SubscriberShare> shares = shareOut(subscribers, perConnection, load.processes, layout.server.appId(), layout.liveUrls, tokens);
    QTemporaryDir folder;
    std::vector<std::unique_ptr<SubscriberPart>> parts;
    for (size_t i = 0; i < shares.size(); ++i) {
        if (shares.size() == 1)
            parts.push_back(std::make_unique<LocalPart>(shares[i]));
        else
            parts.push_back(std::make_unique<ChildPart>(shares[i], folder.path(), int(i)));
    }
    const auto total = [&](int (SubscriberPart::*what)() const) {
        int n = 0;
        for (const auto& p : parts)
            n += ((*p).*what)();
        return n;
    };
    const bool ready = waitUntil([&] { return total(&SubscriberPart::subscribed) + total(&SubscriberPart::refused) == subscribers; }, 300000);
    if (!ready || total(&SubscriberPart::refused) > 0) {
        std::printf("  not every subscription was accepted (%d accepted, %d refused, %d connections closed)\n", total(&SubscriberPart::subscribed),
                    total(&SubscriberPart::refused), total(&SubscriberPart::closed));
        for (auto& p : parts)
            p->finish();
        return;
    }

    std::vector<std::unique_ptr<QTimer>> timers;
    QSet<QString> written;  // the messages whose write succeeded
    std::vector<double> writeTimes;
    int sent = 0;
    int answered = 0;
    int writeErrors = 0;
    const qint64 writing = steadyUs();
    const CpuSample cpuBefore = sampleCpu(layout, parts);
    for (int i = 0; i < load.writers; ++i) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(1000);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [&, i] {
            const Writer& w = writers[size_t(i)];
            const qint64 start = steadyUs();
            const QString docId = messageId(run, i, sent++, start);
            QNetworkReply* reply = w.api->post(QStringLiteral("/functions/gh_write"), chatWrite(w, docId), w.token);
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, start, docId] {
                writeTimes.push_back(double(steadyUs() - start) / 1000);
                if (reply->error() != QNetworkReply::NoError || QJsonDocument::fromJson(reply->readAll()).object().contains(QStringLiteral("error")))
                    ++writeErrors;
                else
                    written.insert(docId);
                ++answered;
                reply->deleteLater();
            });
        });
        QTimer::singleShot(i * 1000 / load.writers, timer.get(), [t = timer.get()] { t->start(); });
        timers.push_back(std::move(timer));
    }
    waitUntil([] { return false; }, load.seconds * 1000);
    for (auto& t : timers)
        t->stop();
    const qint64 stopped = steadyUs();
    waitUntil([&] { return answered == sent; }, 300000);
    const qsizetype expected = written.size() * qsizetype(subscribers);
    // Late events are not lost: the wait ends when every event has come, when none has come for
    // a minute (the server ended connections, or is gone), or after five minutes.
    int receivedBefore = -1;
    QElapsedTimer quiet;
    quiet.start();
    waitUntil(
        [&] {
            const int received = total(&SubscriberPart::received);
            if (received != receivedBefore) {
                receivedBefore = received;
                quiet.restart();
            }
            return received >= expected || quiet.elapsed() > 60000;
        },
        300000);
    const qint64 drained = steadyUs();
    const int closedConnections = total(&SubscriberPart::closed);
    const CpuSample cpuAfter = sampleCpu(layout, parts);
    std::printf("  the last event came %.1f s after the writers stopped\n", double(drained - stopped) / 1e6);

    Deliveries all;
    for (auto& p : parts)
        all.merge(p->finish());
    qint64 lost = 0;
    qint64 twice = 0;
    qint64 keptLost = 0;
    for (const QString& docId : written) {
        const QPair<qint32, qint32> got = all.perMessage.value(docId);
        lost += subscribers - got.first;
        twice += got.second;
        keptLost += all.kept - all.keptPerMessage.value(docId);
    }
    std::vector<double> latencies(all.latenciesMs.begin(), all.latenciesMs.end());
    std::printf("  messages sent %d (write errors %d), events expected %lld, received %zu\n", sent, writeErrors, (long long)expected, latencies.size());
    std::printf("  write to event: median %.1f ms, p99 %.1f ms, max %.1f ms\n", percentile(latencies, 0.5), percentile(latencies, 0.99),
                percentile(latencies, 1.0));
    std::printf("  write round trip: median %.1f ms, p99 %.1f ms\n", percentile(writeTimes, 0.5), percentile(writeTimes, 0.99));
    std::printf("  events delivered per second, from the first write to the last event: %.0f (offered %.0f)\n",
                double(latencies.size()) * 1e6 / double(std::max<qint64>(1000, all.lastEventUs - writing)), double(subscribers) * load.writers);
    // A LiveQuery server ends a connection whose answer to its ping is late (behind a backlog of
    // events): what that connection had not received yet counts as lost.
    std::printf("  lost %lld, delivered twice %lld; connections closed by the server %d of %d\n", (long long)lost, (long long)twice,
                closedConnections, int((subscribers + perConnection - 1) / perConnection));
    const qint64 keptExpected = written.size() * qint64(all.kept);
    std::printf("  the connections the server kept (%d subscriptions of %d): received %lld of %lld events, lost %lld\n", all.kept, subscribers,
                (long long)(keptExpected - keptLost), (long long)keptExpected, (long long)keptLost);
    printCpu(layout, cpuBefore, cpuAfter, double(drained - writing) / 1e6, parts.size() > 1 ? int(parts.size()) : 0);
    std::printf("  load average %s\n", qPrintable(loadAverage()));
    for (const ServerProcess& p : layout.processes) {
        const qint64 pid = layout.server.processId(p.index);
        const bool alive = pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
        std::printf("  %s: %s, memory %s\n", qPrintable(p.name), alive ? "alive" : "gone", alive ? qPrintable(memoryOf(pid)) : "-");
    }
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
    const QCommandLineOption liveQueryOption(QStringLiteral("livequery"), QStringLiteral("LiveQuery servers of the scaled layout, or a list (1,2,4) run one after the other (implies --layout scaled)"),
                                             QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption apiOption(QStringLiteral("api"), QStringLiteral("API instances of the scaled layout"), QStringLiteral("n"), QStringLiteral("2"));
    const QCommandLineOption processesOption(QStringLiteral("processes"), QStringLiteral("processes the subscribers are spread over"), QStringLiteral("n"),
                                             QStringLiteral("1"));
    const QCommandLineOption floodOption(QStringLiteral("flood"), QStringLiteral("subscriptions of one attacking address"), QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption guestsOption(QStringLiteral("guests"), QStringLiteral("subscribers connect without a session"));
    const QCommandLineOption overloadOption(QStringLiteral("overload"), QStringLiteral("more events than one LiveQuery server can carry"));
    const QCommandLineOption regexOption(QStringLiteral("regex"), QStringLiteral("the flood uses regular expressions"));
    const QCommandLineOption sourceOption(QStringLiteral("source"), QStringLiteral("checkout whose server runs"), QStringLiteral("dir"),
                                          QStringLiteral(GRIDHAWK_SOURCE_DIR));
    const QCommandLineOption shareOption(QStringLiteral("subscriber-share"), QStringLiteral("(internal) run one share of the subscribers"),
                                         QStringLiteral("file"));
    parser.addOptions({subscribersOption, connectionsOption, writersOption, secondsOption, layoutOption, liveQueryOption, apiOption,
                       processesOption, guestsOption, floodOption, overloadOption, regexOption, sourceOption, shareOption});
    parser.process(app);
    if (parser.isSet(shareOption))
        return runSubscriberShare(parser.value(shareOption));
    const QString source = parser.value(sourceOption);

    if (parser.value(floodOption).toInt() > 0) {
        ParseServerFixture server(source);
        server.start();
        runFlood(server, parser.value(floodOption).toInt(), parser.isSet(regexOption));
        return 0;
    }
    const bool overload = parser.isSet(overloadOption);
    // The overload run's figures unless an option names others.
    const auto value = [&](const QCommandLineOption& option, const char* overloaded) {
        return overload && !parser.isSet(option) ? QString::fromLatin1(overloaded) : parser.value(option);
    };
    Load load;
    load.subscribers = std::max(1, value(subscribersOption, "2000").toInt());
    load.connections = std::clamp(parser.value(connectionsOption).toInt(), 1, load.subscribers);
    load.writers = std::max(1, value(writersOption, "40").toInt());
    load.seconds = std::max(1, value(secondsOption, "20").toInt());
    load.guests = parser.isSet(guestsOption);
    load.processes = std::max(1, parser.value(processesOption).toInt());
    const QString layout = parser.isSet(liveQueryOption) || overload ? QStringLiteral("scaled") : parser.value(layoutOption);
    // Every subscriber of the bench connects from loopback, where real clients come from many
    // addresses: the per-address LiveQuery bounds would refuse most of them.
    const auto withoutAddressBounds = [](ParseServerFixture& server) {
        server.setServerSetting(QStringLiteral("GRIDHAWK_LIVE_MAX_PER_ADDRESS"), QStringLiteral("1000000"));
        server.setServerSetting(QStringLiteral("GRIDHAWK_LIVE_MAX_CONNECTIONS_PER_ADDRESS"), QStringLiteral("1000000"));
    };
    if (layout != QLatin1String("scaled")) {
        ParseServerFixture server(source);
        withoutAddressBounds(server);
        server.start();
        Api api(server.serverUrl(), server.appId());
        runLoad({QStringLiteral("one process"), server, {server.liveQueryUrl().toString()}, {&api}, {{QStringLiteral("server"), 0}}}, load,
                signUpLoad(load, {&api}), 0);
    }
    if (layout != QLatin1String("single")) {
        const int apiCount = std::max(1, parser.value(apiOption).toInt());
        ParseServerFixture server(source);
        withoutAddressBounds(server);
        const QString redis = server.startRedis();
        std::vector<std::unique_ptr<Api>> apis;
        std::vector<Api*> apiPointers;
        std::vector<ServerProcess> apiProcesses;
        for (int i = 0; i < apiCount; ++i) {
            const int index = server.start(ParseServerFixture::Role::Api, redis);
            apis.push_back(std::make_unique<Api>(server.serverUrl(index), server.appId()));
            apiPointers.push_back(apis.back().get());
            apiProcesses.push_back({QStringLiteral("API %1").arg(i + 1), index});
        }
        // The accounts are made once: each count of LiveQuery servers runs on fresh servers with
        // the same sessions, one after the other.
        const Accounts accounts = signUpLoad(load, apiPointers);
        int run = 0;
        for (const QString& count : parser.value(liveQueryOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int liveCount = std::max(1, count.toInt());
            QStringList liveUrls;
            std::vector<ServerProcess> processes = apiProcesses;
            for (int i = 0; i < liveCount; ++i) {
                const int index = server.start(ParseServerFixture::Role::LiveQuery, redis, server.serverUrl(i % apiCount).toString());
                liveUrls << server.liveQueryUrl(index).toString();
                processes.push_back({QStringLiteral("LiveQuery %1").arg(i + 1), index});
            }
            const QString title = QStringLiteral("%1 API instance%2 and %3 LiveQuery server%4 over Redis")
                                      .arg(apiCount)
                                      .arg(apiCount == 1 ? "" : "s")
                                      .arg(liveCount)
                                      .arg(liveCount == 1 ? "" : "s");
            runLoad({title, server, liveUrls, apiPointers, processes}, load, accounts, ++run);
            for (size_t i = apiProcesses.size(); i < processes.size(); ++i)
                server.stop(processes[i].index);
        }
    }
    return 0;
}
