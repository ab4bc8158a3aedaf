// The world chat card over the hosted back end: a real server on loopback and two machines, each
// with its own client of the server signed in as a different user and its own card. What one
// sends, or deletes, reaches the other's live list.

#include "app/globals.h"
#include "app/shell/dashboard/world_chat_card_state.h"
#include "platform/cloud/parse/parse_cloud_backend.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/fake_file_selection.h"
#include "tests/support/parse_server_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

// One installation: its client of the server (its own sign-in) and its world chat card.
struct Machine {
    // Each machine is a separate client of the same server: its own session store, its own back
    // end and its own new account, all with the same password.
    Machine(ParseServerFixture& server, const QString& email, const QString& firstName, const QString& lastName)
    {
        cloud::parse::ParseCloudOptions options = server.clientOptions();
        // Each client keeps its session in its own store, so the two clients stay signed in as
        // different users inside one process.
        options.credentials = &sessionStore;
        backend = std::make_unique<cloud::parse::ParseCloudBackend>(options);
        // The core must finish initializing before the auth call; awaitTask waits for each task in
        // turn, so the steps run in order.
        awaitTask(backend->core()->initialize({}));
        uid = awaitTask(backend->auth()->createUser(email, QStringLiteral("secret1"))).uid;
        // The names are written straight into the server's user document, and the other machine
        // later shows them joined as the row's username, e.g. "Ada" and "Racer" become "Ada
        // Racer".
        server.seed(QStringLiteral("users/") + uid, {{"firstName", firstName}, {"lastName", lastName}});
    }
    // The program has one registry: whichever machine acts puts its services there first.
    void makeCurrent()
    {
        auto& registry = PlatformRegistry::instance();
        registry.registerService(QString::fromLatin1(service::kCloudCore), backend->core());
        registry.registerService(QString::fromLatin1(service::kCloudAuth), backend->auth());
        registry.registerService(QString::fromLatin1(service::kCloudDocuments), backend->documents());
        registry.registerService(QString::fromLatin1(service::kCloudStorage), backend->storage());
    }
    // The card is built only after this machine's services are registered, so start() works
    // against this machine's client. A second call replaces the earlier card.
    WorldChatCardState& openCard()
    {
        makeCurrent();
        card = std::make_unique<WorldChatCardState>();
        card->start();
        return *card;
    }
    // Needs openCard first, since card is dereferenced. The services are registered again because
    // the other machine may have put its own there since.
    bool send(const QString& text)
    {
        makeCurrent();
        return awaitTask(card->sendMessage(text));
    }
    // The texts come in the model's row order, which these tests expect to be newest first.
    QStringList shownMessages() const
    {
        QStringList texts;
        for (const auto& row : card->model().rows())
            texts.append(row.message);
        return texts;
    }

    FakeCredentialStore sessionStore;
    std::unique_ptr<cloud::parse::ParseCloudBackend> backend;
    std::unique_ptr<WorldChatCardState> card;
    QString uid;
};

}  // namespace

