#include "tests/support/silent_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace gridhawk::testing {

SilentServer::SilentServer(QObject* parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &SilentServer::take);
}

quint16 SilentServer::start()
{
    return listen(QHostAddress::LocalHost, 0) ? serverPort() : 0;
}

QString SilentServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

QByteArray SilentServer::okAnswer(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
}

void SilentServer::take()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        auto started = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, started] {
            const QByteArray bytes = socket->readAll();
            if (std::exchange(*started, true))
                return;
            m_requestLines.append(bytes.left(bytes.indexOf("\r\n")));
            Q_EMIT requestStarted();
            if (m_answerAfterMs < 0)
                return;
            QTimer::singleShot(m_answerAfterMs, socket, [this, socket, answer = m_answer] {
                if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write(answer);
                Q_EMIT answerWritten();
            });
        });
    }
}

}  // namespace gridhawk::testing
