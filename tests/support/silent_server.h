#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>

namespace gridhawk::testing {

// A peer on the loopback address that takes every connection and reads what it is sent. Unless
// told otherwise it never answers; or it answers each whole request
//   - with `answer`, that many milliseconds later (answerAfter: later than a client's timeout, say);
//   - with a 200 whose body has no end in sight (sendHugeBody): written as fast as the client
//     takes it, its length declared up front or not;
//   - with a 200 that declares a body and sends one byte of it now and then (trickle).
// Requests to a path given to answerPath are answered at once with that answer instead.
class SilentServer : public QTcpServer {
    Q_OBJECT
public:
    explicit SilentServer(QObject* parent = nullptr);
    // Listens on a free port; gives it, 0 on failure.
    quint16 start();
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    int connectionsTaken() const { return m_connections; }
    // The first line of each request ("POST /path HTTP/1.1"), in order.
    QList<QByteArray> requestLines() const { return m_requestLines; }
    int requestsTo(const QByteArray& path) const;
    void answerAfter(int ms, const QByteArray& answer)
    {
        m_answerAfterMs = ms;
        m_answer = answer;
    }
    void sendHugeBody(qint64 bytes, bool declareLength)
    {
        m_hugeBytes = bytes;
        m_declareHugeLength = declareLength;
    }
    void trickle(int intervalMs, qint64 declaredLength)
    {
        m_trickleMs = intervalMs;
        m_trickleLength = declaredLength;
    }
    void answerPath(const QByteArray& path, const QByteArray& answer) { m_pathAnswers.insert(path, answer); }
    // Body bytes of huge and trickled answers handed to the connections so far.
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }
    // A whole HTTP/1.1 answer with status 200 and this body.
    static QByteArray okAnswer(const QByteArray& body);

Q_SIGNALS:
    void requestStarted();
    void answerWritten();

private:
    void take();
    void answer(QTcpSocket* socket, const QByteArray& path);
    void pourHugeBody(QTcpSocket* socket, std::shared_ptr<qint64> left);
    void startTrickle(QTcpSocket* socket);
    int m_connections = 0;
    QList<QByteArray> m_requestLines;
    int m_answerAfterMs = -1;
    QByteArray m_answer;
    qint64 m_hugeBytes = 0;
    bool m_declareHugeLength = false;
    int m_trickleMs = 0;
    qint64 m_trickleLength = 0;
    QMap<QByteArray, QByteArray> m_pathAnswers;
    qint64 m_bodyBytesSent = 0;
};

}  // namespace gridhawk::testing
