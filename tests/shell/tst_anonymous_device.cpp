// The anonymous launch record against the embedded cloud back end.

#include "app/globals.h"
#include "app/shell/anonymous_device.h"
#include "platform/cloud/local/local_value_codec.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/console_capture.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/run_task.h"

#include <QSqlQuery>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

// Each test gets a fresh in-memory settings store in init and unhooks it in cleanup, so a saved
// device id never carries over between tests; a test that makes no CloudFixture sees the tracking
// fail.
class TestAnonymousDevice : public QObject {
    Q_OBJECT
private:
    // Owned here, while the global set in init only borrows it, so the store must stay alive until
    // cleanup unhooks it.
    std::unique_ptr<MemorySettingsStore> m_settings;

    // The stored record, read past the access rules (launch records cannot be read by clients).
    static QVariantMap storedRecord(CloudFixture& cloud, const QString& deviceId)
    {
        // Reads the back end's database directly by document path, "anonymous_devices/" plus the
        // id; a failed query or missing row gives an empty map, whose value() lookups then read as
        // 0 or empty.
        QSqlQuery query(cloud.backend().database());
        query.prepare(QStringLiteral("SELECT data FROM documents WHERE path = ?"));
        query.addBindValue(QStringLiteral("anonymous_devices/") + deviceId);
        if (!query.exec() || !query.next())
            return {};
        // The data column holds the encoded document text, which decodeDocument turns back into
        // fields, lastLaunch as a date-time among them.
        return cloud::local::decodeDocument(query.value(0).toString());
    }

    // An id that was never saved reads as an empty string.
    QString deviceId() const { return m_settings->getString(QStringLiteral("device_id")).value_or(QString()); }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<MemorySettingsStore>();
        setSettingsStore(m_settings.get());
    }
    void cleanup()
    {
        // Unhooks the borrowed store before m_settings is replaced or destroyed, and clears the
        // platform registry so this test's entries don't reach the next.
        setSettingsStore(nullptr);
        PlatformRegistry::instance().clear();
    }

    void firstLaunchMakesTheIdAndLaterLaunchesCount()
    {
        CloudFixture cloud;
        ConsoleCapture console;
        runTask(trackAnonymousDevice());
        const QString id = deviceId();
        // The id must parse as a random (version 4) UUID and be kept in lower case; an unparsable
        // string gives a null UUID, whose version fails this check.
        QCOMPARE(QUuid::fromString(id).version(), QUuid::Random);
        QCOMPARE(id, id.toLower());
        QVariantMap record = storedRecord(cloud, id);
        QCOMPARE(record.value(QStringLiteral("deviceId")).toString(), id);
        QCOMPARE(record.value(QStringLiteral("launchCount")).toLongLong(), 1);
        QCOMPARE(record.value(QStringLiteral("platform")).toString(), QStringLiteral("windows"));
        QCOMPARE(record.value(QStringLiteral("lastLaunch")).metaType().id(), QMetaType::QDateTime);

        // Fields written by others stay; the id is made only once.
        cloud.seed(QStringLiteral("anonymous_devices/") + id,
                   {{QStringLiteral("deviceId"), id}, {QStringLiteral("launchCount"), qint64(1)},
                    {QStringLiteral("platform"), QStringLiteral("windows")}, {QStringLiteral("cohort"), QStringLiteral("beta")}});
        // With the record seeded at count 1, two more launches make it 3, and writtenKeys holding
        // device_id only once shows the id was written just once across all three launches.
        runTask(trackAnonymousDevice());
        runTask(trackAnonymousDevice());
        QCOMPARE(deviceId(), id);
        QCOMPARE(m_settings->writtenKeys, QStringList{QStringLiteral("device_id")});
        record = storedRecord(cloud, id);
        QCOMPARE(record.value(QStringLiteral("launchCount")).toLongLong(), 3);
        QCOMPARE(record.value(QStringLiteral("cohort")).toString(), QStringLiteral("beta"));
        QVERIFY(console.lines().isEmpty());
    }

    void withoutTheCloudTheIdIsKeptAndOneLineIsPrinted()
    {
        ConsoleCapture console;
        // No CloudFixture exists yet, so the cloud write fails, yet the id is still saved locally
        // and exactly one error line is printed.
        runTask(trackAnonymousDevice());
        QVERIFY(!deviceId().isEmpty());
        QCOMPARE(console.lines().size(), 1);
        QVERIFY(console.lines().first().startsWith(QStringLiteral("❌ Error tracking anonymous device: ")));

        // The next launch with a cloud reuses the saved id.
        const QString saved = deviceId();
        CloudFixture cloud;
        // The fresh back end holds no record yet, so this launch creates it at count 1 under the
        // id saved earlier.
        runTask(trackAnonymousDevice());
        QCOMPARE(storedRecord(cloud, saved).value(QStringLiteral("launchCount")).toLongLong(), 1);
    }

    void unsavableIdWritesNoRecord()
    {
        CloudFixture cloud;
        ConsoleCapture console;
        // With the settings write failing the id cannot be kept, so one line naming device_id is
        // printed and no document reaches the anonymous_devices collection.
        m_settings->failWrites = true;
        runTask(trackAnonymousDevice());
        QCOMPARE(console.lines().size(), 1);
        QVERIFY(console.lines().first().contains(QStringLiteral("device_id")));
        QSqlQuery query(cloud.backend().database());
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM documents WHERE collection = 'anonymous_devices'")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 0);
    }

    // The id becomes a document path: a stored value that is not an id is replaced, never used.
    void malformedStoredIdIsReplaced()
    {
        CloudFixture cloud;
        m_settings->setString(QStringLiteral("device_id"), QStringLiteral("x/../../users/victim"));
        runTask(trackAnonymousDevice());
        const QString id = deviceId();
        // A parsable UUID shows the stored value was replaced, and the record is then written at
        // count 1 under the new id.
        QVERIFY(!QUuid::fromString(id).isNull());
        QCOMPARE(storedRecord(cloud, id).value(QStringLiteral("launchCount")).toLongLong(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAnonymousDevice)
#include "tst_anonymous_device.moc"
