#pragma once

#include "platform/core/export.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QUdpSocket>

#include <functional>

namespace gridhawk {

// The overlay feed's UDP listener. Bound exclusively (another socket cannot share the port), and
// to the configured address, loopback by default, so no other machine can inject race data.
// Up to maxDatagramsPerTurn pending datagrams are handed on at each readiness signal; the socket
// signals again on the next turn of the event loop while any are left, so a burst is never left
// queued and a flood never keeps the screen from drawing.
class GRIDHAWK_APP_EXPORT OverlayFeedListener : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QByteArrayView datagram)>;

    static constexpr int maxDatagramsPerTurn = 32;

    OverlayFeedListener(const QHostAddress& address, quint16 port, Handler handler, QObject* parent = nullptr);
    ~OverlayFeedListener() override;

    // Logs as the page expects; a failed bind leaves the listener not bound.
    void start();
    void stop();

    // Bound: the socket is held (also after a stream error ended the subscription).
    bool isBound() const { return m_socket != nullptr; }
    bool isSubscribed() const { return m_subscribed; }
    quint16 boundPort() const { return m_socket ? m_socket->localPort() : 0; }
    QHostAddress boundAddress() const { return m_socket ? m_socket->localAddress() : QHostAddress(); }
    quint16 configuredPort() const { return m_port; }
    // Datagrams handed on since the listener was made.
    qint64 datagramCount() const { return m_datagramCount; }

Q_SIGNALS:
    void boundChanged();

private:
    void drain();
    void onSocketError(QAbstractSocket::SocketError error);

    QHostAddress m_address;
    quint16 m_port;
    Handler m_handler;
    QPointer<QUdpSocket> m_socket;
    bool m_subscribed = false;
    qint64 m_datagramCount = 0;
    QByteArray m_buffer;
};

}  // namespace gridhawk
