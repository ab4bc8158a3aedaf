/*
 * Runs a fake HTTP server on loopback that records each request's first line and then answers, or
 * deliberately doesn't. take gives every connection its own receive buffer and answers each
 * request once its head and declared body have fully arrived. answer picks one reply mode, in this
 * order: a fixed per-path answer, an endless body, a trickled body, a delayed answer, or silence.
 * The huge and trickled modes count the body bytes they hand to sockets in m_bodyBytesSent.
 */
#include "tests/support/silent_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace gridhawk::testing {

namespace {
constexpr qint64 kChunk = 1024 * 1024;
// The huge body is written in chunks while less than this waits in the socket: its memory stays
// small and the count of bytes sent says how much the client took.
constexpr qint64 kMostQueued = 4 * 1024 * 1024;

// Each extra header must end in "\r\n"; the final "\r\n" written here ends the head.
QByteArray okHead(const QByteArray& extraHeaders)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extraHeaders + "\r\n";
}

// The length of the request in `bytes` once it has come whole (head and declared body), else -1.
qint64 wholeRequestLength(const QByteArray& bytes)
{
    // The head ends at the first empty line; until it arrives the request counts as incomplete.
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return -1;
    qint64 bodyLength = 0;
    for (const QByteArray& line : bytes.left(headEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // The header name is matched case-insensitively, and mid(15) skips "content-length:". A
        // missing or unparsable value means no body, and the last such header wins.
        if (trimmed.toLower().startsWith("content-length:"))
            bodyLength = trimmed.mid(15).trimmed().toLongLong();
    }
    // With the blank line at offset 40 and Content-Length 10, the request is whole once 54 bytes
    // have arrived.
    const qint64 whole = headEnd + 4 + bodyLength;
    return bytes.size() >= whole ? whole : -1;
}
}  // namespace

SilentServer::SilentServer(QObject* parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &SilentServer::take);
}

quint16 SilentServer::start()
{
    // Port 0 lets the system pick a free port.
    return listen(QHostAddress::LocalHost, 0) ? serverPort() : 0;
}

QString SilentServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

int SilentServer::requestsTo(const QByteArray& path) const
{
    int n = 0;
    // value(1) is the path in "POST /path HTTP/1.1"; a line without a second token gives an empty
    // path.
    for (const QByteArray& line : m_requestLines)
        n += line.split(' ').value(1) == path ? 1 : 0;
    return n;
}

QByteArray SilentServer::okAnswer(const QByteArray& body)
{
    return okHead("Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n") + body;
}

void SilentServer::take()
{
    while (QTcpSocket* socket = nextPendingConnection()) {
        ++m_connections;
        // Parenting the socket to the server deletes it along with the server.
        socket->setParent(this);
        // What came of the request so far; emptied once it came whole.
        auto received = std::make_shared<QByteArray>();
        // Shared pointers let every run of the lambda below see the same per-connection buffer and
        // flag.
        auto started = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received, started] {
            received->append(socket->readAll());
            if (!std::exchange(*started, true)) {
                m_requestLines.append(received->left(received->indexOf("\r\n")));
                Q_EMIT requestStarted();
            }
            const qint64 whole = wholeRequestLength(*received);
            if (whole < 0)
                return;
            const QByteArray path = received->left(received->indexOf("\r\n")).split(' ').value(1);
            // Removing only the request just handled leaves any next request on this connection to
            // be parsed from what follows.
            received->remove(0, whole);
            answer(socket, path);
        });
    }
}

void SilentServer::answer(QTcpSocket* socket, const QByteArray& path)
{
    if (m_pathAnswers.contains(path)) {
        socket->write(m_pathAnswers.value(path));
        return;
    }
    if (m_hugeBytes > 0) {
        socket->write(okHead(m_declareHugeLength ? "Content-Length: " + QByteArray::number(m_hugeBytes) + "\r\n"
                                                 : QByteArray("Connection: close\r\n")));
        auto left = std::make_shared<qint64>(m_hugeBytes);
        // Each bytesWritten refills the queue, so the body goes out only as fast as the client
        // reads it.
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, left] { pourHugeBody(socket, left); });
        pourHugeBody(socket, left);
        return;
    }
    if (m_trickleMs > 0) {
        startTrickle(socket);
        return;
    }
    // The default of -1 means the request is never answered.
    if (m_answerAfterMs < 0)
        return;
    // The timer belongs to the socket, so it is dropped if the socket goes away first.
    // answerWritten fires even when the client has already gone.
    QTimer::singleShot(m_answerAfterMs, socket, [this, socket, answer = m_answer] {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write(answer);
        Q_EMIT answerWritten();
    });
}

void SilentServer::pourHugeBody(QTcpSocket* socket, std::shared_ptr<qint64> left)
{
    while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kMostQueued) {
        const qint64 size = std::min(kChunk, *left);
        socket->write(QByteArray(size, 'x'));
        *left -= size;
        m_bodyBytesSent += size;
    }
    // With no declared length, the end of the body is marked by closing the connection, but only
    // once everything queued has been written.
    if (*left == 0 && !m_declareHugeLength && socket->bytesToWrite() == 0)
        socket->disconnectFromHost();
}

void SilentServer::startTrickle(QTcpSocket* socket)
{
    socket->write(okHead("Content-Length: " + QByteArray::number(m_trickleLength) + "\r\n"));
    auto* timer = new QTimer(socket);
    auto left = std::make_shared<qint64>(m_trickleLength);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, left] {
        // The timer stops once the client is gone or the declared length has been sent in full.
        if (socket->state() != QAbstractSocket::ConnectedState || *left == 0) {
            timer->stop();
            return;
        }
        socket->write("x");
        --*left;
        ++m_bodyBytesSent;
    });
    timer->start(m_trickleMs);
}

}  // namespace gridhawk::testing
