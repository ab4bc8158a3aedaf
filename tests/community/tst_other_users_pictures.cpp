// Pictures another user chose, through the real screens that show them: the world chat row, a
// marketplace and a paint card (the author's avatar and the item's picture), a comment and the
// profile. Each address a user could store is tried on both back ends: only the back end's own
// storage is shown; anything else shows the default avatar or the empty picture, with no request
// at any picture server, no file opened and no memory taken.

#include "app/account/account_page_state.h"
#include "app/account/community/community_logic.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/cloud/parse/parse_cloud_backend.h"
#include "tests/community/community_fixture.h"
#include "tests/support/fake_credential_store.h"
#include "tests/support/fake_device_id.h"
#include "tests/support/memory_settings_store.h"
#include "tests/support/silent_server.h"

#include <QBuffer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

using namespace gridhawk;
using namespace gridhawk::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kReady = 1;  // Image.Ready

// Linux only. Reads the resident page count, the second field of /proc/self/statm, and multiplies
// it by 4096 bytes a page: "5000 1200 ..." gives 1200 × 4096 = 4915200. Returns -1 when the file
// can't be opened or has fewer than two fields.
qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : -1;
}

// Encodes a 16×16 solid green image as PNG in memory; used as the servers' body and as the file
// written outside storage.
QByteArray png()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A picture server that answers every request with a small PNG, and counts what it is asked.
struct PixelServer : SilentServer {
    PixelServer()
    {
        const QByteArray body = png();
        // The whole response is built once, with Content-Length taken from the encoded PNG's size.
        answerAfter(0, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
                           + "\r\nConnection: close\r\n\r\n" + body);
    }
    QString hostPort() const { return u"127.0.0.1:%1"_s.arg(serverPort()); }
};

// Breadth-first over visual children (childItems) with the root included; QObject-only children
// are not visited.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* next = pending.takeFirst();
        if (next->objectName() == name)
            found << next;
        pending << next->childItems();
    }
    return found;
}

// Returns the item itself, or else the first QObject descendant (findChildren searches
// recursively) whose class inherits gridhawk::RoundPicture, or null.
QQuickItem* roundPictureIn(QQuickItem* item)
{
    if (!item)
        return nullptr;
    if (item->inherits("gridhawk::RoundPicture"))
        return item;
    for (QQuickItem* child : item->findChildren<QQuickItem*>()) {
        if (child->inherits("gridhawk::RoundPicture"))
            return child;
    }
    return nullptr;
}

}  // namespace

// The servers and stores live for the whole run. Every data row builds its own fixture and screens
// in the one engine and window made in initTestCase.
class TestOtherUsersPictures : public QObject {
    Q_OBJECT

