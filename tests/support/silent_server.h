#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

namespace gridhawk::testing {

// A peer that takes every connection on the loopback address, reads what it is sent and never
// answers; or, with answerAfter set, answers each request with `answer` that many milliseconds
// after its first bytes came (later than a client's timeout, say).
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
    void answerAfter(int ms, const QByteArray& answer)
    {
        m_answerAfterMs = ms;
        m_answer = answer;
    }
    // A whole HTTP/1.1 answer with status 200 and this body.
    static QByteArray okAnswer(const QByteArray& body);

Q_SIGNALS:
    void requestStarted();
    void answerWritten();

private:
    void take();
    int m_connections = 0;
    QList<QByteArray> m_requestLines;
    int m_answerAfterMs = -1;
    QByteArray m_answer;
};

}  // namespace gridhawk::testing
