// The account page over the real embedded cloud back end (SQLite in a temporary folder): sign-up
// with its account number, the one-device rule, logout, re-authentication before deletion and the
// password change, with the back end's own access rules and recent-login window (driven by a
// manual clock).

#include "app/account/account_numbers.h"
#include "app/account/account_page_state.h"
#include "app/shell/global_snackbar.h"
#include "app/globals.h"
#include "platform/core/app_config.h"
#include "tests/account/account_test_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/console_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/reset_page_client.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

constexpr qint64 kSixMinutesMs = 6 * 60 * 1000;

// The page's surroundings other than the cloud.
struct Surroundings {
    MemorySettingsStore settings;
    FakeCredentialStore credentials;
    FakeDeviceIdSource device{QStringLiteral("machine-a")};
    AppConfig config;
    Surroundings()
    {
        setSettingsStore(&settings);
        setCredentialStore(&credentials);
        setDeviceIdSource(&device);
        setAppConfig(&config);
        setAssetsDir(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets"));
    }
    ~Surroundings()
    {
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
        setAppConfig(nullptr);
        setAccountNumberDraw(nullptr);
    }
};

}  // namespace

class TestAccountLocalCloud : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<CloudFixture> cloud;
    std::unique_ptr<Surroundings> around;
    std::unique_ptr<AccountPageState> state;
    std::unique_ptr<QSignalSpy> notices;

    QStringList noticeTexts() const { return spiedTexts(*notices); }
    void newPage()
    {
        notices.reset();
        state = std::make_unique<AccountPageState>();
        notices = std::make_unique<QSignalSpy>(state.get(), &AccountPageState::notify);
        awaitTask(state->loadSavedLogin());
    }
    // A user made outside the page with a complete document, signed out afterwards.
    QString addUser(const QString& email, const QString& deviceId)
    {
        const QString uid = cloud->signUp(email).uid;
        QVariantMap doc{{"firstName", "Ada"}, {"lastName", "Racer"}, {"email", email}, {"phone", "555"},
                        {"avatar", ""}, {"accountNumber", "424242"}, {"agreedToTerms", true}};
        if (!deviceId.isEmpty())
            doc.insert("activeDeviceId", deviceId);
        cloud->seed(QStringLiteral("users/") + uid, doc);
        cloud->signOut();
        return uid;
    }
    // The account number `generateUniqueAccountNumber` reserves for the signed-in user.
    QString drawNumberAs(const QString& email, int maxDraws = 100)
    {
        const QString uid = cloud->signUp(email).uid;
        return awaitTask(generateUniqueAccountNumber(cloud->documents(), uid, maxDraws));
    }
    // Whether the back end's database holds a document at `path`, whoever may read it.
    bool storedInTheBackEnd(const QString& path)
    {
        QSqlQuery query(cloud->backend().database());
        query.prepare(QStringLiteral("SELECT 1 FROM documents WHERE path = ?"));
        query.addBindValue(path);
        return query.exec() && query.next();
    }
    cloud::DocumentSnapshot readAs(const QString& email, const QString& path)
    {
        cloud->signInAs(email);
        return awaitTask(cloud->documents().get(path));
    }
    void signInOnPage(const QString& email, const QString& password = CloudFixture::kPassword)
    {
        fillSignIn(*state, email, password);
        awaitTask(state->submitFormTask());
    }

