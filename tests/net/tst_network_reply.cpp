// The one wait for an HTTP reply: a peer that takes the connection and never answers, one that
// answers after the timeout, one that answers at once, one that trickles, one whose answer goes
// past the cap; the reply released afterwards.

#include "app/shell/dashboard/gif_service.h"
#include "platform/net/network_reply.h"
#include "tests/support/run_task.h"
#include "tests/support/silent_server.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QThread>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;
using namespace std::chrono_literals;

namespace {

// Runs what was posted for later, deletions included, so that a reply released late is gone.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QNetworkRequest requestTo(const SilentServer& server, const QString& path = QStringLiteral("/x"))
{
    return QNetworkRequest(QUrl(server.baseUrl() + path));
}

// Limits of which only the idle one can end a request in a test.
RequestLimits idleLimit(std::chrono::milliseconds idle)
{
    return {idle, 60s, limits::MiB};
}

}  // namespace

class TestNetworkReply : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        setTransferTimeoutCeiling(0ms);
        setDeadlineCeiling(0ms);
    }

    void aPeerThatNeverAnswersEndsTheWait_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<bool>("multipart");
        QTest::newRow("GET") << QByteArray("GET") << false;
        QTest::newRow("POST") << QByteArray("POST") << false;
        QTest::newRow("POST form") << QByteArray("POST") << true;
        QTest::newRow("PUT") << QByteArray("PUT") << false;
        QTest::newRow("DELETE") << QByteArray("DELETE") << false;
    }
    void aPeerThatNeverAnswersEndsTheWait()
    {
        QFETCH(QByteArray, verb);
        QFETCH(bool, multipart);
        SilentServer server;
        QVERIFY(server.start());
        QNetworkAccessManager network;
        HttpBody body = QByteArray("{}");
        if (multipart) {
            auto* parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart field;
            field.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"model\""));
            field.setBody("m");
            parts->append(field);
            body = parts;
        }
        QNetworkRequest request = requestTo(server);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const HttpReply reply = runTask(sendRequest(network, request, verb, body, idleLimit(200ms)));
        QCOMPARE(reply.status, 0);
        QVERIFY(!reply.answered());
        QCOMPARE(reply.error, QNetworkReply::OperationCanceledError);
        QCOMPARE(reply.errorText, QStringLiteral("Operation canceled"));
        QCOMPARE(server.requestLines(), QList<QByteArray>{verb + " /x HTTP/1.1"});
        settle();
        QVERIFY(network.findChildren<QNetworkReply*>().isEmpty());
    }

    // The answer comes after the client gave up: the wait ends once, at the timeout, and the late
    // answer changes nothing.
    void anAnswerAfterTheTimeoutIsNotTaken()
    {
        SilentServer server;
        QVERIFY(server.start());
        server.answerAfter(400, SilentServer::okAnswer("{\"late\":true}"));
        QSignalSpy late(&server, &SilentServer::answerWritten);
        QNetworkAccessManager network;
        int ends = 0;
        HttpReply reply;
        [](QNetworkAccessManager& network, QNetworkRequest request, HttpReply& reply, int& ends) -> QCoro::Task<> {
            auto sending = sendRequest(network, request, "GET", {}, idleLimit(150ms));
            reply = co_await std::move(sending);
            ++ends;
        }(network, requestTo(server), reply, ends);
        QTRY_COMPARE(ends, 1);
        QCOMPARE(reply.errorText, QStringLiteral("Operation canceled"));
        QVERIFY(reply.body.isEmpty());
        QTRY_COMPARE(late.count(), 1);
        settle();
        QCOMPARE(ends, 1);
        QVERIFY(network.findChildren<QNetworkReply*>().isEmpty());
    }

    // A real client's request, the GIF list, to a service that answers only after the timeout:
    // the caller is told the service cannot be reached, and the late answer is not taken.
    void aClientIsToldOnceWhenTheAnswerComesLate()
    {
        SilentServer server;
        QVERIFY(server.start());
        server.answerAfter(400, SilentServer::okAnswer("{\"data\":[]}"));
        QSignalSpy late(&server, &SilentServer::answerWritten);
        setTransferTimeoutCeiling(150ms);
        QNetworkAccessManager network;
        GifService service(QUrl(server.baseUrl()), QStringLiteral("gif-key"), &network);
        QString told;
        try {
            runTask(service.list(GifService::Kind::Stickers, QString()));
        } catch (const GifServiceError& error) {
            told = QString::fromUtf8(error.what());
        }
        QCOMPARE(told, QStringLiteral("The GIF service cannot be reached."));
        QCOMPARE(server.requestLines().value(0).left(26), QByteArray("GET /v1/stickers/trending?"));
        QTRY_COMPARE(late.count(), 1);
        settle();
        QVERIFY(network.findChildren<QNetworkReply*>().isEmpty());
    }

    // After a request that timed out, the same manager carries the next one to its answer.
    void theNextRequestIsAnswered()
    {
        SilentServer hung;
        QVERIFY(hung.start());
        SilentServer answering;
        QVERIFY(answering.start());
        answering.answerAfter(0, SilentServer::okAnswer("{\"ok\":1}"));
        QNetworkAccessManager network;
        const HttpReply timedOut = runTask(sendRequest(network, requestTo(hung), "GET", {}, idleLimit(150ms)));
        QCOMPARE(timedOut.error, QNetworkReply::OperationCanceledError);
        const HttpReply answered = runTask(sendRequest(network, requestTo(answering, QStringLiteral("/y")), "GET", {}, idleLimit(5s)));
        QCOMPARE(answered.status, 200);
        QCOMPARE(answered.error, QNetworkReply::NoError);
        QCOMPARE(answered.body, QByteArray("{\"ok\":1}"));
        QCOMPARE(answering.requestLines(), QList<QByteArray>{"GET /y HTTP/1.1"});
        settle();
        QVERIFY(network.findChildren<QNetworkReply*>().isEmpty());
    }

    // A reply aborted by its owner before the wait began still ends the wait.
    void aReplyAbortedBeforeTheWaitEndsIt()
    {
        SilentServer server;
        QVERIFY(server.start());
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(withTransferTimeout(requestTo(server), 60s));
        reply->abort();
        const HttpReply answer = runTask(awaitReply(reply), 2000);
        QCOMPARE(answer.error, QNetworkReply::OperationCanceledError);
        settle();
        QVERIFY(network.findChildren<QNetworkReply*>().isEmpty());
    }

    void theCeilingShortensLongerLimitsOnly_data()
    {
        QTest::addColumn<int>("ceilingMs");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("expectedMs");
        QTest::newRow("no ceiling") << 0 << 60000 << 60000;
        QTest::newRow("ceiling below") << 300 << 60000 << 300;
        QTest::newRow("ceiling equal") << 15000 << 15000 << 15000;
        QTest::newRow("ceiling above") << 90000 << 15000 << 15000;
    }
    void theCeilingShortensLongerLimitsOnly()
    {
        QFETCH(int, ceilingMs);
        QFETCH(int, limitMs);
        QFETCH(int, expectedMs);
        setTransferTimeoutCeiling(std::chrono::milliseconds(ceilingMs));
        QCOMPARE(withTransferTimeout(QNetworkRequest(), std::chrono::milliseconds(limitMs)).transferTimeout(), expectedMs);
    }

    // An answer of exactly the cap is taken whole; one byte more, declared up front or only
    // arriving, ends the request as a failed one, with nothing of its body. A declared length is
    // refused before any of the body comes: the peer sends the head and then nothing, so only the
    // cap could end the wait before the idle limit.
    void anAnswerPastTheCapIsRefused_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<qint64>("bodySize");
        QTest::addColumn<QString>("told");
        QTest::newRow("exactly the cap") << QByteArray("whole") << 64 * limits::KiB << QString();
        QTest::newRow("one byte more") << QByteArray("whole") << 64 * limits::KiB + 1
                                       << QStringLiteral("the answer is larger than 64 KiB");
        QTest::newRow("declared, never sent") << QByteArray("declared") << 600 * limits::MiB
                                              << QStringLiteral("the answer is larger than 64 KiB");
        QTest::newRow("arriving without a length") << QByteArray("stream") << 600 * limits::MiB
                                                   << QStringLiteral("the answer is larger than 64 KiB");
    }
    void anAnswerPastTheCapIsRefused()
    {
        QFETCH(QByteArray, mode);
        QFETCH(qint64, bodySize);
        QFETCH(QString, told);
        SilentServer server;
        QVERIFY(server.start());
        if (mode == "whole")
            server.answerAfter(0, SilentServer::okAnswer(QByteArray(bodySize, 'x')));
        else if (mode == "declared")
            server.trickle(60000, bodySize);
        else
            server.sendHugeBody(bodySize, false);
        QNetworkAccessManager network;
        const HttpReply reply =
            runTask(sendRequest(network, requestTo(server), "GET", {}, RequestLimits{30s, 60s, 64 * limits::KiB}), 15000);
        if (told.isEmpty()) {
            QCOMPARE(reply.status, 200);
            QCOMPARE(reply.error, QNetworkReply::NoError);
            QCOMPARE(reply.body.size(), bodySize);
            QVERIFY(!reply.overLimit);
        } else {
            QCOMPARE(reply.status, 0);
            QCOMPARE(reply.error, QNetworkReply::OperationCanceledError);
            QCOMPARE(reply.errorText, told);
            QVERIFY(reply.body.isEmpty());
            QVERIFY(reply.overLimit);
            // What the client took before it stopped is bounded by the cap and the sockets' buffers.
            if (mode == "stream") {
                QVERIFY2(server.bodyBytesSent() < 32 * limits::MiB,
                         qPrintable(QStringLiteral("%1 bytes sent").arg(server.bodyBytesSent())));
            }
        }
        settle();
        QVERIFY(network.findChildren<QNetworkReply*>().isEmpty());
    }

    // A byte every 50 ms never lets the idle limit pass; the deadline ends the request, with what
    // came of the body dropped. The deadline grows by an upload's time in whole seconds at the
    // slowest rate waited for (32 KiB at 16 KiB a second: 2 s; 16 KiB less a byte: none), and the
    // ceiling cuts every deadline in tests.
    void aTricklingPeerEndsAtTheDeadline_data()
    {
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("ceilingMs");
        QTest::addColumn<int>("uploadBytes");
        QTest::addColumn<QString>("told");
        QTest::newRow("download") << 400 << 0 << 0 << QStringLiteral("the answer took longer than 0.4 s");
        QTest::newRow("upload") << 400 << 0 << 32 * 1024 << QStringLiteral("the answer took longer than 2.4 s");
        QTest::newRow("upload under a second") << 400 << 0 << 16 * 1024 - 1
                                               << QStringLiteral("the answer took longer than 0.4 s");
        QTest::newRow("ceiling") << 60000 << 600 << 0 << QStringLiteral("the answer took longer than 0.6 s");
        QTest::newRow("whole seconds") << 1000 << 0 << 0 << QStringLiteral("the answer took longer than 1 s");
    }
    void aTricklingPeerEndsAtTheDeadline()
    {
        QFETCH(int, deadlineMs);
        QFETCH(int, ceilingMs);
        QFETCH(int, uploadBytes);
        QFETCH(QString, told);
        setDeadlineCeiling(std::chrono::milliseconds(ceilingMs));
        SilentServer server;
        QVERIFY(server.start());
        server.trickle(50, 1000);
        QNetworkAccessManager network;
        const QByteArray verb = uploadBytes > 0 ? "POST" : "GET";
        const RequestLimits tight{300ms, std::chrono::milliseconds(deadlineMs), limits::MiB};
        const HttpReply reply =
            runTask(sendRequest(network, requestTo(server), verb, QByteArray(uploadBytes, 'u'), tight), 15000);
        QCOMPARE(reply.status, 0);
        QCOMPARE(reply.error, QNetworkReply::OperationCanceledError);
        QCOMPARE(reply.errorText, told);
        QVERIFY(reply.overLimit);
        QVERIFY(reply.body.isEmpty());
        QVERIFY(server.bodyBytesSent() > 0);
        settle();
        QVERIFY(network.findChildren<QNetworkReply*>().isEmpty());
    }

    // A peer in another process pours its answer as fast as the machine allows while this
    // thread is busy for a second and a half, as a loaded GUI thread is: Qt's network thread
    // reads ahead only a little, so what the peer managed to send stays near the cap, however
    // long this thread is away.
    void aBusyClientIsNotReadAhead()
    {
        // Answers one request with an endless body (at most 512 MiB) and prints what it sent.
        const QString pour = QStringLiteral(
            "import socket,sys\n"
            "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(1)\n"
            "print(s.getsockname()[1], flush=True)\n"
            "c,_=s.accept(); c.recv(65536)\n"
            "sent=0\n"
            "try:\n"
            "  c.sendall(b'HTTP/1.1 200 OK\\r\\nContent-Type: application/octet-stream\\r\\n\\r\\n')\n"
            "  chunk=b'x'*(1<<20)\n"
            "  while sent < (512<<20):\n"
            "    c.sendall(chunk); sent+=len(chunk)\n"
            "except OSError: pass\n"
            "print(sent, flush=True)\n");
        QProcess peer;
        peer.start(QStringLiteral("python3"), {QStringLiteral("-c"), pour});
        QVERIFY(peer.waitForReadyRead(10000));
        const int port = peer.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        QNetworkAccessManager network;
        auto task = sendRequest(network, QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))), "GET", {},
                                RequestLimits{30s, 60s, 64 * limits::KiB});
        QThread::msleep(1500);
        const HttpReply reply = runTask(std::move(task), 15000);
        QCOMPARE(reply.errorText, QStringLiteral("the answer is larger than 64 KiB"));
        QVERIFY(peer.waitForFinished(10000));
        const qint64 sent = peer.readAll().trimmed().toLongLong();
        QVERIFY2(sent < 32 * limits::MiB, qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
        settle();
    }

    // The peer sends its status line and head, then nothing: the idle limit ends the request, and
    // a 200 with part of a body is no answer.
    void anAnswerCutWithinItsBodyIsNoAnswer()
    {
        SilentServer server;
        QVERIFY(server.start());
        server.trickle(60000, 1000);
        QNetworkAccessManager network;
        const HttpReply reply = runTask(sendRequest(network, requestTo(server), "GET", {}, idleLimit(200ms)), 15000);
        QCOMPARE(reply.status, 0);
        QVERIFY(!reply.answered());
        QCOMPARE(reply.errorText, QStringLiteral("Operation canceled"));
        QVERIFY(!reply.overLimit);
        settle();
    }
};

QTEST_GUILESS_MAIN(TestNetworkReply)
#include "tst_network_reply.moc"
