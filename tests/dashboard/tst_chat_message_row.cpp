// A world chat row's author picture: an address that cannot be loaded falls back to the default
// picture once and is not fetched again; a new address for the author is tried afresh.

#include "app/globals.h"
#include "app/qml_registration.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

using namespace gridhawk;

class TestChatMessageRow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QML types must be registered before the component below is created, and the assets
        // directory is set so that assetUrl gives the fallback URL compared against later.
        registerAllQmlTypes();
        setAssetsDir(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets"));
    }

    void brokenAvatarFallsBackOnceThenANewAddressIsTried()
    {
        // Any warning matching this pattern fails the test, so swapping the broken source for the
        // fallback must not set off a binding loop.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop")));
        // A picture server that answers every request "not found" and closes the connection.
        QTcpServer pictures;
        QVERIFY(pictures.listen(QHostAddress::LocalHost));
        int fetches = 0;
        // A fetch is counted only when a chunk holding the end of the request headers arrives, and
        // each counted request gets an empty 404 and a closed connection.
        connect(&pictures, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* socket = pictures.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [&fetches, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++fetches;
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself once it has been disconnected.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // listen was given no port, so the port the system picked goes into the URL.
        const QString broken = QStringLiteral("http://127.0.0.1:%1/avatar.png").arg(pictures.serverPort());

        QQmlEngine engine;
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qml/shell/dashboard/ChatMessageRow.qml")));
        // The avatar is an initial property, so the very first load already goes to the broken
        // address.
        std::unique_ptr<QObject> row(component.createWithInitialProperties(
            {{"messageId", "m1"}, {"message", "Hello"}, {"username", "Ada Racer"}, {"timeText", "9:05 PM • 3/7/2025"},
             {"own", false}, {"avatar", broken}, {"attachment", ""}, {"attachmentUrl", ""}}));
        QVERIFY2(row, qPrintable(component.errorString()));
        auto* image = row->findChild<QQuickItem*>(QStringLiteral("chatAvatar"));
        QVERIFY(image);

        const QUrl fallback = assetUrl(QStringLiteral("avatar1.png"));
        constexpr int kReady = 1;  // QQuickImageBase::Ready
        QTRY_VERIFY_WITH_TIMEOUT(image->property("source").toUrl() == fallback && image->property("status").toInt() == kReady, 10000);
        // One fetch only: after the 404 the row shows the fallback and does not ask for the broken
        // address again.
        QCOMPARE(fetches, 1);

        const QUrl other = QUrl::fromLocalFile(QStringLiteral(GRIDHAWK_SOURCE_DIR "/assets/background.png"));
        // A local file is a new address that loads without the server, so the image must reach
        // Ready with that source while the count stays at one.
        row->setProperty("avatar", other.toString());
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), kReady, 10000);
        QCOMPARE(image->property("source").toUrl(), other);
        QCOMPARE(fetches, 1);
    }
};

QTEST_MAIN(TestChatMessageRow)
#include "tst_chat_message_row.moc"
