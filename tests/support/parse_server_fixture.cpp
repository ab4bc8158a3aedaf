/*
 * Runs the project's Node server for tests against a private PostgreSQL database. The constructor
 * finds or starts a cluster, reads its port and password from an env file and creates a randomly
 * named database; the destructor stops every server process and Redis, drops that database and
 * stops a cluster it started. Both start() and restart() go through launch(), which builds the
 * child's environment from the fixture's keys, database URI and settings, then blocks until the
 * server prints its ready line. Admin helpers send master-key REST calls and block on waitFor(),
 * and failures are thrown as std::runtime_error through fail().
 */
#include "tests/support/parse_server_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace gridhawk::testing {

namespace {

// Fixture errors are raised here as std::runtime_error with one common prefix, so a test sees them
// like any other exception.
[[noreturn]] void fail(const QString& why)
{
    throw std::runtime_error(("cloud server fixture: " + why).toStdString());
}

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    // fillRange writes bytes/4 words of 32 bits, so randomHex(4) gives 8 hex characters and
    // randomHex(16) gives 32.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toHex());
}

// Waits on the event loop until `done` or the deadline.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each round runs a fresh event loop for at most 20 ms, so replies and process output are
        // delivered between checks; the deadline is looked at only between rounds, so a wait can
        // overrun timeoutMs by about one round.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace

int ParseServerFixture::freePort()
{
    // Binding port 0 lets the system choose a free loopback port; the probe closes when it leaves
    // scope, which frees the port for the process it is handed to.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        fail(QStringLiteral("no free loopback port"));
    return probe.serverPort();
}

ParseServerFixture::ParseServerFixture(QString sourceDir) : m_sourceDir(std::move(sourceDir))
{
    // A set GRIDHAWK_TEST_PG_ENV names a shared cluster's env file; otherwise a cluster is started
    // in a temporary folder that this fixture owns and stops in its destructor.
    QString envFile = qEnvironmentVariable("GRIDHAWK_TEST_PG_ENV");
    if (envFile.isEmpty()) {
        m_ownCluster = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/gridhawk-test-pg-XXXXXX"));
        QFile::setPermissions(m_ownCluster->path(), QFile::permissions(m_ownCluster->path()) | QFile::ExeOther | QFile::ReadOther);
        const int rc = QProcess::execute(QStringLiteral("bash"), {m_sourceDir + QStringLiteral("/scripts/run-server.sh"),
                                                                  QStringLiteral("--postgres-only"), m_ownCluster->path()});
        if (rc != 0)
            fail(QStringLiteral("PostgreSQL did not start"));
        envFile = m_ownCluster->filePath(QStringLiteral("postgres.env"));
    }
    QFile env(envFile);
    if (!env.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(envFile));
    // Lines are matched by prefix, and the number given to mid() is that prefix's length (17 for
    // GRIDHAWK_PG_PORT=, 21 for GRIDHAWK_PG_PASSWORD=), so GRIDHAWK_PG_PORT=5433 gives 5433; a
    // later line for the same key overwrites an earlier one.
    for (const QByteArray& line : env.readAll().split('\n')) {
        if (line.startsWith("GRIDHAWK_PG_PORT="))
            m_pgPort = line.mid(17).toInt();
        if (line.startsWith("GRIDHAWK_PG_PASSWORD="))
            m_pgPassword = QString::fromLatin1(line.mid(21));
    }
    // toInt() gives 0 for a missing or non-numeric port, which is caught here; a missing password
    // just stays empty.
    if (m_pgPort <= 0)
        fail(QStringLiteral("%1 names no port").arg(envFile));
    // The process id plus 8 random hex characters, e.g. t_4242_1a2b3c4d, give concurrent test
    // processes on one shared cluster databases of their own.
    m_database = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid()).arg(randomHex(4));
    psql(QStringLiteral("CREATE DATABASE %1").arg(m_database));
    // A fresh app id and master key per fixture, handed to every launched process and used by
    // clientOptions() and requestAsAdmin().
    m_appId = QStringLiteral("test-") + randomHex(4);
    m_masterKey = randomHex(16);
    // The suites sign in hundreds of times from loopback, and try wrong passwords on purpose.
    m_settings.insert(QStringLiteral("GRIDHAWK_SIGNIN_ADDRESS_LIMIT"), QStringLiteral("1000000"));
    m_settings.insert(QStringLiteral("GRIDHAWK_LOCKOUT_THRESHOLD"), QStringLiteral("999"));
}

void ParseServerFixture::setServerSetting(const QString& name, const QString& value)
{
    // insert replaces an earlier value of the same name; launch() reads m_settings at each start,
    // so a change reaches only processes launched or restarted afterwards.
    m_settings.insert(name, value);
}

