#pragma once

// The embedded local cloud back end: accounts, documents and files of one user's machine, kept in
// a folder (by default "<application-support>/cloud"):
//   cloud.sqlite   accounts, the signed-in session and every document (SQLite, WAL)
//   storage/       stored files; download addresses are file:// URLs into it
//   outbox/        password-reset mails, one .eml file each (there is no mail server); their
//                  links open the reset page this back end serves on 127.0.0.1 (LocalResetPage)
//   reset_page_port  the port of that page, kept so that links of an earlier run still work
// One LocalCloudBackend owns the four services the host registers (core, auth, documents,
// storage). Everything runs on the event loop; only password hashing runs on a worker thread.

#include "platform/cloud/cloud.h"
#include "platform/cloud/local/local_access_rules.h"
#include "platform/core/clock.h"
#include "platform/core/export.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>

#include <functional>
#include <memory>

namespace gridhawk::cloud::local {

class LocalCloudAuth;
class LocalCloudDocuments;
class LocalCloudStorage;
class LocalCloudStream;
class LocalResetPage;

struct LocalCloudOptions {
    QString dataDir;
    Clock* clock = nullptr;  // null: the system clock
    // PBKDF2-SHA256 rounds for new password hashes; each stored hash keeps its own count, so a
    // lower count (tests) never weakens hashes made with a higher one.
    int passwordIterations = 600000;
};

class GRIDHAWK_PLATFORM_EXPORT LocalCloudBackend : public QObject {
    Q_OBJECT
public:
    explicit LocalCloudBackend(LocalCloudOptions options, QObject* parent = nullptr);
    ~LocalCloudBackend() override;

    // Opens the database (creating the folder, tables and the storage and outbox folders when
    // needed) and restores the signed-in session. Throws CloudError. initialize() calls it.
    void open();
    bool isOpen() const { return m_open; }

    CloudCore* core() const;
    CloudAuth* auth() const;
    CloudDocuments* documents() const;
    CloudStorage* storage() const;
    LocalCloudAuth* localAuth() const { return m_auth; }
    // The password-reset page; it listens from the first reset mail on (or from open() while a
    // mailed code can still be used).
    LocalResetPage& resetPage() const { return *m_resetPage; }

    QString dataDir() const { return m_options.dataDir; }
    QString databasePath() const;
    QString storageDir() const;
    QString outboxDir() const;
    Clock& clock() const { return *m_clock; }
    int passwordIterations() const { return m_options.passwordIterations; }

    // Writes a document past the access rules: for data that the app only reads and that is kept
    // outside it (app_settings), in tests and tools.
    void seedDocument(const QString& documentPath, const QVariantMap& data);

    // --- used by the services ---
    void requireOpen() const;
    QSqlDatabase database() const;
    Caller caller() const;
    // Runs `work` in one transaction; rolls back and rethrows when it throws.
    void inTransaction(const std::function<void()>& work);
    // Stream events for everything a change in `collectionPath` may touch, after the commit.
    void collectionChanged(const QString& collectionPath);
    // The caller changed: every stream is evaluated again (what it may read changed too).
    void callerChanged();
    void addStream(LocalCloudStream* stream);
    // The SQL expression that orders documents by the top-level field at JSON path `jsonPath`
    // (a timestamp by its milliseconds, other kinds by their value). The fields the program
    // orders by have indexes made at open(); a query never adds one.
    QString orderKeyFor(const QString& jsonPath);

private:
    void createSchema();
    void createOrderIndexes();
    void flushStreams();

    LocalCloudOptions m_options;
    Clock* m_clock;
    QString m_connectionName;
    bool m_open = false;
    class Core;
    Core* m_core;
    LocalCloudAuth* m_auth;
    LocalCloudDocuments* m_documents;
    LocalCloudStorage* m_storage;
    LocalResetPage* m_resetPage;
    QList<QPointer<LocalCloudStream>> m_streams;
    QSet<QString> m_dirtyCollections;
    bool m_allDirty = false;
    bool m_flushQueued = false;
};

// The default data folder: "<application-support>/cloud".
GRIDHAWK_PLATFORM_EXPORT QString defaultLocalDataDir();

}  // namespace gridhawk::cloud::local
