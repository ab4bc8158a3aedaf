#include "app/crew_chief/crew_telemetry_hub.h"
#include "tests/support/bound_udp_port.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <array>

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
    // Each datagram reaches one subscriber, as it would reach one of two sockets on the port: the
    // newest the receiver choice prefers, else the newest of all; the rest get nothing.
    void eachDatagramReachesOneSubscriber_data()
    {
        QTest::addColumn<int>("preferred");  // index of the preferred subscriber, -1: no choice set, -2: none preferred
        QTest::addColumn<bool>("cancelPreferred");
        QTest::addColumn<int>("receiver");
        QTest::newRow("no choice: the newest") << -1 << false << 2;
        QTest::newRow("none preferred: the newest") << -2 << false << 2;
        QTest::newRow("the preferred, though older") << 0 << false << 0;
        QTest::newRow("the preferred has gone: the newest") << 1 << true << 2;
    }
    void eachDatagramReachesOneSubscriber()
    {
        QFETCH(int, preferred);
        QFETCH(bool, cancelPreferred);
        QFETCH(int, receiver);
        CrewTelemetryHub hub;
        const quint16 port = servedFreePort(hub);
        QVERIFY(port != 0);
        QObject owners[3];
        QList<CrewTelemetrySubscription*> subscriptions;
        std::array<Received, 3> received;
        for (int i = 0; i < 3; ++i) {
            QString error;
            subscriptions << hub.subscribe(QHostAddress::LocalHost, port, &owners[i], &error);
            QVERIFY2(subscriptions.last(), qPrintable(error));
            received[i].follow(subscriptions.last());
        }
        QCOMPARE(hub.subscriberCount(port), 3);
        if (preferred != -1) {
            QObject* wanted = preferred >= 0 ? &owners[preferred] : nullptr;
            hub.setReceiverChoice([wanted](const CrewTelemetrySubscription& s) { return s.parent() == wanted; });
        }
        if (cancelPreferred)
            subscriptions.at(preferred)->cancel();

        QList<QByteArray> sent;
        for (int i = 0; i < 20; ++i)
            sent << QByteArray("{\"n\": ") + QByteArray::number(i) + '}';
        for (const QByteArray& d : sent)
            send(port, d);
        QTRY_COMPARE(received[receiver].datagrams.size(), sent.size());
        QCOMPARE(received[receiver].datagrams, sent);  // in arrival order
        // Once the last has arrived at one, any other would have had the first.
        for (int i = 0; i < 3; ++i) {
            if (i != receiver)
                QCOMPARE(received[i].datagrams.size(), 0);
        }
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

    // A flood queued in the socket is read a few dozen datagrams per turn of the event loop, so
    // timers (and the screen's frames) run in between; every datagram still arrives, in order.
    void floodIsReadOverManyTurns()
    {
        if (systemReceiveBufferLimit() < 4 * 1024 * 1024)
            QSKIP("the system caps receive buffers below what the flood needs (net.core.rmem_max)");
        CrewTelemetryHub hub;
        const quint16 port = servedFreePort(hub);
        QObject owner;
        auto* subscription = hub.subscribe(QHostAddress::LocalHost, port, &owner);
        QVERIFY(subscription);
        // A timer that fires on every turn of the event loop counts the turns; each datagram
        // notes the turn it was handled in.
        int turn = 0;
        QTimer everyTurn;
        everyTurn.setInterval(0);
        QObject::connect(&everyTurn, &QTimer::timeout, [&turn] { ++turn; });
        QMap<int, int> perTurn;
        QList<QByteArray> received;
        QObject::connect(subscription, &CrewTelemetrySubscription::datagramReceived, [&](const QByteArray& d) {
            received << d;
            ++perTurn[turn];
        });
        const int count = 2000;
        QUdpSocket sender;
        for (int i = 0; i < count; ++i) {
            const QByteArray datagram = QByteArray::number(i);
            QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, port), qint64(datagram.size()));
        }
        everyTurn.start();
        QTRY_COMPARE(received.size(), count);
        QCOMPARE(received.first(), QByteArray("0"));
        QCOMPARE(received.last(), QByteArray::number(count - 1));
        int most = 0;
        for (int n : std::as_const(perTurn))
            most = std::max(most, n);
        QVERIFY2(most <= CrewTelemetryHub::maxDatagramsPerTurn, qPrintable(QStringLiteral("%1 in one turn").arg(most)));
        QVERIFY(perTurn.size() >= count / CrewTelemetryHub::maxDatagramsPerTurn);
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

    void receiverMayCancelWhileHandling()
    {
        CrewTelemetryHub hub;
        const quint16 port = servedFreePort(hub);
        QObject owner;
        auto* a = hub.subscribe(QHostAddress::LocalHost, port, &owner);
        auto* b = hub.subscribe(QHostAddress::LocalHost, port, &owner);
        int seenByA = 0;
        connect(b, &CrewTelemetrySubscription::datagramReceived, [&] {
            a->cancel();
            b->cancel();
        });
        connect(a, &CrewTelemetrySubscription::datagramReceived, [&] { ++seenByA; });
        send(port, "one");
        send(port, "two");
        QTRY_VERIFY(!hub.isBound(port));
        QCOMPARE(seenByA, 0);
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
