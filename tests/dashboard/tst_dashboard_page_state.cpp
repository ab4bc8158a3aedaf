/*
 * Tests DashboardPageState on its own, without a page: each test builds a state against fake auth,
 * fake documents, a fake URL launcher, a fake process launcher, a manual clock and a shared
 * AppConfig, all installed in init and removed in cleanup. A test drives the state through its
 * public methods such as start, checkForUpdates, open, downloadUpdate and confirmExit, lets the
 * event loop run so asynchronous reads finish, and then compares properties, notices and captured
 * console lines. The static hooks setAppQuitter, setVersionSource and setPageAvailability replace
 * quitting, the version lookup and the page-existence check; cleanup resets all three so no test
 * passes them on to the next.
 */
#include "app/globals.h"
#include "app/shell/dashboard/dashboard_navigation.h"
#include "app/shell/dashboard_page_state.h"
#include "app/shell/navigator.h"
#include "platform/core/app_config.h"
#include "platform/core/async.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/fake_user_cloud.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_process_launcher.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/manual_clock.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// Path of the release document; the fake counts reads per path, which the update tests check.
const QString kWindows = QStringLiteral("app_settings/windows");
// Compared with QColor::name(), which gives lower-case hex, so the constant is lower case.
const QString kRedColor = QStringLiteral("#f44336");
const QString kLatestNotice = QStringLiteral("✅ You're already on the latest version.");
const QString kFailedNotice = QStringLiteral("⚠️ Failed to check for updates.");

// The product version, given once `gate` is renamed.
QCoro::Task<QString> versionAfter(QObject* gate)
{
    // Suspends until the gate's objectName changes, so the test decides exactly when the version
    // becomes known.
    co_await qCoro(gate, &QObject::objectNameChanged);
    co_return QStringLiteral("1.5.5.2");
}

