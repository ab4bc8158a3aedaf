// The session record written when race mode is left: who gets one, what it holds (every field, in
// order, with its kind, as the local back end stores it) and what a failed write does.

#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "app/telemetry/session_log.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/console_capture.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"

#include <QSignalSpy>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// The local back end's documents, except that every write fails as a dropped connection would.
class FailingDocuments : public cloud::CloudDocuments {
public:
    // The text add throws; each failure row sets it to the back-end error it reproduces.
    QString error = QStringLiteral("unavailable: the connection was lost");
    // Only add throws, and the failure rows depend on the session write going through it; every
    // other call succeeds with an empty result.
    QCoro::Task<cloud::DocumentSnapshot> get(const QString&) override { co_return {}; }
    QCoro::Task<> set(const QString&, const QVariantMap&, bool) override { co_return; }
    QCoro::Task<> update(const QString&, const QVariantMap&) override { co_return; }
    QCoro::Task<> remove(const QString&) override { co_return; }
    QCoro::Task<QString> add(const QString&, const QVariantMap&) override
    {
        throw cloud::CloudError(error);
        // The co_return makes add a coroutine, so the exception travels through the returned task
        // to whoever awaits it.
        co_return {};
    }
    QCoro::Task<QList<cloud::DocumentSnapshot>> query(const cloud::Query&) override { co_return {}; }
    cloud::CloudStream* watchQuery(const cloud::Query&, QObject*) override { return nullptr; }
    cloud::CloudStream* watchDocument(const QString&, QObject*) override { return nullptr; }
};

}  // namespace

// Each test builds its own CloudFixture on the shared manual clock and a fresh TelemetryPageState,
// calls logSessionToFirebase, and then reads back what was stored for the user.
class TestSessionLog : public QObject {
    Q_OBJECT
private:
    // The directory lives as long as the test object, so every test's log file lands in the same
    // temporary place.
    QTemporaryDir m_dir;
    QString m_previousDir;
    std::unique_ptr<ManualClock> m_clock;

