// The account page over the hosted back end: a real server on loopback and two machines, each
// with its own client of the server (its own sign-in) and device id. Sign-up, sign-in and the
// one-active-device rule across machines.

#include "app/account/account_page_state.h"
#include "app/shell/global_snackbar.h"
#include "app/account/promo_editor_state.h"
#include "app/telemetry/telemetry_page_state.h"
#include "app/globals.h"
#include "app/shell/dashboard/world_chat_card_state.h"
#include "app/shell/dashboard_page_state.h"
#include "platform/cloud/parse/parse_cloud_backend.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/account/account_test_fixture.h"
#include "tests/support/await_task.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/parse_server_fixture.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// One installation: the program's client of the server with its own credential store, its
// device id and settings, and the page.
struct Machine {
    Machine(ParseServerFixture& server, const QString& deviceId) : device(deviceId)
    {
        cloud::parse::ParseCloudOptions options = server.clientOptions();
        options.credentials = &sessionStore;
        backend = std::make_unique<cloud::parse::ParseCloudBackend>(options);
        awaitTask(backend->core()->initialize({}));
    }
    // The page of this machine, with the services and surroundings of this machine in place.
    AccountPageState& openPage()
    {
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kCloudCore), backend->core());
        registry.registerService(QString::fromLatin1(service::kCloudAuth), backend->auth());
        registry.registerService(QString::fromLatin1(service::kCloudDocuments), backend->documents());
        registry.registerService(QString::fromLatin1(service::kCloudStorage), backend->storage());
        setSettingsStore(&settings);
        setCredentialStore(&credentials);
        setDeviceIdSource(&device);
        page = std::make_unique<AccountPageState>();
        notices = std::make_unique<QSignalSpy>(page.get(), &AccountPageState::notify);
        awaitTask(page->loadSavedLogin());
        return *page;
    }
    QStringList noticeTexts() const { return spiedTexts(*notices); }

    FakeCredentialStore sessionStore;
    MemorySettingsStore settings;
    FakeCredentialStore credentials;
    FakeDeviceIdSource device;
    std::unique_ptr<cloud::parse::ParseCloudBackend> backend;
    std::unique_ptr<AccountPageState> page;
    std::unique_ptr<QSignalSpy> notices;
};

}  // namespace

