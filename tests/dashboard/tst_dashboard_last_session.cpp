// The dashboard's last-session line against the local cloud back end: loaded on each sign-in event,
// newest record first, cleared on sign-out, and kept when a record cannot be read.

#include "app/globals.h"
#include "app/shell/dashboard_page_state.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/manual_clock.h"

#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// Texts compared verbatim: the ticker's signed-out invitation, the line for a user with no session
// records, and the line when the newest record has no real data.
const QString kInvitation = QStringLiteral("🏁 Please enter a practice or race session to get started.");
const QString kNoData = QStringLiteral("⚠️ No session data found. Please run a practice or race to begin!");
const QString kNoRealData = QStringLiteral("⚠️ No real session data found. Enter a practice or race session to get started!");

// Every field but the track and driver is fixed; the timestamp is left as a server timestamp, and
// addSession moves the manual clock before each write so a record added later is the newer one.
QVariantMap sessionAt(const QString& track, const QString& driver)
{
    return {{"trackName", track},         {"carName", "Mazda MX-5 Cup"}, {"driverName", driver},
            {"position", qint64(3)},       {"lapsRemaining", "5/12"},     {"bestLapTime", 83.456},
            {"lastLapTime", 84.1},         {"incidentCount", qint64(2)},  {"safetyRating", "2.45"},
            {"iRating", "1650"},           {"licenseClass", "B 2.45"},    {"airTemp", 21.0},
            {"trackTemp", 36.5},           {"trackWetness", 1.0},         {"windSpeed", 3.25},
            {"humidity", 0.45},            {"skies", qint64(2)},          {"timestamp", cloud::FieldValue::serverTimestamp()}};
}

}  // namespace

class TestDashboardLastSession : public QObject {
    Q_OBJECT
private:
    // Created fresh in each init and installed as the app clock, so each test starts from its own
    // time.
    std::unique_ptr<ManualClock> m_clock;

    // Gives the predicate's value after at most 200 rounds of event processing of up to 10 ms
    // each; a predicate that never holds, as used below, simply runs all 200 rounds.
    template <typename Predicate>
    static bool settleUntil(Predicate done)
    {
        // The local back end answers on the event loop; no time needs to pass.
        for (int i = 0; i < 200 && !done(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    // Adds a session for the signed-in user, one second after the previous one.
    void addSession(CloudFixture& cloud, const QString& uid, const QVariantMap& record)
    {
        // Moving the clock first makes each record strictly later than the one before: two records
        // added back to back are 1000 apart.
        m_clock->advance(1000);
        // awaitTask waits for the write to finish, so the record exists before the test goes on.
        awaitTask(cloud.documents().add(QStringLiteral("users/%1/sessions").arg(uid), record));
    }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        setAppClock(m_clock.get());
    }
    void cleanup()
    {
        // The app clock is cleared before the next init replaces and deletes the clock it points
        // to.
        setAppClock(nullptr);
    }

    void eachSignInShowsTheNewestSession()
    {
        CloudFixture cloud(m_clock.get());
        const cloud::CloudUser alice = cloud.signUp(QStringLiteral("alice@example.com"));
        addSession(cloud, alice.uid, sessionAt(QStringLiteral("Road Atlanta"), QStringLiteral("Alice Archer")));
        addSession(cloud, alice.uid, sessionAt(QStringLiteral("Unknown Track"), QStringLiteral("Alice Archer")));
        // Signed out before the state starts, so start finds no user and the ticker shows the
        // invitation.
        cloud.signOut();

        DashboardPageState state;
        state.start();
        QCOMPARE(state.tickerText(), kInvitation);

        // The newest record is a page that received nothing, however complete the older ones are.
        cloud.signInAs(QStringLiteral("alice@example.com"));
        // The newest record is the Unknown Track one, so the line reports no real data even though
        // the Road Atlanta record is complete.
        QVERIFY(settleUntil([&] { return state.sessionSummary() == kNoRealData; }));

        // A session recorded later shows only after the next sign-in event.
        addSession(cloud, alice.uid, sessionAt(QStringLiteral("Lime Rock Park"), QStringLiteral("Alice Archer")));
        // All 200 rounds run so any reaction to the new record would have happened; the line must
        // still be the old one.
        settleUntil([] { return false; });
        QCOMPARE(state.sessionSummary(), kNoRealData);
        // Signing in again as the same user is a new sign-in event, and only that reloads the
        // newest record.
        cloud.signInAs(QStringLiteral("alice@example.com"));
        QVERIFY(settleUntil([&] { return state.sessionSummary().startsWith(QStringLiteral("🏁 Lime Rock Park • ")); }));
        QVERIFY(state.tickerText().contains(QStringLiteral("👤 Alice Archer")));
    }

    void signOutReturnsTheTickerToTheInvitation()
    {
        CloudFixture cloud(m_clock.get());
        const cloud::CloudUser alice = cloud.signUp(QStringLiteral("alice@example.com"));
        addSession(cloud, alice.uid, sessionAt(QStringLiteral("Road Atlanta"), QStringLiteral("Alice Archer")));
        DashboardPageState state;
        state.start();
        // signUp leaves Alice signed in, so start alone loads her newest session; on failure the
        // message shows what the line actually says.
        QVERIFY2(settleUntil([&] { return state.sessionSummary().startsWith(QStringLiteral("🏁 Road Atlanta")); }), qPrintable(state.sessionSummary()));

        cloud.signOut();
        QVERIFY(settleUntil([&] { return !state.signedIn(); }));
        // Sign-out empties the session line as soon as signedIn turns false.
        QCOMPARE(state.sessionSummary(), QString());
        QCOMPARE(state.tickerText(), kInvitation);

        // The next person, without sessions, never sees Alice's.
        cloud.signUp(QStringLiteral("bob@example.com"));
        // Bob's sign-up is the next sign-in event; with no records of his own the line becomes the
        // no-data text, not Alice's session.
        QVERIFY(settleUntil([&] { return state.sessionSummary() == kNoData; }));
    }

    void unreadableRecordKeepsTheText()
    {
        CloudFixture cloud(m_clock.get());
        const cloud::CloudUser alice = cloud.signUp(QStringLiteral("alice@example.com"));
        addSession(cloud, alice.uid, sessionAt(QStringLiteral("Road Atlanta"), QStringLiteral("Alice Archer")));
        DashboardPageState state;
        state.start();
        QVERIFY2(settleUntil([&] { return state.sessionSummary().startsWith(QStringLiteral("🏁 Road Atlanta")); }), qPrintable(state.sessionSummary()));
        const QString before = state.sessionSummary();

        QVariantMap numeric = sessionAt(QStringLiteral("Lime Rock Park"), QStringLiteral("Alice Archer"));
        // safetyRating stored as a number instead of text is what makes this newest record
        // unreadable.
        numeric.insert(QStringLiteral("safetyRating"), 2.45);
        addSession(cloud, alice.uid, numeric);
        // The load is awaited directly, so the comparison runs after it has finished and shows the
        // previous text was kept.
        awaitTask(state.loadLastSessionSummary());
        QCOMPARE(state.sessionSummary(), before);
    }
};

QTEST_MAIN(TestDashboardLastSession)
#include "tst_dashboard_last_session.moc"
