// The world chat card's state against the embedded local cloud back end, its live queries and the
// GIF service's loopback fixture.

#include "app/globals.h"
#include "app/shell/dashboard/gif_service.h"
#include "app/shell/dashboard/world_chat.h"
#include "app/shell/dashboard/world_chat_card_state.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/cloud_fixture.h"
#include "tests/support/fake_file_selection.h"
#include "tests/support/fake_url_launcher.h"
#include "tests/support/gif_fixture_server.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;

namespace {

QDateTime localAt(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

WorldChatMessageModel::Row rowAt(const WorldChatCardState& state, int index)
{
    return state.model().rows().at(index);
}

}  // namespace

class TestWorldChat : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<CloudFixture> cloud;
    std::unique_ptr<FakeFileSelection> files;
    std::unique_ptr<FakeUrlLauncher> launcher;
    std::unique_ptr<GifFixtureServer> gifs;
    std::unique_ptr<AppConfig> config;
    std::unique_ptr<QTemporaryDir> dir;

    std::unique_ptr<WorldChatCardState> openCard()
    {
        auto state = std::make_unique<WorldChatCardState>();
        state->start();
        QDeadlineTimer deadline(5000);
        while (state->loading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return state;
    }
    // The address of a picture in the back end's own storage, where avatars are shown from.
    QString storedAvatar(const QString& name)
    {
        const QString path = cloud->backend().storageDir() + QStringLiteral("/avatars/") + name + QStringLiteral(".jpg");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("\xff\xd8\xff") != 3)
            return {};
        return QUrl::fromLocalFile(path).toString();
    }
    QString signUpAda()
    {
        const QString uid = cloud->signUp(QStringLiteral("ada@example.com")).uid;
        cloud->seed(QStringLiteral("users/") + uid, {{"firstName", "Ada"}, {"lastName", "Racer"}, {"avatar", storedAvatar(QStringLiteral("ada"))}});
        return uid;
    }
    QList<cloud::DocumentSnapshot> storedMessages()
    {
        cloud::Query query;
        query.collectionPath = QStringLiteral("world_chat_messages");
        query.orderByDescending = QStringLiteral("timestamp");
        return runTask(cloud->documents().query(query));
    }
    // A real PDF or PNG (by the name's ending) padded to `size` bytes: readers stop at the end of
    // the document or picture.
    QString makeFile(const QString& name, qint64 size)
    {
        const QString path = dir->filePath(name);
        QByteArray start("%PDF-1.4\n");
        if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            QImage picture(32, 24, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QBuffer buffer(&start);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(start) != start.size() || !file.resize(size))
            return {};
        return path;
    }

private Q_SLOTS:
    void init()
    {
        clock = std::make_unique<ManualClock>(localAt(2025, 3, 7, 21, 5));
        setAppClock(clock.get());
        cloud = std::make_unique<CloudFixture>(clock.get());
        files = std::make_unique<FakeFileSelection>();
        launcher = std::make_unique<FakeUrlLauncher>();
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kFileSelection), files.get());
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kUrlLauncher), launcher.get());
        gifs = std::make_unique<GifFixtureServer>();
        QVERIFY(gifs->listen());
        config = std::make_unique<AppConfig>();
        config->set(QStringLiteral("gif.baseUrl"), gifs->baseUrl().toString());
        config->set(QStringLiteral("gif.apiKey"), GifFixtureServer::kDefaultKey);
        setAppConfig(config.get());
        dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        setAppConfig(nullptr);
        cloud.reset();
        PlatformRegistry::instance().clear();
        files.reset();
        launcher.reset();
        gifs.reset();
        setAppClock(nullptr);
        clock.reset();
    }

    // --- pure rules ------------------------------------------------------------------------

    void timestamp_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << localAt(2025, 1, 2, 0, 0) << QStringLiteral("12:00 AM • 1/2/2025");
        QTest::newRow("noon") << localAt(2025, 1, 2, 12, 0) << QStringLiteral("12:00 PM • 1/2/2025");
        QTest::newRow("13:07") << localAt(2025, 1, 2, 13, 7) << QStringLiteral("1:07 PM • 1/2/2025");
        QTest::newRow("11:59") << localAt(2025, 12, 31, 11, 59) << QStringLiteral("11:59 AM • 12/31/2025");
        QTest::newRow("21:05 7 March") << localAt(2025, 3, 7, 21, 5) << QStringLiteral("9:05 PM • 3/7/2025");
        QTest::newRow("none") << QDateTime() << QString();
    }
    void timestamp()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(world_chat::formatTimestamp(time.isValid() ? std::optional<QDateTime>(time) : std::nullopt), text);
        QCOMPARE(world_chat::formatTimestamp(time.isValid() ? std::optional<QDateTime>(time.toUTC()) : std::nullopt), text);
    }

    void attachment_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("kind");
        using A = world_chat::Attachment;
        QTest::newRow("empty") << QString() << int(A::None);
        QTest::newRow("https png") << QStringLiteral("https://cdn.example.test/a.png") << int(A::Image);
        QTest::newRow("https pdf with query") << QStringLiteral("https://cdn.example.test/o/x%2F1_doc.pdf?alt=media&token=1") << int(A::Pdf);
        QTest::newRow("https PDF in capitals") << QStringLiteral("https://cdn.example.test/o/1_Manual.PDF?alt=media") << int(A::Pdf);
        QTest::newRow("pdf in query only") << QStringLiteral("https://cdn.example.test/a.png?name=x.pdf") << int(A::Image);
        QTest::newRow("plain http") << QStringLiteral("http://tracker.example.test/a.gif") << int(A::PlainText);
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << int(A::PlainText);
        QTest::newRow("file outside storage") << QStringLiteral("file:///etc/passwd") << int(A::PlainText);
        QTest::newRow("not an address") << QStringLiteral("hello") << int(A::PlainText);
        QTest::newRow("gif service origin") << QStringLiteral("http://127.0.0.1:%1/media/red.gif") << int(A::Image);
        QTest::newRow("other loopback port") << QStringLiteral("http://127.0.0.1:1/media/red.gif") << int(A::PlainText);
    }
    void attachment()
    {
        QFETCH(QString, address);
        QFETCH(int, kind);
        world_chat::TrustedSources trusted;
        trusted.gifServiceBase = gifs->baseUrl();
        if (address.contains(QStringLiteral("%1")))
            address = address.arg(gifs->baseUrl().port());
        QCOMPARE(int(world_chat::attachmentOf(address, trusted)), kind);
    }

    // The shared server's own files, with the scheme its configured address gives; the https rule
    // stays for every other address.
    void sharedServerStorage_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("kind");
        using A = world_chat::Attachment;
        const QString local = QStringLiteral("http://127.0.0.1:1337/parse");
        QTest::newRow("own storage over http") << local << QStringLiteral("http://127.0.0.1:1337/storage/world_chat_uploads/u1/1_a.png?v=2") << int(A::Image);
        QTest::newRow("own storage pdf") << local << QStringLiteral("http://127.0.0.1:1337/storage/world_chat_uploads/u1/1_Manual.PDF?v=1") << int(A::Pdf);
        QTest::newRow("own storage, host in capitals") << local << QStringLiteral("HTTP://127.0.0.1:1337/storage/a.png") << int(A::Image);
        QTest::newRow("own server outside storage") << local << QStringLiteral("http://127.0.0.1:1337/parse/files/a.png") << int(A::PlainText);
        QTest::newRow("stepping out of storage") << local << QStringLiteral("http://127.0.0.1:1337/storage/../parse/a.png") << int(A::PlainText);
        QTest::newRow("stepping out, encoded") << local << QStringLiteral("http://127.0.0.1:1337/storage/%2e%2e/parse/a.png") << int(A::PlainText);
        QTest::newRow("storage as a name prefix") << local << QStringLiteral("http://127.0.0.1:1337/storagefiles/a.png") << int(A::PlainText);
        QTest::newRow("other port") << local << QStringLiteral("http://127.0.0.1:1338/storage/a.png") << int(A::PlainText);
        QTest::newRow("no port") << local << QStringLiteral("http://127.0.0.1/storage/a.png") << int(A::PlainText);
        QTest::newRow("look-alike host") << local << QStringLiteral("http://127.0.0.1.tracker.example.test:1337/storage/a.png") << int(A::PlainText);
        QTest::newRow("user name before the own server") << local << QStringLiteral("http://tracker@127.0.0.1:1337/storage/a.png") << int(A::PlainText);
        QTest::newRow("stepping out, encoded slash") << local << QStringLiteral("http://127.0.0.1:1337/storage/..%2Fparse/a.png") << int(A::PlainText);
        QTest::newRow("stepping out, backslash") << local << QStringLiteral("http://127.0.0.1:1337/storage/..%5Cparse/a.png") << int(A::PlainText);
        QTest::newRow("server as user name") << local << QStringLiteral("http://127.0.0.1:1337@tracker.example.test/storage/a.png") << int(A::PlainText);
        QTest::newRow("same machine by another name") << local << QStringLiteral("http://localhost:1337/storage/a.png") << int(A::PlainText);
        QTest::newRow("foreign http") << local << QStringLiteral("http://tracker.example.test/storage/a.png") << int(A::PlainText);
        QTest::newRow("foreign https") << local << QStringLiteral("https://cdn.example.test/a.png") << int(A::Image);
        QTest::newRow("no server configured") << QString() << QStringLiteral("http://127.0.0.1:1337/storage/a.png") << int(A::PlainText);
        const QString secure = QStringLiteral("https://cloud.example.test/parse");
        QTest::newRow("https server, http address") << secure << QStringLiteral("http://cloud.example.test/storage/a.png") << int(A::PlainText);
        QTest::newRow("https server, default port named") << secure << QStringLiteral("https://cloud.example.test:443/storage/a.png") << int(A::Image);
        QTest::newRow("http server on port 80 named") << QStringLiteral("http://cloud.example.test:80/parse") << QStringLiteral("http://cloud.example.test/storage/a.png") << int(A::Image);
    }
    void sharedServerStorage()
    {
        QFETCH(QString, server);
        QFETCH(QString, address);
        QFETCH(int, kind);
        world_chat::TrustedSources trusted;
        trusted.own.server = QUrl(server);
        QCOMPARE(int(world_chat::attachmentOf(address, trusted)), kind);
    }

    void storageAddressesAreTrustedOnlyInsideTheStorageFolder()
    {
        const QString uid = signUpAda();
        runTask(cloud->storage().putBytes(QStringLiteral("world_chat_uploads/") + uid + QStringLiteral("/1_a.png"), "\x89PNG\r\n\x1a\n"));
        const QUrl inside = runTask(cloud->storage().downloadUrl(QStringLiteral("world_chat_uploads/") + uid + QStringLiteral("/1_a.png")));
        world_chat::TrustedSources trusted;
        trusted.own.folder = cloud->backend().storageDir();
        QVERIFY(trusted.trusts(inside));
        QVERIFY(!trusted.trusts(QUrl::fromLocalFile(cloud->backend().storageDir() + QStringLiteral("/../cloud.sqlite"))));
        QVERIFY(!trusted.trusts(QUrl::fromLocalFile(cloud->backend().databasePath())));

        // Whole folder names: a sibling whose name starts like the storage folder is outside it,
        // and so is a link inside it that leads out.
        const QString sibling = cloud->backend().storageDir() + QStringLiteral("-old/a.png");
        QVERIFY(QDir().mkpath(QFileInfo(sibling).absolutePath()));
        QFile siblingFile(sibling);
        QVERIFY(siblingFile.open(QIODevice::WriteOnly) && siblingFile.write("png") == 3);
        siblingFile.close();
        QVERIFY(!trusted.trusts(QUrl::fromLocalFile(sibling)));
        const QString link = cloud->backend().storageDir() + QStringLiteral("/world_chat_uploads/") + uid + QStringLiteral("/2_b.png");
        QVERIFY(QFile::link(sibling, link));
        QVERIFY(!trusted.trusts(QUrl::fromLocalFile(link)));
        // The storage folder given with a trailing separator is the same folder.
        trusted.own.folder = cloud->backend().storageDir() + QLatin1Char('/');
        QVERIFY(trusted.trusts(inside));
        QVERIFY(!trusted.trusts(QUrl::fromLocalFile(sibling)));
    }

    // --- sending and the live list ---------------------------------------------------------

    void sentMessageShowsAtTheTopWithItsFields()
    {
        const QString uid = signUpAda();
        cloud->seed(QStringLiteral("world_chat_messages/old"), {{"message", "earlier"}, {"gifUrl", ""}, {"userId", "someone"},
                                                                {"timestamp", localAt(2025, 3, 7, 20, 0)}});
        auto state = openCard();
        QCOMPARE(state->model().rows().size(), 1);
        QCOMPARE(rowAt(*state, 0).username, QStringLiteral("User"));  // no username field at all

        state->setInput(QStringLiteral("  Green flag!  "));
        runTask(state->sendPressedTask());
        QCOMPARE(state->input(), QString());
        const QList<cloud::DocumentSnapshot> stored = storedMessages();
        QCOMPARE(stored.size(), 2);
        const QVariantMap data = stored.first().data;
        QCOMPARE(data.value("message").toString(), QStringLiteral("Green flag!"));
        QCOMPARE(data.value("gifUrl").toString(), QString());
        QCOMPARE(data.value("userId").toString(), uid);
        QCOMPARE(data.value("username").toString(), QStringLiteral("Ada Racer"));
        QCOMPARE(data.value("timestamp").toDateTime(), clock->now());

        QTRY_COMPARE(state->model().rows().size(), 2);
        const auto top = rowAt(*state, 0);
        QCOMPARE(top.message, QStringLiteral("Green flag!"));
        QCOMPARE(top.timeText, QStringLiteral("9:05 PM • 3/7/2025"));
        QVERIFY(top.own);
        QVERIFY(!rowAt(*state, 1).own);
        QTRY_COMPARE(state->model().rows().at(0).avatar, storedAvatar(QStringLiteral("ada")));
    }

    void rowWithoutTimestampHasAnEmptyTime()
    {
        QCOMPARE(world_chat::formatTimestamp(std::nullopt), QString());
        const QVariantMap document = world_chat::messageDocument(QStringLiteral(" hi "), {}, QStringLiteral("u1"), {});
        QVERIFY(cloud::FieldValue::from(document.value("timestamp")).has_value());
    }

    void senderWithoutUserDocumentIsStoredWithAnEmptyName()
    {
        cloud->signUp(QStringLiteral("nodoc@example.com"));
        auto state = openCard();
        state->setInput(QStringLiteral("hello"));
        runTask(state->enterPressedTask());
        QCOMPARE(storedMessages().first().data.value("username").toString(), QString());
        QTRY_COMPARE(state->model().rows().size(), 1);
        QCOMPARE(rowAt(*state, 0).username, QString());
    }

    void gifWithTextSendsBoth()
    {
        signUpAda();
        auto state = openCard();
        state->setInput(QStringLiteral("look at this"));
        const QString gif = gifs->mediaUrl(QStringLiteral("red"));
        runTask(state->pickGifTask(gif));
        const QVariantMap data = storedMessages().first().data;
        QCOMPARE(data.value("message").toString(), QStringLiteral("look at this"));
        QCOMPARE(data.value("gifUrl").toString(), gif);
        QCOMPARE(state->input(), QString());
        QTRY_COMPARE(state->model().rows().size(), 1);
        QCOMPARE(rowAt(*state, 0).attachment, QStringLiteral("image"));
    }

    void failedSendsKeepTheText_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("notice");
        QTest::newRow("signed out via Enter") << false << QStringLiteral("hello") << QStringLiteral("❌ Sign in to send messages.");
        QTest::newRow("over 2,000 characters") << true << QString(2001, QLatin1Char('x'))
                                               << QStringLiteral("❌ Messages can be at most 2,000 characters.");
        QTest::newRow("2,001 emoji") << true << QStringLiteral("🏁").repeated(2001)
                                     << QStringLiteral("❌ Messages can be at most 2,000 characters.");
    }
    void failedSendsKeepTheText()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, text);
        QFETCH(QString, notice);
        if (signedIn)
            signUpAda();
        auto state = openCard();
        state->setInput(text);
        runTask(state->enterPressedTask());
        QCOMPARE(state->input(), text);
        QCOMPARE(state->noticeText(), notice);
        QVERIFY(storedMessages().isEmpty());
        clock->advance(WorldChatCardState::kNoticeMs);
        QCOMPARE(state->noticeText(), QString());
    }

    // Characters as the back ends count them: an emoji is one, though it is two UTF-16 units.
    void exactly2000CharactersAreStored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("2,000 letters") << QString(2000, QLatin1Char('y'));
        QTest::newRow("2,000 emoji") << QStringLiteral("🏁").repeated(2000);
        QTest::newRow("1,001 emoji") << QStringLiteral("🏎").repeated(1001);
        // 1,400: each conjunct and each emoji after it is one.
        QTest::newRow("700 conjuncts with an emoji") << QStringLiteral("क्😀").repeated(700);
    }
    void exactly2000CharactersAreStored()
    {
        QFETCH(QString, text);
        signUpAda();
        auto state = openCard();
        state->setInput(text);
        runTask(state->enterPressedTask());
        QCOMPARE(state->noticeText(), QString());
        QCOMPARE(storedMessages().size(), 1);
        QCOMPARE(storedMessages().first().data.value("message").toString(), text);
        QCOMPARE(state->input(), QString());
    }

    void blankEnterClearsAndSendIconSaysSo()
    {
        signUpAda();
        auto state = openCard();
        state->setInput(QStringLiteral("   "));
        runTask(state->enterPressedTask());
        QCOMPARE(state->input(), QString());
        QCOMPARE(state->noticeText(), QString());
        state->setInput(QStringLiteral("  "));
        runTask(state->sendPressedTask());
        QCOMPARE(state->noticeText(), QStringLiteral("Please enter a message before sending."));
        QVERIFY(storedMessages().isEmpty());
    }

    void sendIconSignedOutAsksForLogin()
    {
        auto state = openCard();
        QSignalSpy login(state.get(), &WorldChatCardState::loginRequired);
        state->setInput(QStringLiteral("hi"));
        runTask(state->sendPressedTask());
        QCOMPARE(login.count(), 1);
        QCOMPARE(state->input(), QStringLiteral("hi"));
        QVERIFY(storedMessages().isEmpty());
    }

    // --- attachments -----------------------------------------------------------------------

    void attachmentIsUploadedBelowTheOwnersFolderAndSent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("pdf") << QStringLiteral("setup notes.pdf") << QStringLiteral("pdf");
        QTest::newRow("pdf in capitals") << QStringLiteral("Manual.PDF") << QStringLiteral("pdf");
        QTest::newRow("png") << QStringLiteral("lap.png") << QStringLiteral("image");
    }
    void attachmentIsUploadedBelowTheOwnersFolderAndSent()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        const QString uid = signUpAda();
        auto state = openCard();
        state->setInput(QStringLiteral("draft"));
        files->pick({makeFile(name, 1000)});
        runTask(state->attachTask());
        const QString path = QStringLiteral("world_chat_uploads/") + uid + QLatin1Char('/') + QString::number(clock->nowMs())
                             + QLatin1Char('_') + name;
        const QUrl url = runTask(cloud->storage().downloadUrl(path));
        const QVariantMap data = storedMessages().first().data;
        QCOMPARE(data.value("message").toString(), QStringLiteral("📎 ") + name);
        QCOMPARE(data.value("gifUrl").toString(), url.toString());
        QCOMPARE(state->input(), QStringLiteral("draft"));
        QTRY_COMPARE(state->model().rows().size(), 1);
        QCOMPARE(rowAt(*state, 0).attachment, kind);
        QCOMPARE(files->requests.first().nameFilters, QStringList{QStringLiteral("Images and PDF files (*.jpg *.jpeg *.png *.pdf)")});
        if (kind == QLatin1String("pdf")) {
            state->openPdf(url.toString());
            QCOMPARE(launcher->opened, QList<QUrl>{url});
        }
    }

    // The limit is on what is uploaded: a small picture padded to the size is uploaded as it is.
    // (A large photo is uploaded shrunk: tst_picture_pickers.)
    void attachmentSizeLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        for (const char* name : {"big.png", "big.pdf"}) {
            QTest::addRow("%s, 10 MB", name) << QString::fromLatin1(name) << qint64(10 * 1024 * 1024) << true;
            QTest::addRow("%s, 10 MB + 1 byte", name) << QString::fromLatin1(name) << qint64(10 * 1024 * 1024 + 1) << false;
        }
    }
    void attachmentSizeLimit()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        signUpAda();
        auto state = openCard();
        files->pick({makeFile(name, size)});
        runTask(state->attachTask());
        QCOMPARE(storedMessages().size(), sent ? 1 : 0);
        QCOMPARE(state->noticeText(), sent ? QString() : QStringLiteral("❌ Attachments can be at most 10 MB."));
        QCOMPARE(QDir(cloud->backend().storageDir() + QStringLiteral("/world_chat_uploads")).exists(), sent);
    }

    void signedOutAttachDoesNothing()
    {
        auto state = openCard();
        runTask(state->attachTask());
        QVERIFY(files->requests.isEmpty());
    }

    void pickerFailureIsShown()
    {
        signUpAda();
        auto state = openCard();
        files->fail(QStringLiteral("The file dialog cannot be shown: module missing"));
        runTask(state->attachTask());
        QCOMPARE(state->noticeText(), QStringLiteral("❌ The file dialog cannot be shown: module missing"));
        QVERIFY(storedMessages().isEmpty());
    }

    // --- deleting, limits and authors ------------------------------------------------------

    void onlyOwnRowsAreDeletableAndADeleteReachesEveryViewer()
    {
        cloud->signUp(QStringLiteral("bob@example.com"));
        auto bobCard = openCard();
        bobCard->setInput(QStringLiteral("from bob"));
        runTask(bobCard->sendPressedTask());
        signUpAda();
        auto adaCard = openCard();
        auto viewer = openCard();
        adaCard->setInput(QStringLiteral("from ada"));
        clock->advance(1000);
        runTask(adaCard->sendPressedTask());
        QTRY_COMPARE(viewer->model().rows().size(), 2);
        QVERIFY(rowAt(*adaCard, 0).own);
        QVERIFY(!rowAt(*adaCard, 1).own);

        runTask(adaCard->deleteMessageTask(rowAt(*adaCard, 1).id));  // bob's: refused
        QVERIFY(adaCard->noticeText().startsWith(QStringLiteral("❌ Message not deleted: ")));
        runTask(adaCard->deleteMessageTask(rowAt(*adaCard, 0).id));
        QTRY_COMPARE(viewer->model().rows().size(), 1);
        QCOMPARE(rowAt(*viewer, 0).message, QStringLiteral("from bob"));
    }

    void listHoldsTheNewest200AndReadsEachAuthorOnce()
    {
        for (int i = 0; i < 205; ++i) {
            cloud->seed(QStringLiteral("world_chat_messages/m%1").arg(i),
                        {{"message", QString::number(i)}, {"gifUrl", ""}, {"userId", i % 2 ? "alpha" : "beta"}, {"username", "x"},
                         {"timestamp", localAt(2025, 3, 7, 10, 0).addSecs(i)}});
        }
        cloud->seed(QStringLiteral("users/alpha"), {{"avatar", storedAvatar(QStringLiteral("alpha"))}});
        auto state = openCard();
        QCOMPARE(state->model().rows().size(), world_chat::kListLimit);
        QCOMPARE(rowAt(*state, 0).message, QStringLiteral("204"));
        QCOMPARE(state->model().rows().last().message, QStringLiteral("5"));
        QTRY_COMPARE(rowAt(*state, 0).avatar, QString());
        QTRY_COMPARE(rowAt(*state, 1).avatar, storedAvatar(QStringLiteral("alpha")));
        state->refresh();
        QTRY_VERIFY(!state->loading());
        QCOMPARE(state->authorReads(), 2);
    }

    // --- GIF service -----------------------------------------------------------------------

    void gifLists_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("path");
        QTest::newRow("GIF search") << 0 << QStringLiteral(" drift ") << QStringLiteral("/v1/gifs/search");
        QTest::newRow("GIF trending") << 0 << QString() << QStringLiteral("/v1/gifs/trending");
        QTest::newRow("sticker search") << 1 << QStringLiteral("flag") << QStringLiteral("/v1/stickers/search");
        QTest::newRow("emoji") << 2 << QString() << QStringLiteral("/v2/emoji");
    }
    void gifLists()
    {
        QFETCH(int, kind);
        QFETCH(QString, query);
        QFETCH(QString, path);
        auto state = openCard();
        runTask(state->loadGifsTask(kind, query));
        QCOMPARE(state->gifError(), QString());
        QCOMPARE(state->gifItems().size(), 3);
        QCOMPARE(state->gifItems().first().toMap().value("imageUrl").toString(), gifs->mediaUrl(QStringLiteral("red")));
        QCOMPARE(gifs->requests().size(), 1);
        const auto request = gifs->requests().first();
        QCOMPARE(request.path, path);
        if (kind != 2) {
            QCOMPARE(request.query.queryItemValue("rating"), QStringLiteral("g"));
            QCOMPARE(request.query.queryItemValue("lang"), QStringLiteral("en"));
            QCOMPARE(request.query.queryItemValue("q"), query.trimmed());
        }
    }

    void gifServiceFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("wrong key") << 0 << QByteArray() << QStringLiteral("The GIF service refused the configured key.");
        QTest::newRow("server error") << 500 << QByteArray("{}") << QStringLiteral("The GIF service answered with status 500.");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QStringLiteral("The GIF service sent a reply that cannot be read.");
        QTest::newRow("no data") << 200 << QByteArray("{\"meta\":{}}") << QStringLiteral("The GIF service sent a reply that cannot be read.");
    }
    void gifServiceFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        if (status == 0)
            gifs->setApiKey(QStringLiteral("another-key"));
        else
            gifs->forceReply(status, body);
        auto state = openCard();
        runTask(state->loadGifsTask(0, QStringLiteral("cats")));
        QCOMPARE(state->gifError(), error);
        QVERIFY(state->gifItems().isEmpty());
        QVERIFY(!state->gifError().contains(GifFixtureServer::kDefaultKey));
    }

    void gifServiceWithoutKeySaysSo()
    {
        config->set(QStringLiteral("gif.apiKey"), QString());
        auto state = openCard();
        runTask(state->loadGifsTask(0, {}));
        QCOMPARE(state->gifError(), QStringLiteral("GIFs are not set up (no GIF service key in the configuration)."));
        QVERIFY(gifs->requests().isEmpty());
    }
};

QTEST_MAIN(TestWorldChat)
#include "tst_world_chat.moc"
