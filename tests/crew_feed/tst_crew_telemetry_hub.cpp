#include "app/crew_chief/crew_telemetry_hub.h"
#include "tests/support/bound_udp_port.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

using namespace gridhawk;

namespace {

// Hands the hub a socket bound to a free port and returns the port (0 when none was free).
quint16 servedFreePort(CrewTelemetryHub& hub)
{
    testing::BoundUdpPort reserved;
    const quint16 port = reserved.port();
    return reserved.isValid() && hub.adopt(reserved.take()) ? port : 0;
}

struct Received {
    QList<QByteArray> datagrams;
    QStringList errors;
    int finished = 0;
    void follow(CrewTelemetrySubscription* subscription)
    {
        QObject::connect(subscription, &CrewTelemetrySubscription::datagramReceived,
                         [this](const QByteArray& d) { datagrams << d; });
        QObject::connect(subscription, &CrewTelemetrySubscription::errorOccurred,
                         [this](const QString& e) { errors << e; });
        QObject::connect(subscription, &CrewTelemetrySubscription::finished, [this] { ++finished; });
    }
};

void send(quint16 port, const QByteArray& data)
{
    QUdpSocket sender;
    sender.writeDatagram(data, QHostAddress::LocalHost, port);
}

// The largest receive buffer the system grants a socket (0 where it does not say).
qint64 systemReceiveBufferLimit()
{
    QFile limit(QStringLiteral("/proc/sys/net/core/rmem_max"));
    return limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toLongLong() : 0;
}

}  // namespace

