#pragma once

#include "platform/core/export.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QUdpSocket;

namespace gridhawk {

class CrewTelemetryHub;

// One listener's place on a shared socket. Datagrams arrive as signals on the GUI thread, in
// arrival order. Deleting the subscription (or calling cancel) stops delivery; the socket closes
// when its last subscription goes.
class GRIDHAWK_APP_EXPORT CrewTelemetrySubscription : public QObject {
    Q_OBJECT
public:
    ~CrewTelemetrySubscription() override;

    quint16 port() const { return m_port; }
    bool isActive() const { return m_active; }
    void cancel();

Q_SIGNALS:
    void datagramReceived(const QByteArray& datagram);
    // The socket failed; the subscription has ended.
    void errorOccurred(const QString& error);
    // The socket went away without an error (the hub was torn down); the subscription has ended.
    void finished();

private:
    friend class CrewTelemetryHub;
    CrewTelemetrySubscription(CrewTelemetryHub* hub, quint16 port, QObject* parent);
    void end();

    QPointer<CrewTelemetryHub> m_hub;
    quint16 m_port = 0;
    bool m_active = true;
};

// Shares one UDP socket per port among every crew chief state that listens on it. Each datagram
// reaches one subscriber, as it would reach one of two sockets bound to the same port: every
// subscriber that handles it makes its own race call, and one packet must never be spoken, and
// paid for, more than once. The receiver is the newest subscriber the receiver choice prefers,
// or the newest of all when it prefers none.
class GRIDHAWK_APP_EXPORT CrewTelemetryHub : public QObject {
    Q_OBJECT
public:
    explicit CrewTelemetryHub(QObject* parent = nullptr);
    ~CrewTelemetryHub() override;

    // The app's hub.
    static CrewTelemetryHub& instance();

    // Datagrams read from one socket in one turn of the event loop. A flood (thousands queued in
    // the receive buffer) is read over many turns, with the screen's frames and timers between.
    static constexpr int maxDatagramsPerTurn = 32;

    // Subscribes to the datagrams of `port`, binding it on `address` when no subscriber has it
    // yet (an already bound port keeps its first address). Returns nullptr and sets `error` when
    // the port cannot be bound. The subscription belongs to `owner`.
    CrewTelemetrySubscription* subscribe(const QHostAddress& address, quint16 port, QObject* owner,
                                         QString* error = nullptr);

    // Serves the port of a socket that is already bound (one handed over by whoever reserved the
    // port) instead of binding it again; its subscribers come with subscribe(). False, and the
    // socket is dropped, when it is not bound or its port is served already.
    bool adopt(std::unique_ptr<QUdpSocket> socket);

    // Which subscribers are preferred as the receiver of a datagram (none set: no preference).
    using ReceiverChoice = std::function<bool(const CrewTelemetrySubscription&)>;
    void setReceiverChoice(ReceiverChoice choice) { m_receiverChoice = std::move(choice); }

    int subscriberCount(quint16 port) const;
    bool isBound(quint16 port) const { return m_sockets.contains(port); }
    // The receive buffer the system gives the port's socket (0 when not bound).
    int receiveBufferBytes(quint16 port) const;
    // Datagrams read from `port` since the hub first served it (kept across re-binds).
    qint64 datagramCount(quint16 port) const { return m_datagramCounts.value(port); }

private:
    friend class CrewTelemetrySubscription;
    void unsubscribe(CrewTelemetrySubscription* subscription);
    void readPending(quint16 port);
    void failSocket(quint16 port, const QString& error);

    struct Port {
        QUdpSocket* socket = nullptr;
        QList<QPointer<CrewTelemetrySubscription>> subscribers;
    };
    QHash<quint16, Port>::iterator serve(quint16 port, QUdpSocket* socket);
    CrewTelemetrySubscription* receiverOf(const Port& port) const;

    QHash<quint16, Port> m_sockets;
    QHash<quint16, qint64> m_datagramCounts;
    ReceiverChoice m_receiverChoice;
};

}  // namespace gridhawk