    PixelServer m_ownServer;  // the shared server's origin, where "/storage/" is the back end's own
    PixelServer m_elsewhere;  // any other picture server
    MemorySettingsStore m_settings;
    FakeCredentialStore m_credentials;
    // A fixed device id for the run.
    FakeDeviceIdSource m_device{u"machine-b"_s};
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Creates the component with initial properties and places it in the window's content item at
    // the given rectangle. It returns null when creation fails (after logging the QML error) or
    // when the object is not a QQuickItem. The caller owns the item.
    std::unique_ptr<QQuickItem> show(const QString& qml, const QVariantMap& properties, const QRectF& where)
    {
        QQmlComponent component(m_engine.get(), QUrl(qml));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
        if (!made)
            qWarning() << component.errorString();
        auto item = std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(made.release()));
        if (item) {
            item->setParentItem(m_window->contentItem());
            item->setPosition(where.topLeft());
            item->setSize(where.size());
        }
        return item;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerAllQmlTypes();
        // The test stores become the app's globals before any screen is made; cleanupTestCase sets
        // them back to null only after the window and engine are gone.
        setSettingsStore(&m_settings);
        setCredentialStore(&m_credentials);
        setDeviceIdSource(&m_device);
        // Both servers run for the whole run, so each row compares its counts as differences from
        // its own starting values.
        QVERIFY(m_ownServer.start());
        QVERIFY(m_elsewhere.start());
        m_engine = std::make_unique<QQmlEngine>();
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(1600, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanupTestCase()
    {
        // The window goes before the engine that created the items shown in it.
        m_window.reset();
        m_engine.reset();
        setSettingsStore(nullptr);
        setCredentialStore(nullptr);
        setDeviceIdSource(nullptr);
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("sharedServer");  // false: the embedded back end
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shown");
        // {own}: the shared server's origin; {else}: another server's host and port;
        // {stored}: a picture in the embedded back end's storage; {storage}: its folder.
        QTest::newRow("embedded: own storage") << false << u"{stored}"_s << true;
        // /dev/zero never ends, so reading it as a picture would never finish.
        QTest::newRow("embedded: endless device") << false << u"file:///dev/zero"_s << false;
        QTest::newRow("embedded: file of the viewer's") << false << u"file:///etc/hostname"_s << false;
        // The symlink to /dev/zero is made inside storage by pictures() for every row.
        QTest::newRow("embedded: link in storage to a device") << false << u"{storage}/avatars/zero.png"_s << false;
        QTest::newRow("embedded: stepping out of storage") << false << u"{storage}/../outside.png"_s << false;
        QTest::newRow("embedded: pixel server") << false << u"http://{else}/px.png"_s << false;
        QTest::newRow("embedded: https elsewhere") << false << u"https://{else}/px.png"_s << false;
        QTest::newRow("shared: own storage") << true << u"{own}/storage/avatars/bob.png"_s << true;
        QTest::newRow("shared: endless device") << true << u"file:///dev/zero"_s << false;
        QTest::newRow("shared: file of the viewer's") << true << u"file:///etc/hostname"_s << false;
        QTest::newRow("shared: own server outside storage") << true << u"{own}/px.png"_s << false;
        QTest::newRow("shared: stepping out of storage") << true << u"{own}/storage/../px.png"_s << false;
        // %2e%2e is ".." percent-encoded.
        QTest::newRow("shared: stepping out, encoded") << true << u"{own}/storage/%2e%2e/px.png"_s << false;
        QTest::newRow("shared: own host, other port") << true << u"http://{else}/storage/avatars/bob.png"_s << false;
        QTest::newRow("shared: own origin as user name") << true << u"{own}@{else}/storage/avatars/bob.png"_s << false;
        QTest::newRow("shared: https elsewhere") << true << u"https://{else}/px.png"_s << false;
    }
    void pictures()
    {
        QFETCH(bool, sharedServer);
        QFETCH(QString, address);
        QFETCH(bool, shown);
        CommunityFixture fixture;
        // Baselines taken per row, because the process and both servers outlive each row.
        const qint64 memoryBefore = residentBytes();
        const int connectionsBefore = m_elsewhere.connectionsTaken();
        const qsizetype ownRequestsBefore = m_ownServer.requestLines().size();
        const QString storage = fixture.cloud.backend().storageDir();

        // The shared server's storage in place of the embedded one; the documents stay embedded.
        std::unique_ptr<cloud::parse::ParseCloudBackend> server;
        if (sharedServer) {
            cloud::parse::ParseCloudOptions options;
            options.serverUrl = QUrl(u"http://%1/parse"_s.arg(m_ownServer.hostPort()));
            options.credentials = &m_credentials;
            server = std::make_unique<cloud::parse::ParseCloudBackend>(options);
            PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudStorage), server->storage());
        }
        // Bob chooses the address for his avatar and his items' pictures; Ada's own profile has it too.
        const QString bob = fixture.userWithProfile(u"bob@example.com"_s, u"Bob"_s, u"Racer"_s).uid;
        const QString ada = fixture.userWithProfile(u"ada@example.com"_s, u"Ada"_s, u"Racer"_s).uid;
        QVERIFY(QFile::link(u"/dev/zero"_s, storage + u"/avatars/zero.png"_s));
        // A real PNG one level above storage, so the "stepping out" rows would find a picture if
        // the path were followed.
        QFile outside(storage + u"/../outside.png"_s);
        QVERIFY(outside.open(QIODevice::WriteOnly) && outside.write(png()) > 0);
        outside.close();
        // The embedded storage's own address for Bob's avatar file, used for the "{stored}" row.
        const QUrl stored = awaitTask(fixture.cloud.backend().storage()->downloadUrl(u"avatars/"_s + bob + u".jpg"_s));
        // Substitutes the placeholders; "{own}" gets a scheme but "{else}" does not, since rows
        // supply their own scheme or user-name part.
        address.replace(u"{stored}"_s, stored.toString());
        address.replace(u"{storage}"_s, QUrl::fromLocalFile(storage).toString());
        address.replace(u"{own}"_s, u"http://"_s + m_ownServer.hostPort());
        address.replace(u"{else}"_s, m_elsewhere.hostPort());
        // Both profiles are seeded with the row's address as avatar, so Ada's own profile view
        // gets it too.
        fixture.cloud.seed(u"users/"_s + bob, {{u"firstName"_s, u"Bob"_s}, {u"lastName"_s, u"Racer"_s}, {u"avatar"_s, address}});
        fixture.cloud.seed(u"users/"_s + ada, {{u"firstName"_s, u"Ada"_s}, {u"lastName"_s, u"Racer"_s}, {u"avatar"_s, address}});
        const QVariantMap item{{u"userId"_s, bob}, {u"title"_s, u"Wheel"_s}, {u"price"_s, u"10"_s},
                               {u"category"_s, u"Wheels"_s}, {u"timestamp"_s, fixture.clock.now()},
                               {u"imageUrls"_s, QVariantList{address}}};
        // The same item goes to both collections, so each feed shows one card by Bob whose only
        // picture is the row's address.
        fixture.cloud.seed(QString::fromLatin1(community::kMarketplace) + u"/item1"_s, item);
        fixture.cloud.seed(QString::fromLatin1(community::kPaintSubmissions) + u"/paint1"_s, item);
        fixture.cloud.seed(QString::fromLatin1(community::kMarketplace) + u"/item1/comments/c1"_s,
                           {{u"userId"_s, bob}, {u"text"_s, u"Still for sale"_s}, {u"timestamp"_s, fixture.clock.now()}});
        fixture.cloud.seed(u"world_chat_messages/m1"_s, {{u"message"_s, u"Hello"_s}, {u"gifUrl"_s, QString()},
                                                         {u"userId"_s, bob}, {u"username"_s, u"Bob Racer"_s},
                                                         {u"timestamp"_s, fixture.clock.now()}});
        // Ada signs in after everything is seeded, so every picture on screen belongs to another
        // user's documents or to her own profile.
        fixture.cloud.signInAs(u"ada@example.com"_s);