ParseServerFixture::~ParseServerFixture()
{
    // Server processes end before the drop, since PostgreSQL refuses to drop a database that still
    // has connections.
    stop();
    if (m_redis) {
        m_redis->terminate();
        m_redis->waitForFinished(5000);
    }
    // psql throws on failure, and a destructor must not throw, so a failed drop is ignored.
    try {
        psql(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_database));
    } catch (const std::exception&) {
    }
    // Only a cluster this fixture started is stopped; a shared one is left running.
    if (m_ownCluster)
        QProcess::execute(QStringLiteral("bash"), {m_sourceDir + QStringLiteral("/scripts/run-server.sh"), QStringLiteral("--stop"),
                                                   m_ownCluster->path()});
}

QString ParseServerFixture::psql(const QString& sql)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), m_pgPassword);
    process.setProcessEnvironment(env);
    // Runs one statement as user gridhawk on the postgres maintenance database; ON_ERROR_STOP
    // makes a failing statement end psql with a nonzero code, and -tAc prints bare unaligned rows,
    // returned as the result.
    process.start(QStringLiteral("psql"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_pgPort),
                                           QStringLiteral("-U"), QStringLiteral("gridhawk"), QStringLiteral("-d"), QStringLiteral("postgres"),
                                           QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-tAc"), sql});
    // No exit within 30 s, or a nonzero exit, throws with psql's error output.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        fail(QStringLiteral("psql failed: %1").arg(QString::fromUtf8(process.readAllStandardError())));
    return QString::fromUtf8(process.readAllStandardOutput());
}

int ParseServerFixture::start(Role role, const QString& redisUrl, const QString& apiUrl)
{
    // Each call picks a fresh free port, which the entry keeps across stop() and restart().
    Process p{std::make_unique<QProcess>(), role, freePort(), redisUrl, apiUrl};
    launch(p);
    m_processes.push_back(std::move(p));
    // The index is the entry's position in m_processes; the code here only appends, so an index
    // stays valid for the fixture's life.
    return int(m_processes.size()) - 1;
}

void ParseServerFixture::launch(Process& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GRIDHAWK_ROLE"), p.role == Role::All ? QStringLiteral("all")
                                                : p.role == Role::Api ? QStringLiteral("api")
                                                                      : QStringLiteral("livequery"));
    env.insert(QStringLiteral("GRIDHAWK_PORT"), QString::number(p.port));
    env.insert(QStringLiteral("GRIDHAWK_APP_ID"), m_appId);
    env.insert(QStringLiteral("GRIDHAWK_MASTER_KEY"), m_masterKey);
    env.insert(QStringLiteral("GRIDHAWK_DATABASE_URI"), QStringLiteral("postgres://gridhawk:%1@127.0.0.1:%2/%3").arg(m_pgPassword).arg(m_pgPort).arg(m_database));
    env.insert(QStringLiteral("GRIDHAWK_DATA_DIR"), m_dataDir.path());
    env.insert(QStringLiteral("GRIDHAWK_TEST_CLOCK"), QStringLiteral("1"));
    env.insert(QStringLiteral("GRIDHAWK_QUIET"), QStringLiteral("1"));
    // Inserted after the fixed keys, so a setServerSetting() of the same name overrides them.
    env.insert(m_settings);
    if (!p.redisUrl.isEmpty())
        env.insert(QStringLiteral("GRIDHAWK_REDIS_URL"), p.redisUrl);
    if (!p.apiUrl.isEmpty())
        env.insert(QStringLiteral("GRIDHAWK_API_URL"), p.apiUrl);
    // A new QProcess on each launch replaces the stopped one while the port stays the same.
    p.process = std::make_unique<QProcess>();
    p.process->setProcessEnvironment(env);
    p.process->setProcessChannelMode(QProcess::MergedChannels);
    // output lives on this stack frame, so the lambda that appends to it is disconnected before
    // this method returns.
    QByteArray output;
    QProcess* process = p.process.get();
    QObject::connect(process, &QProcess::readyRead, process, [process, &output] { output += process->readAll(); });
    process->start(QStringLiteral("node"), {m_sourceDir + QStringLiteral("/server/index.js")});
    // Ends at the ready line or when node exits, up to 60 s; the check below tells these apart.
    const bool ready = waitFor([&] { return output.contains("gridhawk-server ready") || process->state() == QProcess::NotRunning; }, 60000);
    QObject::disconnect(process, &QProcess::readyRead, nullptr, nullptr);
    // Later output is read and dropped, so a full pipe never blocks the server.
    QObject::connect(process, &QProcess::readyRead, process, [process] { process->readAll(); });
    // The error carries the last 2000 bytes of the server's output.
    if (!ready || !output.contains("gridhawk-server ready"))
        fail(QStringLiteral("the server did not start: %1").arg(QString::fromUtf8(output.right(2000))));
}