    // Queries users/<uid>/sessions directly and waits, so counts reflect exactly what the write
    // stored.
    static QList<cloud::DocumentSnapshot> sessionsOf(CloudFixture& cloud, const QString& uid)
    {
        cloud::Query q;
        q.collectionPath = QStringLiteral("users/%1/sessions").arg(uid);
        return awaitTask(cloud.documents().query(q));
    }

private Q_SLOTS:
    // Runs before each test; cleanup undoes both steps. The app clock is cleared in cleanup before
    // the next init replaces m_clock, so it never points at a destroyed clock.
    void init()
    {
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());  // the log file goes here
        m_clock = std::make_unique<ManualClock>();
        setAppClock(m_clock.get());
    }
    void cleanup()
    {
        setAppClock(nullptr);
        QDir::setCurrent(m_previousDir);
    }

    // After sign-out no success line appears. Signing back in only makes the user's sessions
    // readable, and they must be empty.
    void signedOutWritesNothing()
    {
        CloudFixture cloud(m_clock.get());
        const cloud::CloudUser racer = cloud.signUp(QStringLiteral("racer@example.com"));
        cloud.signOut();
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        ConsoleCapture console;
        awaitTask(logSessionToFirebase(state));
        QVERIFY(!console.contains(QStringLiteral("Session saved")));
        cloud.signInAs(QStringLiteral("racer@example.com"));
        QCOMPARE(sessionsOf(cloud, racer.uid).size(), 0);
    }

    // A state with nothing set still yields one record. Text fields fall back to Unknown names,
    // numbers to -1 as a whole or real value by their kind, and lapsRemaining to N/A.
    void pageThatReceivedNothingWritesTheDefaults()
    {
        CloudFixture cloud(m_clock.get());
        const cloud::CloudUser racer = cloud.signUp(QStringLiteral("racer@example.com"));
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        ConsoleCapture console;
        awaitTask(logSessionToFirebase(state));
        QVERIFY(console.contains(QStringLiteral("✅ Session saved to Firebase.")));
        const QList<cloud::DocumentSnapshot> sessions = sessionsOf(cloud, racer.uid);
        QCOMPARE(sessions.size(), 1);
        const QVariantMap data = sessions.first().data;
        QCOMPARE(data.value("trackName"), QVariant(QStringLiteral("Unknown Track")));
        QCOMPARE(data.value("carName"), QVariant(QStringLiteral("Unknown Car")));
        QCOMPARE(data.value("driverName"), QVariant(QStringLiteral("Unknown Driver")));
        QCOMPARE(data.value("position"), QVariant(qint64(-1)));
        QCOMPARE(data.value("bestLapTime"), QVariant(-1.0));
        QCOMPARE(data.value("lastLapTime"), QVariant(-1.0));
        QCOMPARE(data.value("lapsRemaining"), QVariant(QStringLiteral("N/A")));
        QCOMPARE(data.value("safetyRating"), QVariant(QStringLiteral("Unknown")));
    }

    void everyFieldInOrderWithItsKind()
    {
        CloudFixture cloud(m_clock.get());
        m_clock->advance(1'700'000'000'000LL);  // a date, so the server time stamp is checkable
        const cloud::CloudUser racer = cloud.signUp(QStringLiteral("racer@example.com"));
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.trackName = QStringLiteral("Road Atlanta");
        state.driverName = QStringLiteral("Sam Rivera");
        DriverStanding me;
        me.name = QStringLiteral("Sam Rivera");
        me.car = QStringLiteral("Global Mazda MX-5 Cup");
        DriverStanding other;
        other.name = QStringLiteral("Ada Brook");
        other.car = QStringLiteral("Porsche 911 GT3 R");
        // The player is listed second, so the car must be found by name; "Global Mazda MX-5 Cup"
        // loses its first word.
        state.standings = {other, me};
        state.licenseClass = QStringLiteral("B");
        state.safetyRating = QStringLiteral("3.12");
        state.iRating = QStringLiteral("2250");
        state.incidentCount = 4;
        state.bestLapTime = 92.345;
        state.lastLapTime = 93.0;  // whole, but still a real
        state.position = 7;
        state.lapsRemaining = QStringLiteral("5/20");
        state.trackTemp = 31.5;
        state.airTemp = 22.0;
        state.humidity = 0.55;
        state.windSpeed = 3.4;
        state.skies = 2;
        state.trackWetness = 1.0;

        struct Expected {
            const char* key;
            QVariant value;  // invalid: the server time stamp
        };
        // Whole numbers are expected as qint64 and reals as double; the typeId check below
        // separates 93.0 from a whole 93.
        const QList<Expected> expected = {
            {"trackName", QStringLiteral("Road Atlanta")},   {"driverName", QStringLiteral("Sam Rivera")},
            {"carName", QStringLiteral("Mazda MX-5 Cup")},   {"licenseClass", QStringLiteral("B")},
            {"safetyRating", QStringLiteral("3.12")},        {"iRating", QStringLiteral("2250")},
            {"incidentCount", qint64(4)},                    {"bestLapTime", 92.345},
            {"lastLapTime", 93.0},                           {"position", qint64(7)},
            {"lapsRemaining", QStringLiteral("5/20")},       {"trackTemp", 31.5},
            {"airTemp", 22.0},                               {"humidity", 0.55},
            {"windSpeed", 3.4},                              {"skies", qint64(2)},
            {"trackWetness", 1.0},                           {"timestamp", QVariant()},
        };

        // buildSessionRecord returns ordered key/value pairs, and their keys are compared as a
        // list, so a reordering fails even though the stored map would look the same.
        const SessionRecordFields fields = buildSessionRecord(state);
        QStringList keys;
        for (const auto& field : fields)
            keys << field.first;
        QStringList expectedKeys;
        for (const Expected& e : expected)
            expectedKeys << QString::fromLatin1(e.key);
        QCOMPARE(keys, expectedKeys);

        awaitTask(logSessionToFirebase(state));
        const QList<cloud::DocumentSnapshot> sessions = sessionsOf(cloud, racer.uid);
        QCOMPARE(sessions.size(), 1);
        const QVariantMap stored = sessions.first().data;
        // Equal size rules out any stored key beyond the expected ones.
        QCOMPARE(stored.size(), expected.size());
        for (const Expected& e : expected) {
            const QVariant value = stored.value(QString::fromLatin1(e.key));
            // The timestamp must come back as a date-time equal to the manual clock's current
            // time.
            if (!e.value.isValid()) {
                QCOMPARE(value.typeId(), QMetaType::QDateTime);
                QCOMPARE(value.toDateTime().toMSecsSinceEpoch(), m_clock->nowMs());
                continue;
            }
            QVERIFY2(value.typeId() == e.value.typeId(),
                     qPrintable(QStringLiteral("%1 stored as %2").arg(QLatin1String(e.key), QLatin1String(value.typeName()))));
            QCOMPARE(value, e.value);
        }
    }

    // Records are added, never overwritten: writing the same unchanged state twice leaves two.
    void eachExitAddsOneMoreRecord()
    {
        CloudFixture cloud(m_clock.get());
        const cloud::CloudUser racer = cloud.signUp(QStringLiteral("racer@example.com"));
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        awaitTask(logSessionToFirebase(state));
        awaitTask(logSessionToFirebase(state));
        QCOMPARE(sessionsOf(cloud, racer.uid).size(), 2);
    }

    // The driver reads a sentence that says why; the back end's own text is in the log.
    void failedWriteIsLoggedAndShown_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shownText");
        // The locked-database and lost-connection rows share the unavailable prefix yet show
        // different sentences, so the prefix alone does not pick the sentence. An error with no
        // prefix gets the generic one.
        QTest::newRow("local database locked")
            << QStringLiteral("unavailable: the local database failed: database is locked Unable to fetch row")
            << QStringLiteral("❌ Your session was not saved because the local database could not be written. The details are in the log.");
        QTest::newRow("connection lost")
            << QStringLiteral("unavailable: the connection was lost")
            << QStringLiteral("❌ Your session was not saved because the cloud could not be reached. The details are in the log.");
        QTest::newRow("refused by the access rules")
            << QStringLiteral("permission-denied: users/x/sessions is not yours")
            << QStringLiteral("❌ Your session was not saved because your sign-in was not accepted. The details are in the log.");
        QTest::newRow("record refused")
            << QStringLiteral("invalid-argument: a document is at most 1 MiB")
            << QStringLiteral("❌ Your session was not saved because the record was refused. The details are in the log.");
        QTest::newRow("unknown failure")
            << QStringLiteral("bad_alloc")
            << QStringLiteral("❌ Your session was not saved because something went wrong while writing it. The details are in the log.");
    }
    // The same error line must reach both the console and the log file. Exactly one snack bar must
    // carry the driver's sentence, and no success line may appear.
    void failedWriteIsLoggedAndShown()
    {
        QFETCH(QString, error);
        QFETCH(QString, shownText);
        CloudFixture cloud(m_clock.get());
        cloud.signUp(QStringLiteral("racer@example.com"));
        FailingDocuments failing;
        failing.error = error;
        // The failing service stands in for the fixture's only during the one call. The fixture's
        // service is put back before any assertion can return early, so later tests write to the
        // working back end.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudDocuments), &failing);
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        // The spy is attached before the write so that the signal emitted during it is recorded.
        QSignalSpy shown(&state, &TelemetryPageState::snackBarRequested);
        ConsoleCapture console;
        awaitTask(logSessionToFirebase(state));
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudDocuments), &cloud.documents());

        const QString line = QStringLiteral("❌ Failed to save session to Firebase: ") + error;
        QVERIFY(console.contains(line));
        QVERIFY(!console.contains(QStringLiteral("✅ Session saved")));
        QFile log(GridhawkLogger::fileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(line));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().at(0).toString(), shownText);
    }
};

QTEST_MAIN(TestSessionLog)
#include "tst_session_log.moc"
