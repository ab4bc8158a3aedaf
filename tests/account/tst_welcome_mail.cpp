/*
 * Checks the welcome-mail sender against a local HTTP server on the loopback address.
 * `welcomeMailUrl()` builds the endpoint from `site.baseUrl`: a trailing slash gives the same URL,
 * and an unset base gives an empty one. `sendWelcomeEmail` posts `{"email": ...}` as JSON and
 * writes exactly one console line, a success line on 200 or the status code otherwise. A refused
 * connection is also reported as one console line, and `waitFor` still returns. The tests share
 * only the global configuration, which cleanup clears.
 */
#include "app/account/welcome_mail.h"
#include "app/globals.h"
#include "platform/core/app_config.h"
#include "tests/support/console_capture.h"

#include <QCoro/QCoroTask>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QtTest>

using namespace gridhawk;

class TestWelcomeMail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // `endpointFromConfiguration` installs a configuration that lives on its own stack. Clearing
    // it here keeps later tests from seeing a pointer to a destroyed object.
    void cleanup() { setAppConfig(nullptr); }

    void endpointFromConfiguration_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("plain") << "https://example.com" << "https://example.com/wp-json/gridhawk/v1/welcome_email";
        QTest::newRow("trailing slash") << "https://example.com/" << "https://example.com/wp-json/gridhawk/v1/welcome_email";
        QTest::newRow("not set up") << "" << "";
    }
    void endpointFromConfiguration()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, endpoint);
        AppConfig config;
        if (!baseUrl.isEmpty())
            config.set(QStringLiteral("site.baseUrl"), baseUrl);
        setAppConfig(&config);
        QCOMPARE(welcomeMailUrl().toString(), endpoint);
    }

    void reply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("200") << 200 << "📧 Welcome email sent successfully.";
        QTest::newRow("500") << 500 << "⚠️ Welcome email request failed: 500";
        QTest::newRow("404") << 404 << "⚠️ Welcome email request failed: 404";
    }
    void reply()
    {
        QFETCH(int, status);
        QFETCH(QString, line);
        QHttpServer server;
        QByteArray body;
        QString contentType;
        server.route(QStringLiteral("/wp-json/gridhawk/v1/welcome_email"), QHttpServerRequest::Method::Post,
                     [&](const QHttpServerRequest& request) {
                         body = request.body();
                         contentType = QString::fromUtf8(request.value("Content-Type"));
                         return QHttpServerResponse(QByteArray("{}"), static_cast<QHttpServerResponse::StatusCode>(status));
                     });
        // Port 0 lets the system pick a free port. `listen` returns 0 on failure, which the next
        // check catches.
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        testing::ConsoleCapture console;
        QNetworkAccessManager network;
        // `waitFor` runs the coroutine to completion in a nested event loop, so the in-process
        // server can answer the request meanwhile.
        QCoro::waitFor(sendWelcomeEmail(network, QUrl(QStringLiteral("http://127.0.0.1:%1/wp-json/gridhawk/v1/welcome_email").arg(port)),
                                        QStringLiteral("ada@example.com")));
        QCOMPARE(console.lines(), QStringList{line});
        QCOMPARE(QJsonDocument::fromJson(body).object(), (QJsonObject{{"email", "ada@example.com"}}));
        QCOMPARE(contentType, QStringLiteral("application/json"));
    }

    void unreachableSiteIsReportedNotThrown()
    {
        // A port that was free a moment ago: nothing listens there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        // The port is closed before the send, so the connection is refused rather than answered.
        probe.close();
        testing::ConsoleCapture console;
        QNetworkAccessManager network;
        QCoro::waitFor(sendWelcomeEmail(network, QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)), QStringLiteral("a@b")));
        QCOMPARE(console.lines().size(), 1);
        // Only the prefix is fixed; the error text after it is not compared.
        QVERIFY(console.lines().first().startsWith(QStringLiteral("❌ Error sending welcome email: ")));
    }
};

QTEST_GUILESS_MAIN(TestWelcomeMail)
#include "tst_welcome_mail.moc"