void ParseServerFixture::stop(int index)
{
    for (int i = 0; i < int(m_processes.size()); ++i) {
        // Any negative index stops every process; otherwise only the one at that position.
        if (index >= 0 && i != index)
            continue;
        QProcess* process = m_processes[i].process.get();
        if (process && process->state() != QProcess::NotRunning) {
            // terminate() asks for a clean shutdown; kill() follows only if the process has not
            // ended after 10 s.
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
}

void ParseServerFixture::restart(int index)
{
    stop(index);
    // at() throws std::out_of_range for an index that no start() returned.
    launch(m_processes.at(index));
}

QUrl ParseServerFixture::serverUrl(int index) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/parse").arg(m_processes.at(index).port));
}

QUrl ParseServerFixture::liveQueryUrl(int index) const
{
    // Same port and path as serverUrl(); only the scheme differs, as one process serves both.
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/parse").arg(m_processes.at(index).port));
}

cloud::parse::ParseCloudOptions ParseServerFixture::clientOptions(int apiIndex, int liveIndex) const
{
    cloud::parse::ParseCloudOptions options;
    options.serverUrl = serverUrl(apiIndex);
    options.liveQueryUrl = liveQueryUrl(liveIndex);
    options.appId = m_appId;
    options.requestTimeoutMs = 20000;
    return options;
}

QJsonObject ParseServerFixture::requestAsAdmin(const QByteArray& method, const QString& path, const QJsonObject& body)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(serverUrl().toString() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Parse-Application-Id", m_appId.toUtf8());
    request.setRawHeader("X-Parse-Master-Key", m_masterKey.toUtf8());
    // GET requests carry no body.
    const QByteArray payload = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Declared after network, so the reply is deleted before its manager.
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, payload));
    if (!waitFor([&] { return reply->isFinished(); }, 30000))
        fail(QStringLiteral("%1 %2 did not answer").arg(QString::fromLatin1(method), path));
    // A body that is not a JSON object gives an empty object; a Parse error answer carries an
    // error field, which is thrown.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    if (answer.contains(QStringLiteral("error")))
        fail(QStringLiteral("%1 %2 failed: %3").arg(QString::fromLatin1(method), path, answer.value(QStringLiteral("error")).toString()));
    return answer;
}

QJsonObject ParseServerFixture::callAsAdmin(const QString& function, const QJsonObject& params)
{
    // Cloud functions answer under result; a missing or non-object result gives an empty object.
    return requestAsAdmin("POST", QStringLiteral("/functions/") + function, params).value(QStringLiteral("result")).toObject();
}

void ParseServerFixture::reset()
{
    callAsAdmin(QStringLiteral("gh_reset"), {});
}

void ParseServerFixture::seed(const QString& documentPath, const QJsonObject& data)
{
    callAsAdmin(QStringLiteral("gh_seed"), {{QStringLiteral("path"), documentPath}, {QStringLiteral("data"), data}});
}

QString ParseServerFixture::startRedis()
{
    const int port = freePort();
    m_redis = std::make_unique<QProcess>();
    m_redis->setProcessChannelMode(QProcess::MergedChannels);
    // The script runs Redis as the scaled layout does, with a password kept in the data folder.
    m_redis->start(QStringLiteral("bash"), {m_sourceDir + QStringLiteral("/scripts/run-server.sh"), QStringLiteral("--redis-only"),
                                            m_dataDir.path(), QString::number(port)});
    QProcess* redis = m_redis.get();
    // Output is read and dropped so the script never blocks on a full pipe.
    QObject::connect(redis, &QProcess::readyRead, redis, [redis] { redis->readAll(); });
    // Polled until the port accepts a TCP connection or the script exits; an early exit also ends
    // the wait and counts as failure below.
    const bool up = waitFor(
        [&] {
            if (redis->state() == QProcess::NotRunning)
                return true;
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port));
            return socket.waitForConnected(100);
        },
        20000);
    if (!up || redis->state() == QProcess::NotRunning)
        fail(QStringLiteral("redis-server did not start"));
    // The script leaves the password it set in the data folder.
    QFile password(m_dataDir.filePath(QStringLiteral("redis-password")));
    if (!password.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Redis left no password"));
    m_redisPort = port;
    m_redisPassword = QString::fromLatin1(password.readAll().trimmed());
    return QStringLiteral("redis://default:%1@127.0.0.1:%2").arg(m_redisPassword).arg(port);
}

}  // namespace gridhawk::testing