private Q_SLOTS:
    void init()
    {
        forgetShownSnackMessagesForTests();
        clock = std::make_unique<ManualClock>(QDateTime::currentDateTime());
        cloud = std::make_unique<CloudFixture>(clock.get());
        around = std::make_unique<Surroundings>();
        newPage();
    }
    void cleanup()
    {
        notices.reset();
        state.reset();
        around.reset();
        cloud.reset();
        clock.reset();
    }

    // Sign-up, sign-out and sign-in with Remember Me on the real back end.
    void signUpSignOutSignInAgain()
    {
        fillSignUp(*state, QStringLiteral("new@example.com"), QStringLiteral("secret1"));
        state->setTermsAccepted(true);
        awaitTask(state->submitFormTask());
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("🎉 Account created!")});
        const QString uid = cloud->auth().currentUser()->uid;
        const auto doc = awaitTask(cloud->documents().get(QStringLiteral("users/") + uid));
        QCOMPARE(doc.data.value("firstName").toString(), QStringLiteral("Ada"));
        QCOMPARE(doc.data.value("activeDeviceId").toString(), QStringLiteral("machine-a"));
        QVERIFY(doc.data.value("createdAt").toDateTime().isValid());
        QVERIFY(doc.data.value("avatar").toString().startsWith(QStringLiteral("file://")));
        const QString number = doc.data.value("accountNumber").toString();
        QCOMPARE(number.size(), 6);
        const auto reservation = awaitTask(cloud->documents().get(QStringLiteral("account_numbers/") + number));
        QCOMPARE(reservation.data.value("claimants").toList().value(0).toString(), uid);

        awaitTask(state->logoutTask());
        QVERIFY(!state->signedIn());
        newPage();
        fillSignIn(*state, QStringLiteral("new@example.com"), QStringLiteral("secret1"));
        state->setRememberMe(true);
        awaitTask(state->submitFormTask());
        QVERIFY(state->signedIn());
        newPage();
        QCOMPARE(state->emailField()->text(), QStringLiteral("new@example.com"));
        QCOMPARE(state->passwordField()->text(), QStringLiteral("secret1"));
    }

    // Someone else's claim on a number cannot be pushed aside, removed or read.
    void claimsOfOthersStay()
    {
        const QString first = cloud->signUp(QStringLiteral("first@example.com")).uid;
        QVariantMap claim{{"claimants", cloud::FieldValue::arrayUnion({first})}};
        awaitTask(cloud->documents().set(QStringLiteral("account_numbers/555555"), claim, true));
        cloud->signUp(QStringLiteral("second@example.com"));
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError,
                                 awaitTask(cloud->documents().set(QStringLiteral("account_numbers/555555"), claim, true)));
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError, awaitTask(cloud->documents().remove(QStringLiteral("account_numbers/555555"))));
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError,
                                 awaitTask(cloud->documents().set(QStringLiteral("account_numbers/555555"), {{"claimants", QVariantList{}}})));
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError, awaitTask(cloud->documents().get(QStringLiteral("account_numbers/555555"))));
        cloud->signInAs(QStringLiteral("first@example.com"));
        QCOMPARE(awaitTask(cloud->documents().get(QStringLiteral("account_numbers/555555"))).data.value("claimants").toList(),
                 QVariantList{first});
    }

    void accountNumbersAreSixDigitsAndUnique()
    {
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString number = drawNumberAs(QStringLiteral("user%1@example.com").arg(i));
            QVERIFY(QRegularExpression(QStringLiteral("^[1-9][0-9]{5}$")).match(number).hasMatch());
            QVERIFY(!seen.contains(number));
            seen.insert(number);
        }
    }

    void takenNumberIsDrawnAgain()
    {
        cloud->seed(QStringLiteral("account_numbers/123456"), {{"claimants", QVariantList{QStringLiteral("other-uid")}}});
        QList<int> draws{23456, 23456, 554321};
        setAccountNumberDraw([&draws] { return draws.takeFirst(); });
        QCOMPARE(drawNumberAs(QStringLiteral("me@example.com")), QStringLiteral("654321"));
        QVERIFY(draws.isEmpty());
        const QString me = cloud->auth().currentUser()->uid;
        QCOMPARE(awaitTask(cloud->documents().get(QStringLiteral("account_numbers/654321"))).data.value("claimants").toList(),
                 QVariantList{me});
        cloud->signOut();
        cloud->signUp(QStringLiteral("other@example.com"));  // not the holder: the number stays unreadable
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError, awaitTask(cloud->documents().get(QStringLiteral("account_numbers/654321"))));
    }

    void twoSignUpsDrawingTheSameNumberGetDifferentOnes()
    {
        QList<int> draws{500000, 500000, 500001};
        setAccountNumberDraw([&draws] { return draws.takeFirst(); });
        QCOMPARE(drawNumberAs(QStringLiteral("a@example.com")), QStringLiteral("600000"));
        QCOMPARE(drawNumberAs(QStringLiteral("b@example.com")), QStringLiteral("600001"));
    }

    void endlessCollisionsFailInsteadOfLooping()
    {
        cloud->seed(QStringLiteral("account_numbers/100000"), {{"claimants", QVariantList{QStringLiteral("other-uid")}}});
        setAccountNumberDraw([] { return 0; });
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError, drawNumberAs(QStringLiteral("me@example.com"), 5));
    }

    // A failure other than a refusal ends the search at once instead of drawing again.
    void backEndFailureIsNotTakenForATakenNumber()
    {
        int drawn = 0;
        setAccountNumberDraw([&drawn] { return ++drawn; });
        const QString uid = cloud->signUp(QStringLiteral("me@example.com")).uid;
        cloud->backend().database().close();
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError, awaitTask(generateUniqueAccountNumber(cloud->documents(), uid)));
        QCOMPARE(drawn, 1);
    }

    void oneActiveDevice()
    {
        const QString uid = addUser(QStringLiteral("ada@example.com"), QStringLiteral("machine-b"));
        signInOnPage(QStringLiteral("ada@example.com"));
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("⚠️ This account is already logged in on another device.")});
        QVERIFY(!state->signedIn());

        around->device.id = QStringLiteral("machine-b");
        signInOnPage(QStringLiteral("ada@example.com"));
        QVERIFY(state->signedIn());
        const auto doc = awaitTask(cloud->documents().get(QStringLiteral("users/") + uid));
        QCOMPARE(doc.data.value("activeDeviceId").toString(), QStringLiteral("machine-b"));
        QVERIFY(doc.data.value("lastSeen").toDateTime().isValid());
    }

    void logoutClearsOnlyThisMachine()
    {
        const QString uid = addUser(QStringLiteral("ada@example.com"), QString());
        signInOnPage(QStringLiteral("ada@example.com"));
        QVERIFY(state->signedIn());
        awaitTask(state->logoutTask());
        QVERIFY(!state->signedIn());
        QVERIFY(!readAs(QStringLiteral("ada@example.com"), QStringLiteral("users/") + uid).data.contains("activeDeviceId"));
    }

    // Signed in by an earlier run, the page knows no password: the back end refuses the deletion
    // and nothing goes. After a sign-in on the page its password serves the re-authentication,
    // even when that sign-in is too old by then, and everything goes: sessions, document, avatar
    // and account.
    void deletionNeedsARecentSignInThenSucceeds()
    {
        const QString uid = addUser(QStringLiteral("ada@example.com"), QString());
        cloud->signInAs(QStringLiteral("ada@example.com"));  // signed in by an earlier run
        const QString sessionPath = QStringLiteral("users/") + uid + QStringLiteral("/sessions/s1");
        const QString avatarPath = QStringLiteral("avatars/") + uid + QStringLiteral(".jpg");
        awaitTask(cloud->documents().set(sessionPath, {{"track", "Spa"}}));
        awaitTask(cloud->storage().putBytes(avatarPath, QByteArray("\xff\xd8\xff\xe0 pic", 8)));
        clock->advance(kSixMinutesMs);
        answerDialogs(*state, std::nullopt, {}, true);
        QSignalSpy replaced(state.get(), &AccountPageState::pageReplaceRequested);
        ConsoleCapture console;
        awaitTask(state->deleteAccountTask());
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("⚠️ Please re-login before deleting your account.")});
        QVERIFY(console.contains(QStringLiteral("❌ Error deleting account: ")));
        QVERIFY(awaitTask(cloud->documents().get(QStringLiteral("users/") + uid)).exists);
        QVERIFY(awaitTask(cloud->documents().get(sessionPath)).exists);
        QVERIFY(!awaitTask(cloud->storage().downloadUrl(avatarPath)).isEmpty());
        QVERIFY(state->signedIn());
        QVERIFY(!state->isLoading());
        QCOMPARE(replaced.count(), 0);

        awaitTask(state->logoutTask());
        signInOnPage(QStringLiteral("ada@example.com"));
        QVERIFY(state->signedIn());
        clock->advance(kSixMinutesMs);  // the sign-in is too old again by the time of the deletion
        notices->clear();
        awaitTask(state->deleteAccountTask());
        // Told on the app's bar: the page goes away at once.
        QVERIFY(shownSnackMessages().contains(QStringLiteral("🗑️ Account deleted successfully.")));
        QCOMPARE(noticeTexts(), QStringList());
        QVERIFY(!state->signedIn());
        QCOMPARE(replaced.count(), 1);
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError, cloud->signInAs(QStringLiteral("ada@example.com")));
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError, awaitTask(cloud->storage().downloadUrl(avatarPath)));
        // Another user sees whether the document exists (the rules show them its public part);
        // the sessions are gone too, which only the back end itself can see.
        cloud->signUp(QStringLiteral("probe@example.com"));
        QVERIFY(!awaitTask(cloud->documents().get(QStringLiteral("users/") + uid)).exists);
        QVERIFY(!storedInTheBackEnd(sessionPath));
    }

    // "Forgot Password?" on the default back end: the mail's link opens the reset page, the new
    // password signs in on the page and the old one no longer does; the link works once.
    void forgottenPasswordIsResetThroughTheMailsLink()
    {
        addUser(QStringLiteral("ada@example.com"), QString());
        state->setIsSignUpMode(false);
        answerDialogs(*state, std::nullopt, QStringLiteral(" ada@example.com "));
        ConsoleCapture console;
        awaitTask(state->resetPasswordTask());
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("📧 Reset email sent. Check your inbox and spam.")});
        const QString outbox = cloud->backend().outboxDir();
        QVERIFY(console.contains(QStringLiteral("📧 Password-reset mail written to ") + outbox + QLatin1Char('/')));
        const QUrl link = ResetPageClient::linkInNewestMail(outbox);
        QVERIFY(link.isValid());
        QVERIFY(!console.contains(ResetPageClient::codeOf(link)));  // the code stays out of the log

        ResetPageClient browser;
        const PageReply form = browser.get(link);
        QCOMPARE(form.status, 200);
        QVERIFY(form.body.contains(QLatin1String("ada@example.com")));
        const PageReply done = browser.submit(link, QStringLiteral("brand-new-1"), QStringLiteral("brand-new-1"));
        QCOMPARE(done.status, 200);
        QVERIFY(done.body.contains(QLatin1String("Password changed")));

        notices->clear();
        signInOnPage(QStringLiteral("ada@example.com"));
        QVERIFY(!state->signedIn());
        QCOMPARE(noticeTexts().size(), 1);
        QVERIFY2(noticeTexts().first().startsWith(QStringLiteral("❌ invalid-credential")), qPrintable(noticeTexts().first()));
        signInOnPage(QStringLiteral("ada@example.com"), QStringLiteral("brand-new-1"));
        QVERIFY(state->signedIn());

        const PageReply again = browser.submit(link, QStringLiteral("thief-pass-1"), QStringLiteral("thief-pass-1"));
        QCOMPARE(again.status, 400);
        awaitTask(state->logoutTask());
        signInOnPage(QStringLiteral("ada@example.com"), QStringLiteral("brand-new-1"));
        QVERIFY(state->signedIn());
    }

    // After a password change, the login remembered for the account is the new one, so the next
    // remembered sign-in works; with Remember Me off nothing is kept.
    void passwordChangeReachesTheRememberedLogin_data() { rememberMeRows(); }
    void passwordChangeReachesTheRememberedLogin()
    {
        QFETCH(bool, remember);
        addUser(QStringLiteral("ada@example.com"), QString());
        state->setRememberMe(remember);
        signInOnPage(QStringLiteral("ada@example.com"));
        QVERIFY(state->signedIn());
        answerDialogs(*state, QVariant(QStringLiteral("changed-pass-2")));
        awaitTask(state->changePasswordTask());
        QCOMPARE(noticeTexts().last(), QStringLiteral("✅ Password updated"));
        awaitTask(state->logoutTask());

        newPage();
        if (!remember) {
            QVERIFY(!around->credentials.entries.contains(AccountPageState::credentialKey()));
            QCOMPARE(state->emailField()->text(), QString());
            QCOMPARE(state->passwordField()->text(), QString());
            return;
        }
        QCOMPARE(around->credentials.entries.value(AccountPageState::credentialKey()), QStringLiteral("changed-pass-2"));
        QCOMPARE(state->passwordField()->text(), QStringLiteral("changed-pass-2"));
        state->setIsSignUpMode(false);
        awaitTask(state->submitFormTask());  // the remembered login, as the page filled it in
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("✅ Logged in!")});
        QVERIFY(state->signedIn());
    }

    // A sign-up or sign-in of this run is recent: the account page opened again, which knows no
    // password, deletes the account.
    void deletionRightAfterSigningUpOrInOnAPageOpenedAgain_data()
    {
        QTest::addColumn<bool>("signUp");
        QTest::newRow("after sign-up") << true;
        QTest::newRow("after sign-in") << false;
    }
    void deletionRightAfterSigningUpOrInOnAPageOpenedAgain()
    {
        QFETCH(bool, signUp);
        if (signUp) {
            fillSignUp(*state, QStringLiteral("new@example.com"), QStringLiteral("secret1"));
            state->setTermsAccepted(true);
            awaitTask(state->submitFormTask());
        } else {
            addUser(QStringLiteral("new@example.com"), QString());
            signInOnPage(QStringLiteral("new@example.com"));
        }
        QVERIFY(state->signedIn());
        const QString uid = cloud->auth().currentUser()->uid;
        clock->advance(60 * 1000);
        newPage();
        answerDialogs(*state, std::nullopt, {}, true);
        QSignalSpy replaced(state.get(), &AccountPageState::pageReplaceRequested);
        awaitTask(state->deleteAccountTask());
        // Told on the app's bar: the page goes away at once.
        QVERIFY(shownSnackMessages().contains(QStringLiteral("🗑️ Account deleted successfully.")));
        QCOMPARE(noticeTexts(), QStringList());
        QCOMPARE(replaced.count(), 1);
        QVERIFY(!state->signedIn());
        cloud->signUp(QStringLiteral("probe@example.com"));
        QVERIFY(!awaitTask(cloud->documents().get(QStringLiteral("users/") + uid)).exists);
    }

    void refusedPasswordChangeIsShown()
    {
        addUser(QStringLiteral("ada@example.com"), QString());
        signInOnPage(QStringLiteral("ada@example.com"));
        clock->advance(kSixMinutesMs);
        answerDialogs(*state, QVariant(QStringLiteral("new-password")));
        awaitTask(state->changePasswordTask());
        QCOMPARE(noticeTexts().size(), 2);
        QVERIFY(noticeTexts().last().startsWith(QStringLiteral("❌ ")));
        QVERIFY(noticeTexts().last().contains(QStringLiteral("requires-recent-login")));
    }
};

QTEST_MAIN(TestAccountLocalCloud)
#include "tst_account_local_cloud.moc"
