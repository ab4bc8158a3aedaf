// The round picture's own reads: a "file" that is a device, a pipe, a folder or a link to one
// ends in the error look with nothing read, a regular file over the limit is refused by the bytes
// it holds, and a picture server that never answers ends each request by its time limit.

#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/net/network_reply.h"
#include "tests/support/silent_server.h"

#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

using namespace gridhawk;
using namespace std::chrono_literals;

namespace {

constexpr int kReady = 1;  // Image.Ready
constexpr int kError = 3;  // Image.Error
constexpr qint64 kLargestFile = 32 * 1024 * 1024;

// The resident memory of this process in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : -1;
}

}  // namespace

class TestRoundPicture : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QQmlEngine m_engine;

    std::unique_ptr<QQuickItem> makePicture(const QUrl& source)
    {
        QQmlComponent component(&m_engine);
        component.setData("import Gridhawk 1.0\nRoundPicture { width: 40; height: 40; cache: false }", QUrl());
        std::unique_ptr<QObject> made(component.createWithInitialProperties({{"source", source}}));
        if (!made)
            qWarning() << component.errorString();
        return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(made.release()));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        registerAllQmlTypes();
        QVERIFY(m_dir.isValid());
        QImage pixel(8, 8, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        QVERIFY(pixel.save(path(QStringLiteral("face.png"))));
        QVERIFY(QFile::link(path(QStringLiteral("face.png")), path(QStringLiteral("link-to-face.png"))));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("link-to-zero.png"))));
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.png"))).constData(), 0600) == 0);
        // A picture whose file is one byte past the limit: refused, though it would decode.
        QFile big(path(QStringLiteral("big.png")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QFile face(path(QStringLiteral("face.png")));
        QVERIFY(face.open(QIODevice::ReadOnly));
        QVERIFY(big.write(face.readAll()) > 0);
        QVERIFY(big.resize(kLargestFile + 1));
        big.close();
        QFile atLimit(path(QStringLiteral("at-limit.png")));
        QVERIFY(QFile::copy(path(QStringLiteral("big.png")), atLimit.fileName()));
        QVERIFY(atLimit.resize(kLargestFile));
    }

    void files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        QTest::newRow("picture") << path(QStringLiteral("face.png")) << kReady;
        QTest::newRow("link to a picture") << path(QStringLiteral("link-to-face.png")) << kReady;
        QTest::newRow("picture of exactly the limit") << path(QStringLiteral("at-limit.png")) << kReady;
        QTest::newRow("one byte past the limit") << path(QStringLiteral("big.png")) << kError;
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << kError;
        QTest::newRow("link to an endless device") << path(QStringLiteral("link-to-zero.png")) << kError;
        QTest::newRow("pipe nobody writes") << path(QStringLiteral("pipe.png")) << kError;
        QTest::newRow("folder") << m_dir.path() << kError;
        QTest::newRow("missing") << path(QStringLiteral("missing.png")) << kError;
    }
    void files()
    {
        QFETCH(QString, file);
        QFETCH(int, status);
        const qint64 before = residentBytes();
        const auto picture = makePicture(QUrl::fromLocalFile(file));
        QVERIFY(picture);
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), status, 10000);
        // Nothing of a device or a refused file is held: well under the 32 MB a read would take.
        if (status == kError)
            QVERIFY2(residentBytes() - before < 24 * 1024 * 1024, qPrintable(QString::number(residentBytes() - before)));
    }

    // A server that takes the connection and never answers: each request ends by its time limit
    // in the error look, the next one too.
    void silentPictureServerEndsEachRequest()
    {
        const auto ceiling = transferTimeoutCeiling();
        setTransferTimeoutCeiling(300ms);
        testing::SilentServer server;
        QVERIFY(server.start());
        const auto picture = makePicture(QUrl(server.baseUrl() + QStringLiteral("/first.png")));
        QVERIFY(picture);
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), kError, 10000);
        picture->setProperty("source", QUrl(server.baseUrl() + QStringLiteral("/second.png")));
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), kError, 10000);
        setTransferTimeoutCeiling(ceiling);
        QCOMPARE(server.requestLines().size(), 2);
        QVERIFY(server.requestLines().at(1).startsWith("GET /second.png"));
    }
};

QTEST_MAIN(TestRoundPicture)
#include "tst_round_picture.moc"
