/*
 * Serves a canned reply for "/json" from a loopback port. The constructor installs the route,
 * listen() binds a free port, and setReply() changes what later requests get; every request is
 * counted.
 */
#include "tests/support/geolocation_fixture_server.h"

#include <QHostAddress>
#include <QHttpServerResponse>

namespace gridhawk::testing {

GeolocationFixtureServer::GeolocationFixtureServer()
{
    m_server.route(QStringLiteral("/json"), [this](const QHttpServerRequest&) {
        ++m_requests;
        return QHttpServerResponse(QByteArrayLiteral("application/json"), m_body,
                                   static_cast<QHttpServerResponse::StatusCode>(m_status));
    });
}

bool GeolocationFixtureServer::listen()
{
    // Port 0 lets the system choose; listen gives 0 on failure, and that 0 stays in m_port.
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QUrl GeolocationFixtureServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void GeolocationFixtureServer::setReply(int status, const QByteArray& body)
{
    m_status = status;
    m_body = body;
}

}  // namespace gridhawk::testing