void settle()
{
    // A fixed five passes with no waiting; each pass handles only what is queued at that moment,
    // so a chain such as start, read, then react needs several.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

class TestDashboardPageState : public QObject {
    Q_OBJECT
private:
    // Created in init with the test as parent and deleted in cleanup, so each test gets fresh
    // fakes with empty records.
    FakeUserAuth* m_auth = nullptr;
    FakeUserDocuments* m_documents = nullptr;
    FakeUrlLauncher* m_browser = nullptr;
    FakeProcessLauncher* m_launcher = nullptr;
    ManualClock* m_clock = nullptr;
    AppConfig m_config;
    // Exit codes passed to the quitter hook, in call order.
    QList<int> m_quits;

private Q_SLOTS:
    void init()
    {
        auto& registry = PlatformRegistry::instance();
        // Cleared first in case a test left services behind, as noCloudServiceIsAFailedCheck does.
        registry.clear();
        m_auth = new FakeUserAuth(this);
        m_documents = new FakeUserDocuments(this);
        m_browser = new FakeUrlLauncher(this);
        m_launcher = new FakeProcessLauncher(this);
        registry.registerService(QString::fromLatin1(service::kCloudAuth), m_auth);
        registry.registerService(QString::fromLatin1(service::kCloudDocuments), m_documents);
        registry.registerService(QString::fromLatin1(service::kUrlLauncher), m_browser);
        setProcessLauncher(m_launcher);
        m_clock = new ManualClock();
        setAppClock(m_clock);
        // The same AppConfig object is reused, so it is cleared of keys set by earlier tests.
        m_config.clear();
        setAppConfig(&m_config);
        m_quits.clear();
        // Exit codes are recorded instead of ending the test process.
        DashboardPageState::setAppQuitter([this](int code) { m_quits << code; });
        // The crew chief flag lives in process-wide Globals and is reset for every test.
        Globals::instance().setCrewChiefEnabled(false);
    }
    void cleanup()
    {
        PlatformRegistry::instance().clear();
        setProcessLauncher(nullptr);
        // Each global pointer is cleared before the object it points to is deleted below.
        setAppClock(nullptr);
        setAppConfig(nullptr);
        DashboardPageState::setAppQuitter({});
        DashboardPageState::setVersionSource({});
        DashboardPageState::setPageAvailability({});
        delete m_auth;
        delete m_documents;
        delete m_browser;
        delete m_launcher;
        delete m_clock;
    }

    void versionLabelAfterStart()
    {
        DashboardPageState state;
        // Before start the label shows Loading...; start fills it from Globals.
        QCOMPARE(state.versionLabel(), QStringLiteral("Loading..."));
        state.start();
        settle();
        // The label is "v", the product version and " ☁️", and the product version here is
        // 1.5.5.2.
        QCOMPARE(state.versionLabel(), QStringLiteral("v") + Globals::instance().productVersion() + QStringLiteral(" ☁️"));
        QCOMPARE(state.versionLabel(), QStringLiteral("v1.5.5.2 ☁️"));
    }

    // The stored release document against the running version 1.5.5.2.
    void updateCheck_data()
    {
        // exists says whether the document is stored, readError is set as the fake's failure,
        // dialog and notice are the expected outcome (an empty notice means none), and printed is
        // a console line required when not empty.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QString>("readError");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("printed");

        const QString url = QStringLiteral("https://example.test/gridhawk-setup.exe");
        // An invalid QVariant leaves its field out, so a row can omit either key.
        auto doc = [&](const QVariant& latest, const QVariant& download) {
            QVariantMap d;
            if (latest.isValid())
                d.insert(QStringLiteral("latest_version"), latest);
            if (download.isValid())
                d.insert(QStringLiteral("download_url"), download);
            return d;
        };
        // With no stored document there is neither dialog nor notice, unlike a document lacking a
        // field, which counts as up to date.
        QTest::newRow("no document") << false << QVariantMap() << QString() << false << QString() << QString();
        QTest::newRow("latest missing") << true << doc({}, url) << QString() << false << kLatestNotice << QString();
        QTest::newRow("download missing") << true << doc(QStringLiteral("9.0.0"), {}) << QString() << false << kLatestNotice << QString();
        QTest::newRow("equal") << true << doc(QStringLiteral("1.5.5.2"), url) << QString() << false << kLatestNotice << QString();
        // Blanks are trimmed, the v is dropped and the extra part is zero: 1.5.5.2.0 equals
        // 1.5.5.2.
        QTest::newRow("equal, padded and with v") << true << doc(QStringLiteral("  v1.5.5.2.0 "), url) << QString() << false << kLatestNotice << QString();
        QTest::newRow("older") << true << doc(QStringLiteral("1.5.4.9"), url) << QString() << false << kLatestNotice << QString();
        QTest::newRow("older, shorter") << true << doc(QStringLiteral("1.5"), url) << QString() << false << kLatestNotice << QString();
        QTest::newRow("newer") << true << doc(QStringLiteral("1.6.0"), url) << QString() << true << QString() << QString();
        // Text order would call 1.5.10 older than 1.5.5.2.
        QTest::newRow("newer, two-digit part") << true << doc(QStringLiteral("1.5.10"), url) << QString() << true << QString() << QString();
        QTest::newRow("newer, last part") << true << doc(QStringLiteral("1.5.5.3"), url) << QString() << true << QString() << QString();
        // A suffix does not break the check: it compares by its numbers.
        QTest::newRow("newer, with a suffix") << true << doc(QStringLiteral("1.6.0-beta"), url) << QString() << true << QString() << QString();
        QTest::newRow("same numbers, with a suffix") << true << doc(QStringLiteral("1.5.5.2-hotfix"), url) << QString() << false << kLatestNotice << QString();
        // The number 1.6 is taken as the text "1.6", which is newer than 1.5.5.2.
        QTest::newRow("newer, stored as a number") << true << doc(1.6, url) << QString() << true << QString() << QString();
        // A list is neither a version nor a failure here: the check reports up to date.
        QTest::newRow("latest of another kind") << true << doc(QVariantList{QStringLiteral("2.0")}, url) << QString() << false
                                                << kLatestNotice << QString();
        // The version label's own text names the running version.
        QTest::newRow("equal to the version label") << true << doc(QStringLiteral("v1.5.5.2 ☁️"), url) << QString() << false
                                                    << kLatestNotice << QString();
        // Text that does not parse is a failed check, and the printed line quotes it.
        QTest::newRow("latest not a version") << true << doc(QStringLiteral("Loading..."), url) << QString() << false << kFailedNotice
                                              << QStringLiteral("Update check failed: latest_version \"Loading...\" is not a version");
        // The read error's own message is printed after the prefix.
        QTest::newRow("read fails") << true << QVariantMap() << QStringLiteral("network unreachable") << false << kFailedNotice
                                    << QStringLiteral("Update check failed: network unreachable");
    }
    void updateCheck()
    {
        QFETCH(bool, exists);
        QFETCH(QVariantMap, document);
        QFETCH(QString, readError);
        QFETCH(bool, dialog);
        QFETCH(QString, notice);
        QFETCH(QString, printed);

        // Only rows that want a document store one, while failWith is set from readError in every
        // row.
        if (exists)
            m_documents->documents.insert(kWindows, document);
        m_documents->failWith = readError;
        // Console capture starts before the state, so output from start is caught.
        ConsoleCapture console;
        DashboardPageState state;
        QSignalSpy dialogSpy(&state, &DashboardPageState::updateDialogChanged);
        state.start();
        settle();

        // start reads the release document exactly once.
        QCOMPARE(m_documents->reads.count(kWindows), 1);
        QCOMPARE(state.updateDialogOpen(), dialog);
        QCOMPARE(state.noticeText(), notice);
        if (!printed.isEmpty())
            QVERIFY2(console.lines().contains(printed), qPrintable(console.lines().join(QLatin1Char('\n'))));
        if (dialog) {
            QCOMPARE(dialogSpy.count(), 1);
            // The dialog keeps latest_version as trimmed text, and without a changelog field it
            // shows the fixed fallback.
            QCOMPARE(state.updateLatestVersion(), document.value(QStringLiteral("latest_version")).toString().trimmed());
            QCOMPARE(state.updateChangelog(), QStringLiteral("No changelog provided."));
        }
        // A tap on the label checks again with the same outcome.
        state.closeUpdateDialog();
        state.checkForUpdates();
        settle();
        QCOMPARE(m_documents->reads.count(kWindows), 2);
        QCOMPARE(state.updateDialogOpen(), dialog);
        QCOMPARE(state.versionLabel(), QStringLiteral("v1.5.5.2 ☁️"));
    }

    void updateDialogShowsChangelog()
    {
        m_documents->documents.insert(kWindows, {{QStringLiteral("latest_version"), QStringLiteral("2.0")},
                                                 {QStringLiteral("download_url"), QStringLiteral("https://example.test/x")},
                                                 {QStringLiteral("changelog"), QStringLiteral("Faster overlays.")}});
        DashboardPageState state;
        state.start();
        settle();
        QVERIFY(state.updateDialogOpen());
        QCOMPARE(state.updateChangelog(), QStringLiteral("Faster overlays."));
        QCOMPARE(state.updateDownloadUrl(), QStringLiteral("https://example.test/x"));
    }

    void noCloudServiceIsAFailedCheck()
    {
        // The registry is emptied after init, so there is no documents service; start still runs
        // and reports the failed check.
        PlatformRegistry::instance().clear();
        ConsoleCapture console;
        DashboardPageState state;
        state.start();
        settle();
        QCOMPARE(state.noticeText(), kFailedNotice);
        QVERIFY(console.contains(QStringLiteral("Update check failed: the cloud documents service is not available")));
    }

    // As long as the app's own version is not known, no update is offered; the check waits for it.
    void noUpdateOfferedBeforeVersionIsKnown()
    {
        m_documents->documents.insert(kWindows, {{QStringLiteral("latest_version"), QStringLiteral("1.5.5.2")},
                                                 {QStringLiteral("download_url"), QStringLiteral("https://example.test/x")}});
        // The gate lives until the test ends; versionAfter stays suspended until it is renamed.
        QObject gate;
        DashboardPageState::setVersionSource([&gate] { return versionAfter(&gate); });
        DashboardPageState state;
        state.start();
        settle();
        // While the version is unknown nothing about updates appears, though the document is
        // stored.
        QCOMPARE(state.versionLabel(), QStringLiteral("Loading..."));
        QVERIFY(!state.updateDialogOpen());
        QCOMPARE(state.noticeText(), QString());

        // Renaming the gate resumes versionAfter; the label is set and the check then runs, here
        // finding the same version.
        gate.setObjectName(QStringLiteral("go"));
        settle();
        QCOMPARE(state.versionLabel(), QStringLiteral("v1.5.5.2 ☁️"));
        QVERIFY(!state.updateDialogOpen());
        QCOMPARE(state.noticeText(), kLatestNotice);
    }

    void noticeLastsThreeSeconds()
    {
        DashboardPageState state;
        state.showNotice(QStringLiteral("hello"), Qt::red);
        QVERIFY(state.noticeVisible());
        // Still visible one millisecond before the end; a new notice restarts the time, so with
        // kNoticeMs at 3000 a notice shown again at 2999 is visible at 5998 and gone at 5999.
        m_clock->advance(DashboardPageState::kNoticeMs - 1);
        QVERIFY(state.noticeVisible());
        state.showNotice(QStringLiteral("again"), Qt::red);  // a new notice gets its own 3 s
        m_clock->advance(DashboardPageState::kNoticeMs - 1);
        QCOMPARE(state.noticeText(), QStringLiteral("again"));
        m_clock->advance(1);
        QVERIFY(!state.noticeVisible());
    }

    // Only http and https addresses with a host open, with the scheme in any case; everything else
    // gets a notice.
    void download_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://example.test/setup.exe") << true;
        QTest::newRow("http upper case") << QStringLiteral("HTTP://example.test/setup.exe") << true;
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("windows path") << QStringLiteral("C:\\Windows\\System32\\cmd.exe") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("other scheme") << QStringLiteral("ms-settings:privacy") << false;
        QTest::newRow("no host") << QStringLiteral("https:///setup.exe") << false;
        QTest::newRow("relative") << QStringLiteral("/downloads/setup.exe") << false;
    }
    void download()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        // Latest version 9 opens the dialog for every row, so only the address changes the
        // outcome.
        m_documents->documents.insert(kWindows, {{QStringLiteral("latest_version"), QStringLiteral("9")},
                                                 {QStringLiteral("download_url"), address}});
        DashboardPageState state;
        state.start();
        settle();
        QVERIFY(state.updateDialogOpen());
        state.downloadUpdate();
        QCOMPARE(m_browser->opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(m_browser->opened.first(), QUrl(address));
        else
            QCOMPARE(state.noticeText(), QStringLiteral("⚠️ The download address is not a web address."));
        // The dialog stays open whether or not the address opened.
        QVERIFY(state.updateDialogOpen());
    }

    void downloadRefusedByBrowserIsReported()
    {
        // refuse makes the fake browser report that it could not open the address.
        m_browser->refuse = true;
        m_documents->documents.insert(kWindows, {{QStringLiteral("latest_version"), QStringLiteral("9")},
                                                 {QStringLiteral("download_url"), QStringLiteral("https://example.test/x")}});
        DashboardPageState state;
        state.start();
        settle();
        state.downloadUpdate();
        QCOMPARE(state.noticeText(), QStringLiteral("⚠️ The browser could not open the download address."));
    }

    void accountLabelFollowsSignIn()
    {
        m_documents->documents.insert(QStringLiteral("users/u1"),
                                      {{QStringLiteral("firstName"), QStringLiteral("Ada")},
                                       {QStringLiteral("lastName"), QStringLiteral("Lovelace")},
                                       {QStringLiteral("avatar"), QStringLiteral("https://example.test/ada.jpg")}});
        DashboardPageState state;
        state.start();
        settle();
        QVERIFY(!state.signedIn());
        QCOMPARE(state.accountLabel(), QStringLiteral("Register / Login ☑️"));
        // Signed out: the login text in black and the default avatar asset.
        QCOMPARE(state.accountLabelColor(), QColor(Qt::black));
        QCOMPARE(state.avatarSource(), assetUrl(QStringLiteral("avatar1.png")));

        // With reads held, the user document stays unanswered, showing the state between sign-in
        // and the name: signed in, "My Account" in red, default avatar.
        m_documents->holdReads = true;
        m_auth->signInAs(QStringLiteral("u1"));
        settle();
        QVERIFY(state.signedIn());
        QCOMPARE(state.accountLabel(), QStringLiteral("My Account"));
        QCOMPARE(state.accountLabelColor().name(), kRedColor);
        QCOMPARE(state.avatarSource(), assetUrl(QStringLiteral("avatar1.png")));

        m_documents->holdReads = false;
        // release answers the held reads.
        m_documents->release();
        settle();
        QCOMPARE(state.accountLabel(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(state.accountLabelColor().name(), kRedColor);
        // The stored avatar address replaces the default asset.
        QCOMPARE(state.avatarSource(), QUrl(QStringLiteral("https://example.test/ada.jpg")));

        // Signing out keeps the name for the next user, but not the previous driver's session line.
        state.setSessionSummary(QStringLiteral("P3 at Spa"));
        m_auth->signOutNow();
        settle();
        QCOMPARE(state.accountLabel(), QStringLiteral("Register / Login ☑️"));
        // userName keeps the last name read while the label returns to the login text.
        QCOMPARE(state.userName(), std::optional<QString>(QStringLiteral("Ada Lovelace")));
        QCOMPARE(state.sessionSummary(), QString());
        QCOMPARE(state.avatarSource(), assetUrl(QStringLiteral("avatar1.png")));
    }

    void alreadySignedInUserIsLoadedAtStart()
    {
        // The user is present before start, so start loads the account with no sign-in event.
        m_auth->user = cloud::CloudUser{QStringLiteral("u2"), QStringLiteral("b@example.test"), {}};
        m_documents->documents.insert(QStringLiteral("users/u2"), {{QStringLiteral("firstName"), QStringLiteral("Bo")}});
        DashboardPageState state;
        state.start();
        settle();
        // A missing last name is empty, and the blank between stays.
        QCOMPARE(state.accountLabel(), QStringLiteral("Bo "));
        // With no avatar field, avatarUrl holds an empty string rather than no value.
        QCOMPARE(state.avatarUrl(), std::optional<QString>(QString()));
    }

    void userWithoutDocument()
    {
        DashboardPageState state;
        state.start();
        m_auth->signInAs(QStringLiteral("ghost"));
        settle();
        // With no user document both names are empty, leaving only the blank between them.
        QCOMPARE(state.accountLabel(), QStringLiteral(" "));
        QCOMPARE(state.avatarSource(), assetUrl(QStringLiteral("avatar1.png")));
    }

    void failedUserReadKeepsFields()
    {
        m_documents->documents.insert(QStringLiteral("users/u1"), {{QStringLiteral("firstName"), QStringLiteral("Ada")},
                                                                   {QStringLiteral("lastName"), QStringLiteral("L")}});
        DashboardPageState state;
        state.start();
        m_auth->signInAs(QStringLiteral("u1"));
        settle();
        QCOMPARE(state.accountLabel(), QStringLiteral("Ada L"));
        ConsoleCapture console;
        m_documents->failWith = QStringLiteral("offline");
        // The reload is started detached with a description; when it fails, the name stays and the
        // error is printed.
        startDetached(state.loadUserInfo(), QStringLiteral("loading the user's info"));
        settle();
        QCOMPARE(state.accountLabel(), QStringLiteral("Ada L"));
        QVERIFY(console.contains(QStringLiteral("offline")));
    }

    // A slow answer for a user who has been replaced must not put that user's name on the button.
    void lateAnswerForPreviousUserIsDropped()
    {
        m_documents->documents.insert(QStringLiteral("users/a"), {{QStringLiteral("firstName"), QStringLiteral("Anna")}});
        m_documents->documents.insert(QStringLiteral("users/b"), {{QStringLiteral("firstName"), QStringLiteral("Ben")}});
        DashboardPageState state;
        state.start();
        // Both sign-ins' reads are held; once released, only the current user b may set the label.
        m_documents->holdReads = true;
        m_auth->signInAs(QStringLiteral("a"));
        m_auth->signInAs(QStringLiteral("b"));
        settle();
        m_documents->holdReads = false;
        m_documents->release();
        settle();
        QCOMPARE(state.accountLabel(), QStringLiteral("Ben "));
    }

    void chipFollowsCrewChiefEnabled()
    {
        DashboardPageState state;
        // One change signal per change of the global flag; the colours are #B71C1C for disabled
        // and #1B5E20 for enabled.
        QSignalSpy spy(&state, &DashboardPageState::crewChiefEnabledChanged);
        QCOMPARE(state.chipText(), QStringLiteral("AI Crew Chief Disabled"));
        QCOMPARE(state.chipColor(), QColor(QStringLiteral("#B71C1C")));
        Globals::instance().setCrewChiefEnabled(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(state.chipText(), QStringLiteral("AI Crew Chief Enabled"));
        QCOMPARE(state.chipColor(), QColor(QStringLiteral("#1B5E20")));
        Globals::instance().setCrewChiefEnabled(false);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(state.chipText(), QStringLiteral("AI Crew Chief Disabled"));
    }

    void restartStartsThisExecutableThenQuits()
    {
        DashboardPageState state;
        // Restart starts this executable with no arguments in the current folder, then quits with
        // 0.
        state.confirmRestart();
        QCOMPARE(m_launcher->starts.size(), 1);
        QCOMPARE(m_launcher->starts.first().program, QCoreApplication::applicationFilePath());
        QCOMPARE(m_launcher->starts.first().arguments, QStringList());
        QCOMPARE(m_launcher->starts.first().workingDirectory, QDir::currentPath());
        QCOMPARE(m_quits, QList<int>({0}));
    }

    void failedRestartKeepsRunning()
    {
        // When the start fails nothing quits, and the same message is printed and shown as a
        // notice.
        m_launcher->failWith = QStringLiteral("permission denied");
        ConsoleCapture console;
        DashboardPageState state;
        state.confirmRestart();
        QCOMPARE(m_launcher->starts.size(), 1);
        QVERIFY(m_quits.isEmpty());
        QVERIFY(console.lines().contains(QStringLiteral("❌ Failed to restart: permission denied")));
        QCOMPARE(state.noticeText(), QStringLiteral("❌ Failed to restart: permission denied"));
    }

    void exitQuitsWithZero()
    {
        DashboardPageState state;
        state.confirmExit();
        QCOMPARE(m_quits, QList<int>({0}));
    }

    // With the real quitter, exit and restart end the event loop with 0 (and so let the pages
    // close) instead of ending the process on the spot.
    void exitAndRestartEndTheEventLoop_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("exit") << false;
        QTest::newRow("restart") << true;
    }
    void exitAndRestartEndTheEventLoop()
    {
        QFETCH(bool, restart);
        // The real quitter is in use; the watchdog exits with 99 after 10 s, so a hang fails
        // instead of blocking.
        DashboardPageState::setAppQuitter({});
        DashboardPageState state;
        QSignalSpy aboutToQuit(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
        // The action must run inside the event loop, since quitting is what ends exec.
        QTimer::singleShot(0, &state, [&] { restart ? state.confirmRestart() : state.confirmExit(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(10000);
        const int code = QCoreApplication::exec();
        QCOMPARE(code, 0);
        QCOMPARE(aboutToQuit.count(), 1);
        QCOMPARE(m_launcher->starts.size(), restart ? 1 : 0);
    }

    void welcomeTexts()
    {
        QCOMPARE(DashboardPageState::welcomeTitle(), QStringLiteral("Welcome to Gridhawk 🚀"));
        const QStringList expected = {
            QStringLiteral("Built by Sim Racers, for Sim Racers 🏁"),
            QStringLiteral("Gridhawk was born out of frustration — too many apps, overlays, and tools slowing down our rigs instead of helping us win. So we built something better: a lightweight, all-in-one platform designed specifically for sim racers who want pro-level tools without the clutter."),
            QStringLiteral("💡 What Gridhawk Does:"),
            QStringLiteral("• 🎙 AI Crew Chief: Corvin delivers real-time race feedback powered by live telemetry."),
            QStringLiteral("• 🧠 Smart Overlays: Clean, next-gen overlays that don’t tank your FPS."),
            QStringLiteral("• 🎨 Paint Shop: Upload, browse, and showcase custom liveries."),
            QStringLiteral("• 💬 Social Features: Comment, like, and connect with other racers."),
            QStringLiteral("• 📊 Future Upgrades: Strategy tools, post-race analysis, and more on the way."),
            QStringLiteral("⚙️ Performance First:"),
            QStringLiteral("We’ve optimized Gridhawk to run at over 150 FPS, even with overlays active — so you can focus on racing, not frame drops."),
            QStringLiteral("Thanks for supporting us — let’s build the future of sim racing together. 🏆"),
        };
        QCOMPARE(DashboardPageState::welcomeTexts(), expected);
        // Typographic apostrophes, not ASCII ones, in the three lines that have them.
        QCOMPARE(DashboardPageState::welcomeTexts().join(QString()).count(QChar(0x2019)), 3);
    }

    void mottoTapPrints()
    {
        ConsoleCapture console;
        DashboardPageState state;
        // The motto tap only prints one line.
        state.mottoTapped();
        QCOMPARE(console.lines(), QStringList({QStringLiteral("✨ Motto tapped.")}));
    }

    void configuredTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // shownWhenSet is the property's text with the key set, shownWhenMissing its text with the
        // key absent.
        QTest::addColumn<QString>("shownWhenSet");
        QTest::addColumn<QString>("shownWhenMissing");
        QTest::newRow("partners") << "dashboard.partnerLine" << "Proudly partnered with A and B" << "Proudly partnered with A and B"
                                  << "";
        QTest::newRow("discord") << "dashboard.discordHandle" << "gridhawk_crew" << "Add us on Discord: gridhawk_crew"
                                 << "Add us on Discord";
        QTest::newRow("testimonial") << "dashboard.testimonial" << "Best overlays." << "Best overlays."
                                     << "";
        QTest::newRow("footer") << "dashboard.footer" << "© Us" << "© Us" << "";
    }
    void configuredTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, shownWhenSet);
        QFETCH(QString, shownWhenMissing);
        DashboardPageState state;
        // Two keys have their own property names; the rest use the text after the first dot, so
        // "dashboard.footer" maps to footer.
        const QString property = key == QLatin1String("dashboard.partnerLine") ? QStringLiteral("partnerLine")
                               : key == QLatin1String("dashboard.discordHandle") ? QStringLiteral("discordTooltip")
                               : key.section(QLatin1Char('.'), 1);
        QCOMPARE(state.property(property.toUtf8().constData()).toString(), shownWhenMissing);
        m_config.set(key, value);
        // The new value shows right after m_config.set, with no events processed in between.
        QCOMPARE(state.property(property.toUtf8().constData()).toString(), shownWhenSet);
    }

    // Controls open their page through the navigator; a page the app does not hold yet is not
    // opened and the control says so.
    void navigation()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // A small QML item with pushPage, replacePage and popPage that records each push in pushed
        // and counts depth; attached to the Navigator, it receives the state's page opens.
        component.setData(
            "import QtQuick\n"
            "Item { property int depth: 1; property var pushed: []\n"
            "  function pushPage(page, properties) { pushed.push({page: String(page), properties: properties}); depth++ }\n"
            "  function replacePage(page, properties) {}\n"
            "  function popPage() { depth-- } }",
            QUrl());
        std::unique_ptr<QObject> stack(component.create());
        QVERIFY2(stack, qPrintable(component.errorString()));
        Navigator::instance().attach(qobject_cast<QQuickItem*>(stack.get()));
        // Reads the recorded pushes afresh on each call.
        auto pushed = [&] { return stack->property("pushed").toList(); };

        DashboardPageState state;
        state.start();
        settle();
        // The app's own marketplace and paint shop pages open.
        QVERIFY(state.isAvailable(QStringLiteral("simShop")));
        QVERIFY(state.isAvailable(QStringLiteral("paintShopCard")));
        QVERIFY(state.isAvailable(QStringLiteral("liveryPalette")));
        state.open(QStringLiteral("simShop"));
        QCOMPARE(pushed().size(), 1);
        QCOMPARE(pushed().at(0).toMap().value(QStringLiteral("page")).toString(), QStringLiteral("qrc:/qml/account/SimMarketplacePage.qml"));
        state.open(QStringLiteral("liveryPalette"));
        QCOMPARE(pushed().size(), 2);
        QCOMPARE(pushed().at(1).toMap().value(QStringLiteral("page")).toString(), QStringLiteral("qrc:/qml/account/PaintShopPage.qml"));
        // Recorded pushes are cleared before the next part.
        stack->setProperty("pushed", QVariantList());

        // A page that is not part of the app: the control says so instead of opening.
        DashboardPageState::setPageAvailability([](const QString& page) { return page != QLatin1String(kSimMarketplacePage); });
        state.open(QStringLiteral("simShop"));
        QVERIFY(pushed().isEmpty());
        QCOMPARE(state.noticeText(), QStringLiteral("Sim Shop is not available (the sim marketplace is missing from this installation)."));
        QVERIFY(!state.isAvailable(QStringLiteral("simShop")));
        QCOMPARE(state.availabilityText(QStringLiteral("simShop")), state.noticeText());

        // With the pages present: the account page opens, and closing it reloads the user.
        DashboardPageState::setPageAvailability([](const QString&) { return true; });
        m_config.set(QStringLiteral("dashboard.websiteUrl"), QStringLiteral("https://gridhawk.example.test"));
        QVERIFY(state.isAvailable(QStringLiteral("account")));
        // An available control gives its description instead of a reason.
        QCOMPARE(state.availabilityText(QStringLiteral("account")), QStringLiteral("View or edit your account and profile"));
        state.open(QStringLiteral("account"));
        QCOMPARE(pushed().size(), 1);
        QCOMPARE(pushed().at(0).toMap().value(QStringLiteral("page")).toString(), QStringLiteral("qrc:/qml/account/AccountPage.qml"));
        // The user changes without a sign-in event; coming back from the account page is what
        // reloads the user.
        m_auth->user = cloud::CloudUser{QStringLiteral("u9"), QString(), {}};
        m_documents->documents.insert(QStringLiteral("users/u9"), {{QStringLiteral("firstName"), QStringLiteral("Cy")}});
        const qsizetype readsBefore = m_documents->reads.size();
        state.pageReactivated();
        settle();
        QCOMPARE(m_documents->reads.size(), readsBefore + 1);
        QCOMPARE(state.accountLabel(), QStringLiteral("Cy "));
        state.pageReactivated();  // only once per opened page
        settle();
        QCOMPARE(m_documents->reads.size(), readsBefore + 1);

        // The website opens in the in-app web view with the configured address and the title as
        // properties.
        state.open(QStringLiteral("website"));
        QCOMPARE(pushed().size(), 2);
        const QVariantMap web = pushed().at(1).toMap();
        QCOMPARE(web.value(QStringLiteral("page")).toString(), QStringLiteral("qrc:/qml/shell/InAppWebViewPage.qml"));
        QCOMPARE(web.value(QStringLiteral("properties")).toMap().value(QStringLiteral("tradingPaintsLink")).toString(),
                 QStringLiteral("https://gridhawk.example.test"));
        QCOMPARE(web.value(QStringLiteral("properties")).toMap().value(QStringLiteral("title")).toString(),
                 QStringLiteral("Gridhawk Website"));

        state.open(QStringLiteral("telemetryCard"));
        QCOMPARE(pushed().size(), 3);
        QCOMPARE(pushed().at(2).toMap().value(QStringLiteral("page")).toString(), QStringLiteral("qrc:/qml/telemetry/TelemetryPage.qml"));

        state.open(QStringLiteral("instagram"));  // no address configured
        QCOMPARE(pushed().size(), 3);
        QCOMPARE(state.noticeText(), QStringLiteral("Gridhawk Instagram: this link is not set up."));
        // Detached so the Navigator does not keep pointing at the stack, which is destroyed when
        // the test ends.
        Navigator::instance().attach(nullptr);
    }
};

QTEST_MAIN(TestDashboardPageState)
#include "tst_dashboard_page_state.moc"
