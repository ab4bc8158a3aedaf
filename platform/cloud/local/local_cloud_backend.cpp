#include "platform/cloud/local/local_cloud_backend.h"

#include "platform/cloud/local/local_cloud_auth.h"
#include "platform/cloud/local/local_cloud_documents.h"
#include "platform/cloud/local/local_cloud_storage.h"
#include "platform/cloud/local/local_reset_page.h"
#include "platform/core/app_paths.h"
#include "platform/core/console.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace gridhawk::cloud::local {

namespace {

constexpr int kSchemaVersion = 1;

// The fields the program orders its queries by; each has an index so that "newest 50" reads 50
// rows. Ordering by any other field works, by a scan: request input never creates schema.
constexpr const char* kIndexedOrderFields[] = {"timestamp"};

// The SQL expression that orders by the top-level field at `jsonPath`: a timestamp by its
// milliseconds, other kinds by their value. An index can only match an expression with literal
// paths. The path comes from a checked field name (no quotes, backslashes or control characters)
// and is quoted as an SQL literal.
QString orderKeyExpression(const QString& jsonPath)
{
    auto literal = [](QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    return QStringLiteral("COALESCE(json_extract(data, %1), json_extract(data, %2))")
        .arg(literal(jsonPath + QStringLiteral(".\"$ts\"")), literal(jsonPath));
}

QString orderIndexName(const QString& jsonPath)
{
    return QStringLiteral("documents_order_")
           + QString::fromLatin1(QCryptographicHash::hash(jsonPath.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

void run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw CloudError(QStringLiteral("unavailable: the local database failed (%1): %2").arg(sql, query.lastError().text()));
}

}  // namespace

class LocalCloudBackend::Core : public CloudCore {
public:
    explicit Core(LocalCloudBackend& backend) : CloudCore(&backend), m_backend(backend) {}
    // The local back end needs no project options; they are accepted so the same start-up code
    // serves both back ends.
    QCoro::Task<> initialize(const QVariantMap&) override
    {
        m_backend.open();
        co_return;
    }
    bool isInitialized() const override { return m_backend.isOpen(); }

private:
    LocalCloudBackend& m_backend;
};

QString defaultLocalDataDir()
{
    return QDir(applicationSupportDir()).filePath(QStringLiteral("cloud"));
}

LocalCloudBackend::LocalCloudBackend(LocalCloudOptions options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : &Clock::system()),
      m_connectionName(QStringLiteral("gridhawk-cloud-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_core(new Core(*this)),
      m_auth(new LocalCloudAuth(*this)),
      m_documents(new LocalCloudDocuments(*this)),
      m_storage(new LocalCloudStorage(*this))
{
    if (m_options.dataDir.isEmpty())
        m_options.dataDir = defaultLocalDataDir();
    m_resetPage = new LocalResetPage(*m_auth, QDir(m_options.dataDir).filePath(QStringLiteral("reset_page_port")), this);
}

LocalCloudBackend::~LocalCloudBackend()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

CloudCore* LocalCloudBackend::core() const { return m_core; }
CloudAuth* LocalCloudBackend::auth() const { return m_auth; }
CloudDocuments* LocalCloudBackend::documents() const { return m_documents; }
CloudStorage* LocalCloudBackend::storage() const { return m_storage; }

QString LocalCloudBackend::databasePath() const { return QDir(m_options.dataDir).filePath(QStringLiteral("cloud.sqlite")); }
QString LocalCloudBackend::storageDir() const { return QDir(m_options.dataDir).filePath(QStringLiteral("storage")); }
QString LocalCloudBackend::outboxDir() const { return QDir(m_options.dataDir).filePath(QStringLiteral("outbox")); }

void LocalCloudBackend::open()
{
    if (m_open)
        return;
    for (const QString& dir : {m_options.dataDir, storageDir(), outboxDir()}) {
        if (!QDir().mkpath(dir))
            throw CloudError(QStringLiteral("unavailable: cannot create the folder %1").arg(dir));
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName) ? QSqlDatabase::database(m_connectionName, false)
                                                               : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(databasePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw CloudError(QStringLiteral("unavailable: cannot open %1: %2").arg(databasePath(), db.lastError().text()));
    // WAL: a reader never waits for the writer, and a killed process loses at most the
    // transaction it had not committed. NORMAL sync is safe against process death in WAL mode.
    run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    run(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
    createSchema();
    createOrderIndexes();
    m_open = true;
    m_auth->restoreSession();
    // A mail of an earlier run may still be waiting to be used.
    if (m_auth->hasOutstandingResetCodes()) {
        try {
            m_resetPage->start();
        } catch (const CloudError& error) {
            printLine(QStringLiteral("⚠️ ") + error.text());
        }
    }
}

void LocalCloudBackend::createSchema()
{
    QSqlDatabase db = database();
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        throw CloudError(QStringLiteral("unavailable: %1 is not a readable database").arg(databasePath()));
    const int existing = version.value(0).toInt();
    version.finish();
    if (existing > kSchemaVersion)
        throw CloudError(QStringLiteral("unavailable: %1 was written by a newer Gridhawk").arg(databasePath()));
    if (existing == kSchemaVersion)
        return;
    inTransaction([&] {
        run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS documents (path TEXT PRIMARY KEY, collection TEXT NOT NULL,"
                               " id TEXT NOT NULL, data TEXT NOT NULL)"));
        run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS documents_by_collection ON documents (collection, id)"));
        run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS accounts (uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE,"
                               " salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL, created_ms INTEGER NOT NULL)"));
        run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS session (id INTEGER PRIMARY KEY CHECK (id = 1), uid TEXT NOT NULL,"
                               " signed_in_ms INTEGER NOT NULL)"));
        run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS password_resets (code_hash TEXT PRIMARY KEY, uid TEXT NOT NULL,"
                               " expires_ms INTEGER NOT NULL)"));
        run(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    });
}

void LocalCloudBackend::requireOpen() const
{
    if (!m_open)
        throw CloudError(QStringLiteral("failed-precondition: the cloud back end is not initialised; await initialize() first"));
}

QSqlDatabase LocalCloudBackend::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

Caller LocalCloudBackend::caller() const
{
    const auto user = m_auth->currentUser();
    return user ? Caller(user->uid) : std::nullopt;
}

void LocalCloudBackend::inTransaction(const std::function<void()>& work)
{
    QSqlDatabase db = database();
    if (!db.transaction())
        throw CloudError(QStringLiteral("unavailable: cannot begin a transaction: %1").arg(db.lastError().text()));
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        throw CloudError(QStringLiteral("unavailable: the write was not committed: %1").arg(error));
    }
}

QString LocalCloudBackend::orderKeyFor(const QString& jsonPath)
{
    return orderKeyExpression(jsonPath);
}

void LocalCloudBackend::createOrderIndexes()
{
    QSqlDatabase db = database();
    QSet<QString> wanted;
    for (const char* field : kIndexedOrderFields) {
        const QString jsonPath = QStringLiteral("$.\"%1\"").arg(QLatin1String(field));
        const QString name = orderIndexName(jsonPath);
        wanted.insert(name);
        run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON documents (collection, %2, id)").arg(name, orderKeyExpression(jsonPath)));
    }
    // Earlier versions made an index for every field a query ordered by, including fields that
    // callers made up; each one slowed every write. Only the fixed ones stay.
    QSqlQuery stale(db);
    if (!stale.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'documents\\_order\\_%' ESCAPE '\\'")))
        throw CloudError(QStringLiteral("unavailable: the local database failed: %1").arg(stale.lastError().text()));
    QStringList dropped;
    while (stale.next()) {
        if (!wanted.contains(stale.value(0).toString()))
            dropped << stale.value(0).toString();
    }
    stale.finish();
    for (const QString& name : dropped)
        run(db, QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(name));
}

void LocalCloudBackend::seedDocument(const QString& documentPath, const QVariantMap& data)
{
    m_documents->write(documentPath, data, LocalCloudDocuments::Mode::Set, false);
}

void LocalCloudBackend::collectionChanged(const QString& collectionPath)
{
    m_dirtyCollections.insert(collectionPath);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &LocalCloudBackend::flushStreams, Qt::QueuedConnection);
    }
}

void LocalCloudBackend::callerChanged()
{
    m_allDirty = true;
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &LocalCloudBackend::flushStreams, Qt::QueuedConnection);
    }
}

void LocalCloudBackend::addStream(LocalCloudStream* stream)
{
    m_streams.append(stream);
    // The first delivery is queued so the caller can connect to the stream first.
    QMetaObject::invokeMethod(
        stream, [stream] { stream->evaluate(); }, Qt::QueuedConnection);
}

void LocalCloudBackend::flushStreams()
{
    m_flushQueued = false;
    const QSet<QString> dirty = std::exchange(m_dirtyCollections, {});
    const bool all = std::exchange(m_allDirty, false);
    m_streams.removeAll(nullptr);
    // A listener may write or cancel streams while we deliver; work on a copy.
    const QList<QPointer<LocalCloudStream>> streams = m_streams;
    for (const QPointer<LocalCloudStream>& stream : streams) {
        if (stream && !stream->isFailed() && (all || dirty.contains(stream->collectionPath())))
            stream->evaluate();
    }
}

}  // namespace gridhawk::cloud::local