class TestCrewTelemetryHub : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everySubscriberGetsEveryDatagram()
    {
        CrewTelemetryHub hub;
        const quint16 port = servedFreePort(hub);
        QVERIFY(port != 0);
        QObject ownerA;
        QObject ownerB;
        QString error;
        auto* a = hub.subscribe(QHostAddress::LocalHost, port, &ownerA, &error);
        auto* b = hub.subscribe(QHostAddress::LocalHost, port, &ownerB, &error);
        QVERIFY2(a && b, qPrintable(error));
        QCOMPARE(hub.subscriberCount(port), 2);
        Received ra;
        Received rb;
        ra.follow(a);
        rb.follow(b);

        QList<QByteArray> sent;
        for (int i = 0; i < 20; ++i)
            sent << QByteArray("{\"n\": ") + QByteArray::number(i) + '}';
        for (const QByteArray& d : sent)
            send(port, d);
        QTRY_COMPARE(ra.datagrams.size(), sent.size());
        QTRY_COMPARE(rb.datagrams.size(), sent.size());
        QCOMPARE(ra.datagrams, sent); // in arrival order
        QCOMPARE(rb.datagrams, sent);
    }

    void burstWhileBusyArrivesWhole_data()
    {
        QTest::addColumn<bool>("adopted");
        QTest::newRow("port bound by the hub") << false;
        QTest::newRow("port handed to the hub") << true;
    }
    // A second and a half of the crew feed at 360 records a second, sent while the GUI thread is
    // busy elsewhere: the socket must queue all of it. The system's default buffer holds a few
    // dozen of these datagrams.
    void burstWhileBusyArrivesWhole()
    {
        QFETCH(bool, adopted);
        const qint64 limit = systemReceiveBufferLimit();
        CrewTelemetryHub hub;
        quint16 port = 0;
        QObject owner;
        CrewTelemetrySubscription* subscription = nullptr;
        if (adopted) {
            port = servedFreePort(hub);
            subscription = hub.subscribe(QHostAddress::LocalHost, port, &owner);
        } else {
            testing::BoundUdpPort reserved;
            port = reserved.port();
            reserved.take().reset(); // free again, for the hub to bind
            subscription = hub.subscribe(QHostAddress::LocalHost, port, &owner);
        }
        QVERIFY(subscription);
        // The system doubles what it grants (its own bookkeeping) and caps it at its limit.
        const qint64 wanted = 4 * 1024 * 1024;
        QVERIFY2(hub.receiveBufferBytes(port) >= std::min(wanted, limit),
                 qPrintable(QStringLiteral("receive buffer %1 bytes").arg(hub.receiveBufferBytes(port))));
        if (limit < wanted)
            QSKIP("the system caps receive buffers below what the burst needs (net.core.rmem_max)");

        Received r;
        r.follow(subscription);
        QUdpSocket sender;
        const int count = 540;
        for (int i = 0; i < count; ++i) {
            QByteArray datagram = QByteArray::number(i) + ' ';
            datagram.append(3000, 'x');
            QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, port), qint64(datagram.size()));
        }
        QTRY_COMPARE(r.datagrams.size(), count);
        QVERIFY(r.datagrams.first().startsWith("0 "));
        QVERIFY(r.datagrams.last().startsWith(QByteArray::number(count - 1) + ' '));
        QCOMPARE(hub.datagramCount(port), qint64(count));
    }

    void emptyDatagramIsDelivered()
    {
        CrewTelemetryHub hub;
        const quint16 port = servedFreePort(hub);
        QObject owner;
        auto* s = hub.subscribe(QHostAddress::LocalHost, port, &owner);
        QVERIFY(s);
        Received r;
        r.follow(s);
        send(port, QByteArray());
        send(port, "x");
        QTRY_COMPARE(r.datagrams.size(), 2);
        QVERIFY(r.datagrams.first().isEmpty());
    }

    void socketClosesWithItsLastSubscriber()
    {
        CrewTelemetryHub hub;
        const quint16 port = servedFreePort(hub);
        auto owner = std::make_unique<QObject>();
        QObject other;
        auto* a = hub.subscribe(QHostAddress::LocalHost, port, owner.get());
        auto* b = hub.subscribe(QHostAddress::LocalHost, port, &other);
        QVERIFY(a && b);
        Received rb;
        rb.follow(b);
        owner.reset(); // ends subscription a with its owner
        QCOMPARE(hub.subscriberCount(port), 1);
        send(port, "still here");
        QTRY_COMPARE(rb.datagrams.size(), 1);

        b->cancel();
        QVERIFY(!hub.isBound(port));
        QVERIFY(!b->isActive());
        // The port is free again for anyone.
        QTRY_VERIFY(QUdpSocket().bind(QHostAddress::LocalHost, port));
        // Only a bound socket is served.
        QVERIFY(!hub.adopt(std::make_unique<QUdpSocket>()));
    }

    void subscriberMayCancelWhileHandling()
    {
        CrewTelemetryHub hub;
        const quint16 port = servedFreePort(hub);
        QObject owner;
        auto* a = hub.subscribe(QHostAddress::LocalHost, port, &owner);
        auto* b = hub.subscribe(QHostAddress::LocalHost, port, &owner);
        int seenByB = 0;
        connect(a, &CrewTelemetrySubscription::datagramReceived, [&] {
            a->cancel();
            b->cancel();
        });
        connect(b, &CrewTelemetrySubscription::datagramReceived, [&] { ++seenByB; });
        send(port, "one");
        QTRY_VERIFY(!hub.isBound(port));
        QCOMPARE(seenByB, 0);
    }

    void portTakenElsewhereFailsToBind()
    {
        QUdpSocket squatter;
        QVERIFY(squatter.bind(QHostAddress::LocalHost, 0));
        CrewTelemetryHub hub;
        QObject owner;
        QString error;
        QVERIFY(!hub.subscribe(QHostAddress::LocalHost, squatter.localPort(), &owner, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!hub.isBound(squatter.localPort()));
    }

    void hubTeardownFinishesSubscriptions()
    {
        QObject owner;
        Received r;
        QPointer<CrewTelemetrySubscription> s;
        {
            CrewTelemetryHub hub;
            s = hub.subscribe(QHostAddress::LocalHost, servedFreePort(hub), &owner);
            QVERIFY(s);
            r.follow(s);
        }
        QCOMPARE(r.finished, 1);
        QVERIFY(s && !s->isActive());
        s->cancel(); // safe after the hub is gone
    }
};

QTEST_GUILESS_MAIN(TestCrewTelemetryHub)
#include "tst_crew_telemetry_hub.moc"
