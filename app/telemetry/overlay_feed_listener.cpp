#include "app/telemetry/overlay_feed_listener.h"

#include "app/telemetry/telemetry_log.h"
#include "platform/core/console.h"

#include <QVariant>

namespace gridhawk {

namespace {
// Room for bursts at 360 datagrams a second while the event loop is busy elsewhere.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
constexpr qint64 kMaxDatagramBytes = 65536;
}  // namespace

OverlayFeedListener::OverlayFeedListener(const QHostAddress& address, quint16 port, Handler handler, QObject* parent)
    : QObject(parent), m_address(address), m_port(port), m_handler(std::move(handler))
{
}

OverlayFeedListener::~OverlayFeedListener()
{
    if (m_socket) {
        m_socket->close();
        delete m_socket;
    }
}

void OverlayFeedListener::start()
{
    if (m_socket) {
        telemetry::logged(QStringLiteral("⚠️ UDP Listener is already running! Skipping reinitialization."));
        return;
    }
    telemetry::logged(QStringLiteral("🔄 Binding UDP socket..."));
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(m_address, m_port, QAbstractSocket::DontShareAddress)) {
        telemetry::logged(QStringLiteral("❌ Error setting up overlay telemetry listener: ") + socket->errorString());
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(kReceiveBufferBytes));
    m_socket = socket;
    telemetry::logged(QStringLiteral("✅ UDP Listener BOUND on port overlay %1").arg(socket->localPort()));
    connect(socket, &QUdpSocket::readyRead, this, &OverlayFeedListener::drain);
    connect(socket, &QUdpSocket::errorOccurred, this, &OverlayFeedListener::onSocketError);
    m_subscribed = true;
    Q_EMIT boundChanged();
    // Datagrams that came between the bind and the connection would otherwise wait for the next one.
    drain();
}

void OverlayFeedListener::stop()
{
    if (!m_socket) {
        printLine(QStringLiteral("⚠️ No active UDP listener to stop."));
        return;
    }
    QUdpSocket* socket = m_socket;
    m_socket = nullptr;
    m_subscribed = false;
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    printLine(QStringLiteral("🔴 Stopped UDP listener."));
    Q_EMIT boundChanged();
}

void OverlayFeedListener::drain()
{
    QUdpSocket* socket = m_socket;
    for (int handled = 0; handled < maxDatagramsPerTurn && socket && m_subscribed && socket->hasPendingDatagrams(); ++handled) {
        const qint64 size = socket->pendingDatagramSize();
        m_buffer.resize(qBound<qint64>(1, size, kMaxDatagramBytes));
        const qint64 read = socket->readDatagram(m_buffer.data(), m_buffer.size());
        if (read < 0)
            break;  // reported through errorOccurred
        ++m_datagramCount;
        m_handler(QByteArrayView(m_buffer.constData(), read));
        socket = m_socket;  // the handler may have stopped the listener
    }
}

void OverlayFeedListener::onSocketError(QAbstractSocket::SocketError error)
{
    if (!m_socket || !m_subscribed)
        return;
    // An ICMP "port unreachable" echo of a datagram this socket never sent is no reason to stop
    // listening; everything else ends the subscription, as a stream error does.
    if (error == QAbstractSocket::ConnectionRefusedError)
        return;
    telemetry::logged(QStringLiteral("❌ UDP Listener Error: ") + m_socket->errorString());
    m_subscribed = false;
    disconnect(m_socket, &QUdpSocket::readyRead, this, &OverlayFeedListener::drain);
}

}  // namespace gridhawk
