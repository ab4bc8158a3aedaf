/*
 * Tests the grid painter's line positions and the telemetry page's link helper, replacing the real
 * browser launch with a function that records each URL. The link helper is a shared instance that
 * reads addresses from the global app config, so the test installs a config and the fake opener
 * first, and sets both back to null at the end.
 */
#include "app/globals.h"
#include "app/overlays/grid_painter.h"
#include "app/overlays/telemetry_page_support.h"
#include "platform/core/app_config.h"
#include "tests/support/console_capture.h"

#include <QtTest>

using namespace gridhawk;

namespace {
// Every URL handed to the fake opener, in call order.
QList<QUrl> g_opened;
// What the fake opener reports back, so launch failures can be simulated.
bool g_browserWorks = true;
bool fakeBrowser(const QUrl& url)
{
    g_opened << url;
    return g_browserWorks;
}
}  // namespace

class TestPageSupport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Lines start at 0 and repeat every 50 units up to the length, with the edge included when it
    // falls on a line: 149 stops at 100.
    void gridLines_data()
    {
        QTest::addColumn<qreal>("length");
        QTest::addColumn<QList<qreal>>("lines");
        QTest::newRow("up to and including the edge") << qreal(150) << QList<qreal>{0, 50, 100, 150};
        QTest::newRow("edge between lines") << qreal(149) << QList<qreal>{0, 50, 100};
        QTest::newRow("nothing but the origin") << qreal(0) << QList<qreal>{0};
    }
    void gridLines()
    {
        QFETCH(qreal, length);
        QFETCH(QList<qreal>, lines);
        QCOMPARE(GridPainter::linePositions(length, 50), lines);
    }

    void gridWithoutSpacingDrawsNothing()
    {
        // A zero or negative spacing yields no lines rather than an endless loop.
        QVERIFY(GridPainter::linePositions(500, 0).isEmpty());
        QVERIFY(GridPainter::linePositions(500, -50).isEmpty());
    }

    void logoLinksOpenTheConfiguredAddress()
    {
        AppConfig config;
        config.set(QStringLiteral("links.partnerUrl"), QStringLiteral("https://partner.example/shop"));
        setAppConfig(&config);
        // The instance is shared across the process, so the opener and config set here must be
        // cleared before returning.
        TelemetryPageSupport& support = TelemetryPageSupport::instance();
        support.setOpenUrl(&fakeBrowser);
        g_opened.clear();
        g_browserWorks = true;

        QVERIFY(support.launch(support.partnerUrl()));
        QCOMPARE(g_opened, QList<QUrl>{QUrl(QStringLiteral("https://partner.example/shop"))});
        // With no simulator address configured, the helper is expected to give a built-in one.
        QCOMPARE(support.simulatorUrl(), QStringLiteral("https://www.iracing.com/"));

        testing::ConsoleCapture console;
        g_browserWorks = false;
        // A failed open is reported as false and logged as "Could not launch " followed by the
        // address.
        QVERIFY(!support.launch(QStringLiteral("https://down.example/")));
        QVERIFY(console.contains(QStringLiteral("Could not launch https://down.example/")));
        // No address configured: nothing is opened and the same line is printed.
        console.clear();
        g_opened.clear();
        // An empty address gives the same false result and log line without calling the opener.
        QVERIFY(!support.launch(QString()));
        QVERIFY(g_opened.isEmpty());
        QVERIFY(console.contains(QStringLiteral("Could not launch ")));

        // The page asks first, so an unset address says so instead of launching nothing.
        QCOMPARE(support.linkProblem(QStringLiteral("  "), QStringLiteral("Partner web site")),
                 QStringLiteral("Partner web site: this link is not set up."));
        // An address that is set has no problem, which comes back as an empty string.
        QCOMPARE(support.linkProblem(support.partnerUrl(), QStringLiteral("Partner web site")), QString());

        support.setOpenUrl(nullptr);
        setAppConfig(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestPageSupport)
#include "tst_page_support.moc"