class TestWorldChatParse : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The pointer to the config member is installed before the server starts, and it stays
    // installed until cleanupTestCase.
    void initTestCase()
    {
        setAppConfig(&config);
        server = std::make_unique<ParseServerFixture>(QStringLiteral(GRIDHAWK_SOURCE_DIR));
        server->start();
    }
    void cleanup()
    {
        // Cards and clients of a test are gone: the next test starts on an empty server.
        server->reset();
    }
    // The registry is emptied first, so it holds no cloud services when the config and the server
    // go away.
    void cleanupTestCase()
    {
        PlatformRegistry::instance().clear();
        setAppConfig(nullptr);
        server.reset();
    }

    void twoUsersSeeEachOthersMessagesLive()
    {
        Machine ada(*server, QStringLiteral("ada@example.com"), QStringLiteral("Ada"), QStringLiteral("Racer"));
        Machine bob(*server, QStringLiteral("bob@example.com"), QStringLiteral("Bob"), QStringLiteral("Driver"));
        QVERIFY(ada.uid != bob.uid);
        WorldChatCardState& adaCard = ada.openCard();
        WorldChatCardState& bobCard = bob.openCard();
        // Both cards load on their own, so the test waits up to 20 seconds for both before
        // checking errors and rows. The list starts empty because cleanup resets the server after
        // each test.
        QTRY_VERIFY_WITH_TIMEOUT(!adaCard.loading() && !bobCard.loading(), 20000);
        QCOMPARE(adaCard.listError(), QString());
        QCOMPARE(bobCard.listError(), QString());
        QVERIFY(adaCard.signedIn() && bobCard.signedIn());
        QCOMPARE(adaCard.model().rows().size(), 0);

        QVERIFY(ada.send(QStringLiteral("Hello from Ada")));
        QTRY_COMPARE_WITH_TIMEOUT(bob.shownMessages(), QStringList{QStringLiteral("Hello from Ada")}, 20000);
        // The row is copied, so later changes to the model leave it as it was.
        const WorldChatMessageModel::Row atBob = bobCard.model().rows().at(0);
        QCOMPARE(atBob.username, QStringLiteral("Ada Racer"));
        QCOMPARE(atBob.userId, ada.uid);
        QVERIFY(!atBob.own);
        QVERIFY(!atBob.timeText.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(ada.shownMessages(), QStringList{QStringLiteral("Hello from Ada")}, 20000);
        // The same message is marked as Ada's own only on her card, because each card compares the
        // sender with its own signed-in user.
        QVERIFY(adaCard.model().rows().at(0).own);

        QVERIFY(bob.send(QStringLiteral("Hi Ada, Bob here")));
        // Newest first: Bob's reply was sent later, so it is listed before Ada's message.
        const QStringList both{QStringLiteral("Hi Ada, Bob here"), QStringLiteral("Hello from Ada")};
        QTRY_COMPARE_WITH_TIMEOUT(ada.shownMessages(), both, 20000);
        QCOMPARE(adaCard.model().rows().at(0).username, QStringLiteral("Bob Driver"));
        QVERIFY(!adaCard.model().rows().at(0).own);
        QTRY_COMPARE_WITH_TIMEOUT(bob.shownMessages(), both, 20000);
        QVERIFY(bobCard.model().rows().at(0).own);

        // A delete on one machine takes the row off the other's list.
        ada.makeCurrent();
        // With newest first, row 1 is Ada's own earlier message, so she deletes a message she sent
        // herself.
        awaitTask(adaCard.deleteMessageTask(adaCard.model().rows().at(1).id));
        QTRY_COMPARE_WITH_TIMEOUT(bob.shownMessages(), QStringList{QStringLiteral("Hi Ada, Bob here")}, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ada.shownMessages(), QStringList{QStringLiteral("Hi Ada, Bob here")}, 20000);
        QCOMPARE(adaCard.noticeText(), QString());
        QCOMPARE(bobCard.noticeText(), QString());
    }

    void attachmentReachesTheOtherMachine()
    {
        Machine ada(*server, QStringLiteral("ada@example.com"), QStringLiteral("Ada"), QStringLiteral("Racer"));
        Machine bob(*server, QStringLiteral("bob@example.com"), QStringLiteral("Bob"), QStringLiteral("Driver"));
        WorldChatCardState& adaCard = ada.openCard();
        WorldChatCardState& bobCard = bob.openCard();
        QTRY_VERIFY_WITH_TIMEOUT(!adaCard.loading() && !bobCard.loading(), 20000);

        // The PDF is written to a temporary folder, and the fake picker is told to return it on
        // its next pick.
        QTemporaryDir dir;
        const QByteArray content = QByteArrayLiteral("%PDF-1.4 lap chart\n");
        QFile pdf(dir.filePath(QStringLiteral("laps.pdf")));
        QVERIFY(pdf.open(QIODevice::WriteOnly) && pdf.write(content) == content.size());
        pdf.close();
        FakeFileSelection files;
        files.pick({pdf.fileName()});
        // The picker is registered apart from the machines. makeCurrent registers only the four
        // cloud services, so the picker stays in place.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), &files);
        ada.makeCurrent();
        // The attach step takes the picked file, uploads it and posts it as a message. An empty
        // notice means no error was shown.
        awaitTask(adaCard.attachTask());
        QCOMPARE(adaCard.noticeText(), QString());

        QTRY_COMPARE_WITH_TIMEOUT(bobCard.model().rows().size(), 1, 20000);
        const WorldChatMessageModel::Row row = bobCard.model().rows().at(0);
        QCOMPARE(row.userId, ada.uid);
        // Stored below the sender's own folder of the server's storage.
        const QString address = row.attachmentUrl;
        // RemovePath keeps the scheme, host and port, so this only checks that the file is kept on
        // the test server.
        QVERIFY2(address.startsWith(server->serverUrl().toString(QUrl::RemovePath)), qPrintable(address));
        QVERIFY2(address.contains(QStringLiteral("world_chat_uploads/") + ada.uid + QLatin1Char('/')), qPrintable(address));
        // The stored file name ends in "_" plus the original name, so it ends with "_laps.pdf".
        QVERIFY2(QUrl(address).path().endsWith(QStringLiteral("_laps.pdf")), qPrintable(address));
        // An address of the configured server's own storage is shown with the scheme the
        // configuration gives, plain http here.
        QCOMPARE(row.attachment, QStringLiteral("pdf"));

        // The other machine fetches exactly what was sent.
        QNetworkAccessManager network;
        // The reply is owned here and is deleted when it goes out of scope.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(address))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), content);
        // The fake picker lives on this function's stack, so it is taken out of the registry
        // before it is destroyed.
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), nullptr);
    }

private:
    // setAppConfig keeps a pointer to this member, so it must live as long as the test object.
    AppConfig config;
    std::unique_ptr<ParseServerFixture> server;
};

QTEST_MAIN(TestWorldChatParse)
#include "tst_world_chat_parse.moc"
