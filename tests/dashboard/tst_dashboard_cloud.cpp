// The dashboard state against the embedded local cloud back end: the release document it reads for
// the update check, and the signed-in user's document for the account button.

#include "app/globals.h"
#include "app/shell/dashboard_page_state.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/manual_clock.h"

#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

class TestDashboardCloud : public QObject {
    Q_OBJECT
private:
    // Created in init and installed as the app clock; cleanup clears the app clock before deleting
    // it, so nothing is left pointing at a freed clock.
    ManualClock* m_clock = nullptr;

    // Runs up to 200 passes of the event loop, each spending at most 10 ms, and stops early once
    // done holds; it returns done's final value so callers can QVERIFY it.
    template <typename Predicate>
    static bool settleUntil(Predicate done)
    {
        // The local back end answers on the event loop; no time needs to pass.
        for (int i = 0; i < 200 && !done(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

private Q_SLOTS:
    void init()
    {
        m_clock = new ManualClock();
        setAppClock(m_clock);
    }
    void cleanup()
    {
        setAppClock(nullptr);
        delete m_clock;
    }

    // Each row gives the release document, whether the update dialog should open and the notice
    // expected; an empty map means the document is not seeded at all.
    void updateCheck_data()
    {
        QTest::addColumn<QVariantMap>("release");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("notice");
        const QString url = QStringLiteral("https://example.test/setup.exe");
        QTest::newRow("no document") << QVariantMap() << false << QString();
        QTest::newRow("same version") << QVariantMap{{"latest_version", "1.5.5.2"}, {"download_url", url}} << false
                                      << QStringLiteral("✅ You're already on the latest version.");
        QTest::newRow("newer") << QVariantMap{{"latest_version", "1.5.6"}, {"download_url", url}, {"changelog", "Fixes."}} << true
                               << QString();
    }
    void updateCheck()
    {
        QFETCH(QVariantMap, release);
        QFETCH(bool, dialog);
        QFETCH(QString, notice);
        CloudFixture cloud(m_clock);
        if (!release.isEmpty())
            cloud.seed(QStringLiteral("app_settings/windows"), release);
        DashboardPageState state;
        state.start();
        if (dialog)
            QVERIFY(settleUntil([&] { return state.updateDialogOpen(); }));
        else if (!notice.isEmpty())
            QVERIFY(settleUntil([&] { return state.noticeText() == notice; }));
        else
            settleUntil([] { return false; });
        // Both are compared in every row, so a newer release opens the dialog with no notice and
        // the same version shows the notice without the dialog.
        QCOMPARE(state.updateDialogOpen(), dialog);
        QCOMPARE(state.noticeText(), notice);
        if (dialog)
            QCOMPARE(state.updateChangelog(), QStringLiteral("Fixes."));
    }

    void accountFollowsTheRealSignIn()
    {
        CloudFixture cloud(m_clock);
        const cloud::CloudUser alice = cloud.signUp(QStringLiteral("alice@example.com"));
        // Alice's document is written while she is signed in, then she is signed out so the state
        // starts with no user.
        QCoro::waitFor(cloud.documents().set(QStringLiteral("users/") + alice.uid,
                                             {{QStringLiteral("firstName"), QStringLiteral("Alice")},
                                              {QStringLiteral("lastName"), QStringLiteral("Archer")},
                                              {QStringLiteral("avatar"), QString()}}));
        cloud.signOut();

        DashboardPageState state;
        state.start();
        // The version label leaving its Loading text is taken as the sign that start's first reads
        // have answered.
        QVERIFY(settleUntil([&] { return !state.versionLabel().startsWith(QLatin1String("Loading")); }));
        QCOMPARE(state.accountLabel(), QStringLiteral("Register / Login ☑️"));

        cloud.signInAs(QStringLiteral("alice@example.com"));
        // Checked with no events processed: the sign-in reaches the state at once, while the name
        // below still has to be settled.
        QVERIFY(state.signedIn());
        QVERIFY(settleUntil([&] { return state.accountLabel() == QLatin1String("Alice Archer"); }));
        // An empty avatar field gives the default avatar1.png asset.
        QCOMPARE(state.avatarSource(), assetUrl(QStringLiteral("avatar1.png")));

        // A second user without a document: one blank for the name.
        cloud.signUp(QStringLiteral("bob@example.com"));
        // Signing up switches the current user to bob without a sign-out in between.
        QVERIFY(settleUntil([&] { return state.accountLabel() == QLatin1String(" "); }));

        cloud.signOut();
        QVERIFY(settleUntil([&] { return !state.signedIn(); }));
        QCOMPARE(state.accountLabel(), QStringLiteral("Register / Login ☑️"));
        // userName keeps the last name, one blank, after sign-out, while the label goes back to
        // the sign-in prompt.
        QCOMPARE(state.userName(), std::optional<QString>(QStringLiteral(" ")));
    }
};

QTEST_MAIN(TestDashboardCloud)
#include "tst_dashboard_cloud.moc"
