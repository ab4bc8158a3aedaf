#pragma once

// The project's cloud server (server/) for tests: a real Parse Server process on loopback, on a
// database of its own in a PostgreSQL cluster. CTest starts one cluster for all tests (the
// cloud_server fixture, which writes GRIDHAWK_TEST_PG_ENV); run by hand without it, the fixture
// starts a cluster of its own in a temporary folder.
//
//   testing::ParseServerFixture server(GRIDHAWK_SOURCE_DIR);
//   server.start();                          // API + LiveQuery in one process, test clock on
//   cloud::parse::ParseCloudOptions options = server.clientOptions();
//   server.reset();                          // every class emptied
//   server.stop(); server.start();           // same database, same port: a restart
//
// The sign-in limits are set so high that no suite reaches them; a test of the limits sets its
// own with setServerSetting() before start().
//
// Helpers block on the event loop with deadlines and throw std::runtime_error on failure.

#include "platform/cloud/parse/parse_cloud_backend.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace gridhawk::testing {

class ParseServerFixture {
public:
    enum class Role { All, Api, LiveQuery };

    explicit ParseServerFixture(QString sourceDir);
    ~ParseServerFixture();
    ParseServerFixture(const ParseServerFixture&) = delete;
    ParseServerFixture& operator=(const ParseServerFixture&) = delete;

    // Starts one more server process on this fixture's database. `redisUrl` joins API and
    // LiveQuery processes; a LiveQuery process checks sessions against `apiUrl`.
    // Gives the process index. The first start picks the port that later starts reuse.
    int start(Role role = Role::All, const QString& redisUrl = {}, const QString& apiUrl = {});
    // Ends process `index` (all when -1) and waits for it.
    void stop(int index = -1);
    // Starts process `index` again on its port after stop().
    void restart(int index);

    // An environment setting of server/index.js (e.g. GRIDHAWK_LOCKOUT_THRESHOLD) for the
    // processes started after this call.
    void setServerSetting(const QString& name, const QString& value);

    QUrl serverUrl(int index = 0) const;     // http://127.0.0.1:port/parse
    QUrl liveQueryUrl(int index = 0) const;  // ws://127.0.0.1:port/parse
    QString appId() const { return m_appId; }
    // Where the server writes its mails (password resets), one .eml file each.
    QString outboxDir() const { return m_dataDir.path() + QStringLiteral("/outbox"); }
    // The operating system's id of process `index` (for benches that read its memory).
    qint64 processId(int index) const { return m_processes.at(index).process->processId(); }
    cloud::parse::ParseCloudOptions clientOptions(int apiIndex = 0, int liveIndex = 0) const;

    // Master-key calls (the test acts as the server's administrator).
    QString masterKey() const { return m_masterKey; }
    QJsonObject callAsAdmin(const QString& function, const QJsonObject& params);
    // Any REST request with the master key; gives the answer's JSON object.
    QJsonObject requestAsAdmin(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    void reset();
    void seed(const QString& documentPath, const QJsonObject& data);

    // A Redis server on a free loopback port for scale-out tests; gives its URL (with its password).
    QString startRedis();

    // Where the database and Redis listen and the passwords they ask for (tests of the passwords).
    int postgresPort() const { return m_pgPort; }
    QString postgresPassword() const { return m_pgPassword; }
    int redisPort() const { return m_redisPort; }
    qint64 redisProcessId() const { return m_redis ? m_redis->processId() : 0; }
    QString redisPassword() const { return m_redisPassword; }

    static int freePort();

private:
    struct Process {
        std::unique_ptr<QProcess> process;
        Role role;
        int port;
        QString redisUrl;
        QString apiUrl;
    };
    void launch(Process& p);
    QString psql(const QString& sql);

    QString m_sourceDir;
    std::unique_ptr<QTemporaryDir> m_ownCluster;
    QTemporaryDir m_dataDir;
    int m_pgPort = 0;
    QString m_pgPassword;
    int m_redisPort = 0;
    QString m_redisPassword;
    QString m_database;
    QString m_appId;
    QString m_masterKey;
    QProcessEnvironment m_settings;
    std::vector<Process> m_processes;
    std::unique_ptr<QProcess> m_redis;
};

}  // namespace gridhawk::testing