        // The screens sit side by side in the 1600×900 window: chat at x 0–500, the two feeds
        // stacked at x 500–1100, the profile at x 1100–1600.
        const auto chat = show(u"qrc:/qml/shell/dashboard/WorldChatCard.qml"_s, {}, {0, 0, 500, 650});
        const auto market = show(u"qrc:/qml/account/community/CommunityFeedView.qml"_s,
                                 {{u"collection"_s, QString::fromLatin1(community::kMarketplace)}}, {500, 0, 600, 450});
        const auto paints = show(u"qrc:/qml/account/community/CommunityFeedView.qml"_s,
                                 {{u"collection"_s, QString::fromLatin1(community::kPaintSubmissions)}, {u"paint"_s, true}},
                                 {500, 450, 600, 450});
        // Declared before profile, so the profile view is destroyed before the state it points at.
        AccountPageState account;
        const auto profile = show(u"qrc:/qml/account/ProfileView.qml"_s,
                                  {{u"accountState"_s, QVariant::fromValue(static_cast<QObject*>(&account))}},
                                  {1100, 0, 500, 450});
        // A dialog: a popup over the window, not an item in it.
        QQmlComponent dialog(m_engine.get(), QUrl(u"qrc:/qml/account/community/CommentsDialog.qml"_s));
        const std::unique_ptr<QObject> comments(
            dialog.createWithInitialProperties({{u"parent"_s, QVariant::fromValue(m_window->contentItem())}}));
        QVERIFY2(comments, qPrintable(dialog.errorString()));
        QVERIFY(chat && market && paints && profile);
        // Runs after the profile view exists and has the state bound.
        account.buildProfileView();
        QMetaObject::invokeMethod(comments.get(), "openFor", Q_ARG(QVariant, QString::fromLatin1(community::kMarketplace)),
                                  Q_ARG(QVariant, u"item1"_s));