class TestAccountParseCloud : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAppConfig(&config);
        setAssetsDir(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets"));
        server = std::make_unique<ParseServerFixture>(QStringLiteral(GRIDHAWK_SOURCE_DIR));
        server->start();
    }
    void cleanupTestCase()
    {
        for (const char* name : {service::kCloudCore, service::kCloudAuth, service::kCloudDocuments, service::kCloudStorage})
            PlatformRegistry::instance().registerService(QString::fromLatin1(name), nullptr);
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
        setAppConfig(nullptr);
        server.reset();
    }

    void signUpThenOneActiveDeviceAcrossMachines()
    {
        Machine first(*server, QStringLiteral("machine-a"));
        AccountPageState& pageA = first.openPage();
        fillSignUp(pageA, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        pageA.setTermsAccepted(true);
        awaitTask(pageA.submitFormTask());
        QCOMPARE(first.noticeTexts(), QStringList{QStringLiteral("🎉 Account created!")});
        const QString uid = first.backend->auth()->currentUser()->uid;
        const auto doc = awaitTask(first.backend->documents()->get(QStringLiteral("users/") + uid));
        QCOMPARE(doc.data.value("firstName").toString(), QStringLiteral("Ada"));
        QCOMPARE(doc.data.value("accountNumber").toString().size(), 6);
        QVERIFY(doc.data.value("createdAt").toDateTime().isValid());
        // The avatar went to the server's storage and its address into the document.
        QVERIFY2(doc.data.value("avatar").toString().startsWith(server->serverUrl().toString(QUrl::RemovePath)),
                 qPrintable(doc.data.value("avatar").toString()));

        awaitTask(pageA.logoutTask());
        first.openPage();
        fillSignIn(*first.page, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        awaitTask(first.page->submitFormTask());
        QCOMPARE(first.noticeTexts(), QStringList{QStringLiteral("✅ Logged in!")});
        QCOMPARE(awaitTask(first.backend->documents()->get(QStringLiteral("users/") + uid)).data.value("activeDeviceId").toString(),
                 QStringLiteral("machine-a"));

        // The same account on a second machine while the first is signed in: refused there.
        Machine second(*server, QStringLiteral("machine-b"));
        AccountPageState& pageB = second.openPage();
        fillSignIn(pageB, QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
        awaitTask(pageB.submitFormTask());
        QCOMPARE(second.noticeTexts(), QStringList{QStringLiteral("⚠️ This account is already logged in on another device.")});
        QVERIFY(!second.backend->auth()->currentUser());
        QVERIFY(!pageB.signedIn());
        // The first machine is still the active one.
        QVERIFY(first.backend->auth()->currentUser());
        QCOMPARE(awaitTask(first.backend->documents()->get(QStringLiteral("users/") + uid)).data.value("activeDeviceId").toString(),
                 QStringLiteral("machine-a"));
    }

    // The promo card's pictures on the server: an animated GIF is served as one, with its frames,
    // under the ".jpg" name the profile uses; a still picture as a JPEG.
    void promoPicturesAreServedAsTheyAre()
    {
        Machine machine(*server, QStringLiteral("machine-p"));
        AccountPageState& page = machine.openPage();
        fillSignUp(page, QStringLiteral("promo@example.com"), QStringLiteral("secret1"));
        page.setTermsAccepted(true);
        awaitTask(page.submitFormTask());
        const QString uid = machine.backend->auth()->currentUser()->uid;

        QTemporaryDir dir;
        const QString animated = dir.filePath(QStringLiteral("wave.gif"));
        QProcess convert;
        convert.start(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("90x60"), QStringLiteral("xc:red"),
                                                  QStringLiteral("xc:blue"), QStringLiteral("xc:lime"), QStringLiteral("-set"),
                                                  QStringLiteral("delay"), QStringLiteral("20"), animated});
        QVERIFY(convert.waitForFinished(60'000) && convert.exitCode() == 0);
        const QString still = writePicture(dir.filePath(QStringLiteral("still.png")), QSize(90, 60));

        TelemetryPageState telemetry(isolatedTelemetryConfig());
        PromoEditorState editor;
        editor.setPageState(&telemetry);
        QNetworkAccessManager network;
        const auto fetch = [&](const QString& field) {
            const QUrl url(awaitTask(machine.backend->documents()->get(QStringLiteral("users/") + uid)).data.value(field).toString());
            QNetworkReply* reply = network.get(QNetworkRequest(url));
            QSignalSpy finished(reply, &QNetworkReply::finished);
            [&] { QVERIFY(finished.wait(20000)); }();
            reply->deleteLater();
            return std::make_pair(reply->header(QNetworkRequest::ContentTypeHeader).toString(), reply->readAll());
        };

        awaitTask(editor.uploadImageToFirestore(QStringLiteral("banner"), animated));
        QFile picked(animated);
        QVERIFY(picked.open(QIODevice::ReadOnly));
        const auto [gifType, gifBytes] = fetch(QStringLiteral("promoBanner"));
        QCOMPARE(gifType, QStringLiteral("image/gif"));
        QCOMPARE(gifBytes, picked.readAll());
        QVERIFY(awaitTask(machine.backend->documents()->get(QStringLiteral("users/") + uid))
                    .data.value(QStringLiteral("promoBanner")).toString().contains(QStringLiteral(".jpg")));

        awaitTask(editor.uploadImageToFirestore(QStringLiteral("avatar"), still));
        const auto [jpegType, jpegBytes] = fetch(QStringLiteral("promoAvatar"));
        QCOMPARE(jpegType, QStringLiteral("image/jpeg"));
        QVERIFY(isJpegOf(jpegBytes, QSize(90, 60)));
        awaitTask(page.logoutTask());
    }

    // After a password change the login remembered for the account is the new one: the next
    // remembered sign-in works. With Remember Me off nothing is kept.
    void passwordChangeReachesTheRememberedLogin_data() { rememberMeRows(); }
    void passwordChangeReachesTheRememberedLogin()
    {
        QFETCH(bool, remember);
        const QString email = remember ? QStringLiteral("keeps@example.com") : QStringLiteral("forgets@example.com");
        Machine machine(*server, QStringLiteral("machine-a"));
        AccountPageState& signUpPage = machine.openPage();
        fillSignUp(signUpPage, email, QStringLiteral("secret1"));
        signUpPage.setTermsAccepted(true);
        signUpPage.setRememberMe(remember);
        awaitTask(signUpPage.submitFormTask());
        QVERIFY(signUpPage.signedIn());
        answerDialogs(signUpPage, QVariant(QStringLiteral("changed-pass-2")));
        awaitTask(signUpPage.changePasswordTask());
        QCOMPARE(machine.noticeTexts().last(), QStringLiteral("✅ Password updated"));
        awaitTask(signUpPage.logoutTask());

        AccountPageState& page = machine.openPage();
        if (!remember) {
            QVERIFY(!machine.credentials.entries.contains(AccountPageState::credentialKey()));
            QCOMPARE(page.passwordField()->text(), QString());
            return;
        }
        QCOMPARE(page.passwordField()->text(), QStringLiteral("changed-pass-2"));
        page.setIsSignUpMode(false);
        awaitTask(page.submitFormTask());
        QCOMPARE(machine.noticeTexts(), QStringList{QStringLiteral("✅ Logged in!")});
        QVERIFY(machine.backend->auth()->currentUser());
    }

    // The account page opened again right after a sign-up knows no password; the sign-up is
    // recent, so the server lets the account go.
    void deletionRightAfterSignUpOnAPageOpenedAgain()
    {
        Machine machine(*server, QStringLiteral("machine-a"));
        AccountPageState& signUpPage = machine.openPage();
        fillSignUp(signUpPage, QStringLiteral("brief@example.com"), QStringLiteral("secret1"));
        signUpPage.setTermsAccepted(true);
        awaitTask(signUpPage.submitFormTask());
        const QString uid = machine.backend->auth()->currentUser()->uid;

        AccountPageState& page = machine.openPage();
        answerDialogs(page, std::nullopt, {}, true);
        QSignalSpy replaced(&page, &AccountPageState::pageReplaceRequested);
        forgetShownSnackMessagesForTests();
        awaitTask(page.deleteAccountTask());
        // Told on the app's bar: the page goes away at once.
        QVERIFY(shownSnackMessages().contains(QStringLiteral("🗑️ Account deleted successfully.")));
        QCOMPARE(machine.noticeTexts(), QStringList());
        QCOMPARE(replaced.count(), 1);
        QVERIFY(!machine.backend->auth()->currentUser());
        QVERIFY(!awaitTask(machine.backend->documents()->get(QStringLiteral("users/") + uid)).exists);
        QVERIFY_THROWS_EXCEPTION(cloud::CloudError,
                                 awaitTask(machine.backend->auth()->signIn(QStringLiteral("brief@example.com"), QStringLiteral("secret1"))));
    }

    // A session the server has ended behind the program's back (its row removed, as a sign-out
    // elsewhere or an expiry does) ends the sign-in at the next request of any kind, not only at
    // a new live query: the chat message fails with its own text, and the program is signed out
    // as by the sign-out, the account button included.
    void aSessionEndedOnTheServerSignsOutAtTheNextRequest()
    {
        Machine machine(*server, QStringLiteral("machine-a"));
        AccountPageState& page = machine.openPage();
        fillSignUp(page, QStringLiteral("ended@example.com"), QStringLiteral("secret1"));
        page.setTermsAccepted(true);
        awaitTask(page.submitFormTask());
        const QString uid = machine.backend->auth()->currentUser()->uid;
        DashboardPageState dashboard;
        dashboard.start();
        QTRY_COMPARE(dashboard.accountLabel(), QStringLiteral("Ada Racer"));
        QVERIFY(machine.sessionStore.entries.contains(machine.backend->options().credentialKey));
        QList<std::optional<cloud::CloudUser>> states;
        connect(machine.backend->auth(), &cloud::CloudAuth::authStateChanged, this,
                [&](const std::optional<cloud::CloudUser>& user) { states.append(user); });

        const QString where = QString::fromLatin1(QUrl::toPercentEncoding(
            QStringLiteral("{\"user\":{\"__type\":\"Pointer\",\"className\":\"_User\",\"objectId\":\"%1\"}}").arg(uid)));
        const QJsonArray sessions = server->requestAsAdmin("GET", QStringLiteral("/sessions?where=") + where).value(QStringLiteral("results")).toArray();
        QCOMPARE(sessions.size(), 1);
        server->requestAsAdmin("DELETE", QStringLiteral("/sessions/") + sessions.first().toObject().value(QStringLiteral("objectId")).toString());

        // The card's own live list is left out: its subscription would end the sign-in too.
        WorldChatCardState chat;
        QVERIFY(!awaitTask(chat.sendMessage(QStringLiteral("still there?"))));
        QCOMPARE(chat.noticeText(), QStringLiteral("❌ Message not sent: unauthenticated: the sign-in has ended; sign in again"));
        QTRY_COMPARE(states.size(), 1);
        QVERIFY(!states.first());
        QVERIFY(!machine.backend->auth()->currentUser());
        QVERIFY(!page.signedIn());
        QCOMPARE(dashboard.accountLabel(), QStringLiteral("Register / Login ☑️"));
        QVERIFY(!machine.sessionStore.entries.contains(machine.backend->options().credentialKey));
        QVERIFY(machine.backend->sessionToken().isEmpty());
    }

private:
    AppConfig config;
    std::unique_ptr<ParseServerFixture> server;
};

QTEST_MAIN(TestAccountParseCloud)
#include "tst_account_parse_cloud.moc"
