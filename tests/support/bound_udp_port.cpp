/*
 * Binds to loopback port 0 so the system picks one; a failed bind leaves port 0.
 */
#include "tests/support/bound_udp_port.h"

namespace gridhawk::testing {

BoundUdpPort::BoundUdpPort() : m_socket(std::make_unique<QUdpSocket>())
{
    if (m_socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
        m_port = m_socket->localPort();
}

}  // namespace gridhawk::testing
