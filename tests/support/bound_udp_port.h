#pragma once

#include <QUdpSocket>

#include <memory>

namespace gridhawk::testing {

// A UDP socket on a loopback port that the system chose, kept bound. A test that needs a free
// port holds this until the code under test takes the socket over (`take`), so no other test
// running at the same time can bind the port in between, as it could after a probe let it go.
class BoundUdpPort {
public:
    BoundUdpPort();

    bool isValid() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // Hands the bound socket over (null once taken). The port stays reported by port().
    std::unique_ptr<QUdpSocket> take() { return std::move(m_socket); }

private:
    std::unique_ptr<QUdpSocket> m_socket;
    quint16 m_port = 0;
};

}  // namespace gridhawk::testing
