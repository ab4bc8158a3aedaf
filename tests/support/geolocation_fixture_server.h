#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QString>
#include <QUrl>

namespace gridhawk::testing {

// Speaks the IP-geolocation service's "/json" document on a free loopback port.
class GeolocationFixtureServer {
public:
    GeolocationFixtureServer();
    // Starts listening; false when no port could be bound.
    bool listen();
    // The base address to configure (the page appends "/json").
    QUrl baseUrl() const;
    void setReply(int status, const QByteArray& body);
    int requestCount() const { return m_requests; }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
    int m_status = 200;
    QByteArray m_body;
    int m_requests = 0;
};

}  // namespace gridhawk::testing
