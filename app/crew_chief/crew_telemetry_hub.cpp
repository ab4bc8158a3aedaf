#include "app/crew_chief/crew_telemetry_hub.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>

namespace gridhawk {

namespace {
// Room for bursts at 360 datagrams a second while the GUI thread is busy drawing (the system's
// default buffer holds well under a tenth of a second of the crew feed).
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
}  // namespace

CrewTelemetrySubscription::CrewTelemetrySubscription(CrewTelemetryHub* hub, quint16 port, QObject* parent)
    : QObject(parent), m_hub(hub), m_port(port)
{
}

CrewTelemetrySubscription::~CrewTelemetrySubscription()
{
    cancel();
}

void CrewTelemetrySubscription::cancel()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_hub)
        m_hub->unsubscribe(this);
}

void CrewTelemetrySubscription::end()
{
    m_active = false;
    m_hub = nullptr;
}

CrewTelemetryHub::CrewTelemetryHub(QObject* parent) : QObject(parent) { }

CrewTelemetryHub::~CrewTelemetryHub()
{
    // The program ending is no unexpected stop of a listener.
    const bool quitting = QCoreApplication::closingDown();
    const auto ports = m_sockets;
    m_sockets.clear();
    for (const Port& port : ports) {
        for (const auto& subscription : port.subscribers) {
            if (subscription) {
                subscription->end();
                if (!quitting)
                    Q_EMIT subscription->finished();
            }
        }
        delete port.socket;
    }
}

CrewTelemetryHub& CrewTelemetryHub::instance()
{
    // Owned by the application object so that its sockets close before the event loop goes.
    static QPointer<CrewTelemetryHub> hub;
    if (!hub)
        hub = new CrewTelemetryHub(QCoreApplication::instance());
    return *hub;
}

CrewTelemetrySubscription* CrewTelemetryHub::subscribe(const QHostAddress& address, quint16 port, QObject* owner,
                                                       QString* error)
{
    auto it = m_sockets.find(port);
    if (it == m_sockets.end()) {
        auto* socket = new QUdpSocket(this);
        // Not shared: a second program on the port must fail to bind, not steal datagrams.
        if (!socket->bind(address, port, QAbstractSocket::DontShareAddress)) {
            if (error)
                *error = socket->errorString();
            delete socket;
            return nullptr;
        }
        it = serve(port, socket);
    }
    auto* subscription = new CrewTelemetrySubscription(this, port, owner);
    it->subscribers.append(subscription);
    return subscription;
}

bool CrewTelemetryHub::adopt(std::unique_ptr<QUdpSocket> socket)
{
    if (!socket || socket->state() != QAbstractSocket::BoundState || m_sockets.contains(socket->localPort()))
        return false;
    QUdpSocket* adopted = socket.release();
    adopted->setParent(this);
    serve(adopted->localPort(), adopted);
    return true;
}

QHash<quint16, CrewTelemetryHub::Port>::iterator CrewTelemetryHub::serve(quint16 port, QUdpSocket* socket)
{
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(kReceiveBufferBytes));
    connect(socket, &QUdpSocket::readyRead, this, [this, port] { readPending(port); });
    connect(socket, &QUdpSocket::errorOccurred, this, [this, port, socket] { failSocket(port, socket->errorString()); });
    return m_sockets.insert(port, Port{socket, {}});
}

int CrewTelemetryHub::receiveBufferBytes(quint16 port) const
{
    const auto it = m_sockets.constFind(port);
    return it == m_sockets.cend() ? 0 : it->socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

int CrewTelemetryHub::subscriberCount(quint16 port) const
{
    const auto it = m_sockets.constFind(port);
    return it == m_sockets.cend() ? 0 : static_cast<int>(it->subscribers.size());
}

void CrewTelemetryHub::unsubscribe(CrewTelemetrySubscription* subscription)
{
    const auto it = m_sockets.find(subscription->port());
    if (it == m_sockets.end())
        return;
    it->subscribers.removeIf([subscription](const QPointer<CrewTelemetrySubscription>& s) {
        return !s || s == subscription;
    });
    if (it->subscribers.isEmpty()) {
        QUdpSocket* socket = it->socket;
        m_sockets.erase(it);
        socket->close();
        // May run inside this socket's own readyRead handler (a subscriber stops on a datagram).
        socket->deleteLater();
    }
}

// The rest of a flood waits for the next readiness signal: reading a datagram re-arms the socket's
// notifier, so it comes on the next turn of the event loop while any datagram is left.
void CrewTelemetryHub::readPending(quint16 port)
{
    for (int read = 0; read < maxDatagramsPerTurn; ++read) {
        const auto it = m_sockets.constFind(port);
        if (it == m_sockets.cend() || !it->socket->hasPendingDatagrams())
            return;
        const QNetworkDatagram datagram = it->socket->receiveDatagram();
        if (!datagram.isValid())
            return;
        ++m_datagramCounts[port];
        // The receiver may cancel itself or others while handling the datagram.
        if (QPointer<CrewTelemetrySubscription> receiver = receiverOf(*it))
            Q_EMIT receiver->datagramReceived(datagram.data());
    }
}

CrewTelemetrySubscription* CrewTelemetryHub::receiverOf(const Port& port) const
{
    CrewTelemetrySubscription* newest = nullptr;
    for (auto it = port.subscribers.crbegin(); it != port.subscribers.crend(); ++it) {
        CrewTelemetrySubscription* subscription = it->data();
        if (!subscription || !subscription->isActive())
            continue;
        if (!m_receiverChoice || m_receiverChoice(*subscription))
            return subscription;
        if (!newest)
            newest = subscription;
    }
    return newest;
}

void CrewTelemetryHub::failSocket(quint16 port, const QString& error)
{
    const auto it = m_sockets.find(port);
    if (it == m_sockets.end())
        return;
    const Port failed = *it;
    m_sockets.erase(it);
    failed.socket->close();
    failed.socket->deleteLater();
    for (const auto& subscription : failed.subscribers) {
        if (subscription) {
            subscription->end();
            Q_EMIT subscription->errorOccurred(error);
        }
    }
}

}  // namespace gridhawk