        // Every screen has read Bob's (and Ada's) document: the names it gives are on screen.
        QTRY_VERIFY_WITH_TIMEOUT(!itemsNamed(chat.get(), u"chatAvatar"_s).isEmpty(), 10000);
        for (QQuickItem* feed : {market.get(), paints.get()}) {
            QTRY_VERIFY_WITH_TIMEOUT(!itemsNamed(feed, u"authorName"_s).isEmpty()
                                         && itemsNamed(feed, u"authorName"_s).first()->property("text").toString() == u"Bob Racer"_s,
                                     10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!itemsNamed(comments->property("contentItem").value<QQuickItem*>(), u"commentAuthor"_s).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(account.profileLoaded(), 10000);
        // chatState may still be null at first; the wait checks for null before reading loading.
        auto* chatState = chat->property("chatState").value<QObject*>();
        QTRY_VERIFY_WITH_TIMEOUT(chatState && chatState->property("loading").toBool() == false, 10000);

        QQuickItem* chatAvatar = itemsNamed(chat.get(), u"chatAvatar"_s).first();
        // value(0) gives null when nothing was found, which the loop of QVERIFYs below reports.
        QQuickItem* marketAvatar = itemsNamed(market.get(), u"cardAvatar"_s).value(0);
        QQuickItem* paintAvatar = itemsNamed(paints.get(), u"cardAvatar"_s).value(0);
        QQuickItem* marketPicture = itemsNamed(market.get(), u"carouselPicture"_s).value(0);
        QQuickItem* paintPicture = itemsNamed(paints.get(), u"carouselPicture"_s).value(0);
        QQuickItem* commentAvatar = itemsNamed(comments->property("contentItem").value<QQuickItem*>(), u"commentAvatar"_s).value(0);
        QQuickItem* profileAvatar = roundPictureIn(itemsNamed(profile.get(), u"profileAvatar"_s).value(0));
        const QList<QQuickItem*> pictures{chatAvatar, marketAvatar, paintAvatar, marketPicture, paintPicture, commentAvatar, profileAvatar};
        for (QQuickItem* picture : pictures)
            QVERIFY(picture);

        if (shown) {
            for (QQuickItem* picture : pictures) {
                // The source must equal the substituted address exactly and the image must reach
                // Ready.
                QTRY_COMPARE_WITH_TIMEOUT(picture->property("source").toUrl().toString(), address, 10000);
                QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), kReady, 10000);
            }
        } else {
            // The chat reads its authors live: the answer has had its turn once the cards' have.
            QTest::qWait(200);
            // The chat row falls back to the app's avatar1.png asset, the cards and the comment to
            // the configured community default, and the carousel pictures and profile avatar to an
            // empty URL.
            QCOMPARE(chatAvatar->property("source").toUrl(), assetUrl(u"avatar1.png"_s));
            const QUrl communityDefault(fixture.config.string(u"community.defaultAvatarUrl"_s, QString()));
            for (QQuickItem* avatar : {marketAvatar, paintAvatar, commentAvatar})
                QCOMPARE(avatar->property("source").toUrl(), communityDefault);
            for (QQuickItem* picture : {marketPicture, paintPicture})
                QCOMPARE(picture->property("source").toUrl(), QUrl());
            QCOMPARE(profileAvatar->property("source").toUrl(), QUrl());
            QVERIFY(account.profileShowsPersonIcon());
        }
        // Nothing asked of any server but the own storage, and nothing of the device held.
        QCOMPARE(m_elsewhere.connectionsTaken() - connectionsBefore, 0);
        // On the own server, the only request a row may make is the GET of the storage avatar;
        // rows with no requests leave nothing to check.
        for (const QByteArray& line : m_ownServer.requestLines().mid(ownRequestsBefore))
            QVERIFY2(line.startsWith("GET /storage/avatars/bob.png "), line.constData());
        // Resident memory may grow by less than 64 MiB (67108864 bytes) in a row; the failure
        // message gives the growth.
        QVERIFY2(residentBytes() - memoryBefore < 64 * 1024 * 1024, qPrintable(QString::number(residentBytes() - memoryBefore)));
        // The dialog is closed before comments and the fixture are destroyed at the end of the
        // row.
        QMetaObject::invokeMethod(comments.get(), "close");
    }
};

QTEST_MAIN(TestOtherUsersPictures)
#include "tst_other_users_pictures.moc"
