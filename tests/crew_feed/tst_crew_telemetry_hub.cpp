#include "app/crew_chief/crew_telemetry_hub.h"
#include "tests/support/bound_udp_port.h"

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
