// The point-of-view player controller without a browser: the player's events as our page reports
// them, the mute on first readiness, and the two paths' nudges of a player that does not start.

#include "app/globals.h"
#include "app/telemetry/pov_player_controller.h"
#include "tests/support/console_capture.h"
#include "tests/support/manual_clock.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::testing;
using Path = PovPlayerController::Path;

namespace {

// Drives PovPlayerController without a browser by feeding it console-style lines built by
// playerEvent. Each line is the controller's message prefix followed by a JSON object with an
// event name and an info value, which defaults to JSON null. A ManualClock is installed as the app
// clock in init and cleared in cleanup, so the nudge tests can step time to one millisecond before
// a deadline and then onto it. The tests cover the embed address and page, video id checks, how
// events set the ready, playing, position, duration and error state, the mute command on first
// readiness, and the delayed play nudge of each path.
QString playerEvent(const char* name, const QString& info = QStringLiteral("null"))
{
    return PovPlayerController::messagePrefix() + QStringLiteral("{\"event\":\"%1\",\"info\":%2}").arg(QLatin1String(name), info);
}

}  // namespace

class TestPovPlayerController : public QObject {
    Q_OBJECT
private:
    // A new clock is made for each test, so every time offset starts from the same point; cleanup
    // clears the global pointer before init replaces this one.
    std::unique_ptr<ManualClock> m_clock;

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        setAppClock(m_clock.get());
    }
    void cleanup()
    {
        setAppClock(nullptr);
    }

    void playerSettingsInTheAddress()
    {
        // The base has no trailing slash but the path still comes out as /embed/abc_DEF-123, and
        // the page base is cut back to the scheme, host, port and root path.
        PovPlayerController controller(QStringLiteral("abc_DEF-123"), QStringLiteral("http://127.0.0.1:9/embed"), Path::Record);
        const QUrl url = controller.embedUrl();
        QCOMPARE(url.path(), QStringLiteral("/embed/abc_DEF-123"));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("autoplay")), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("mute")), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("cc_load_policy")), QStringLiteral("1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("cc_lang_pref")), QStringLiteral("en"));
        QCOMPARE(query.queryItemValue(QStringLiteral("start")), QStringLiteral("0"));
        QCOMPARE(query.queryItemValue(QStringLiteral("enablejsapi")), QStringLiteral("1"));
        QCOMPARE(controller.pageBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:9/")));
        // The page holds the fully encoded address HTML-escaped, so each & between query items
        // appears as &amp; in the markup.
        QVERIFY(controller.pageHtml().contains(url.toString(QUrl::FullyEncoded).toHtmlEscaped()));
    }

    void videoIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("usual") << "dQw4w9WgXcQ" << true;
        QTest::newRow("dash and underscore") << "a-b_c" << true;
        QTest::newRow("empty") << "" << false;
        // The id becomes part of the embed path, so ids carrying markup, a parent-directory step
        // or a query must all be rejected.
        QTest::newRow("markup") << "x\"><script>" << false;
        QTest::newRow("path") << "../admin" << false;
        QTest::newRow("query") << "abc?autoplay=0" << false;
    }
    void videoIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QCOMPARE(PovPlayerController::isValidVideoId(id), valid);
    }

    void eventsMakeTheState()
    {
        PovPlayerController controller(QStringLiteral("vid"), QStringLiteral("http://127.0.0.1:9/embed/"), Path::RaceMode);
        // A line without the message prefix is ignored and leaves the controller not ready.
        controller.handleMessage(QStringLiteral("some other console line"));
        QVERIFY(!controller.isReady());
        controller.handleMessage(playerEvent("onReady"));
        QVERIFY(controller.isReady());
        controller.handleMessage(playerEvent("onStateChange", QStringLiteral("1")));
        QVERIFY(controller.isPlaying());
        // The playerState of 2 in infoDelivery clears playing, which overrides the playing state
        // set by the onStateChange of 1 just before.
        controller.handleMessage(playerEvent("infoDelivery", QStringLiteral("{\"currentTime\":12.5,\"duration\":120,\"playerState\":2}")));
        QCOMPARE(controller.position(), 12.5);
        QCOMPARE(controller.duration(), 120.0);
        QVERIFY(!controller.isPlaying());
        controller.handleMessage(playerEvent("onError", QStringLiteral("150")));
        QCOMPARE(controller.errorCode(), 150);
        // A prefixed line that is not JSON changes nothing, so the earlier error code 150 stays.
        controller.handleMessage(PovPlayerController::messagePrefix() + QStringLiteral("{not json"));
        QCOMPARE(controller.errorCode(), 150);
    }

    void nudges_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<QString>("line");
        // Record nudges after 500 ms and RaceMode after 1000 ms; without a shown view each path
        // prints its own failure line instead.
        QTest::newRow("record path") << int(Path::Record) << true << 500 << QStringLiteral("▶️ Manually triggered play()");
        QTest::newRow("record path, no view") << int(Path::Record) << false << 500
                                              << QStringLiteral("⚠️ Failed to trigger play(): the player is not shown");
        QTest::newRow("race-mode path") << int(Path::RaceMode) << true << 1000 << QStringLiteral("▶️ Manual play() triggered in listener");
        QTest::newRow("race-mode path, no view") << int(Path::RaceMode) << false << 1000
                                                 << QStringLiteral("⚠️ Manual play() failed: the player is not shown");
    }
    void nudges()
    {
        QFETCH(int, path);
        QFETCH(bool, shown);
        QFETCH(int, afterMs);
        QFETCH(QString, line);
        PovPlayerController controller(QStringLiteral("vid"), QStringLiteral("http://127.0.0.1:9/embed/"), Path(path));
        // Without attachView no command is emitted at all, neither the mute nor the play.
        if (shown)
            controller.attachView();
        QSignalSpy commands(&controller, &PovPlayerController::commandRequested);
        ConsoleCapture console;
        controller.handleMessage(playerEvent("onReady"));
        // Muted when first ready.
        QCOMPARE(commands.size(), shown ? 1 : 0);
        if (shown)
            QVERIFY(commands.first().first().toString().contains(QStringLiteral("\"mute\"")));
        // Only the Record path prints the state line on readiness, and RaceMode prints nothing
        // with that marker.
        if (Path(path) == Path::Record)
            QVERIFY(console.contains(QStringLiteral("🎛️ YouTube Controller State → isReady: true, isPlaying: false, error: 0, position: 0")));
        else
            QVERIFY(!console.contains(QStringLiteral("🎛️")));
        // Stepping afterMs - 1 and then 1 pins the deadline exactly, e.g. for Record 499 ms shows
        // no line and 500 ms does.
        m_clock->advance(afterMs - 1);
        QVERIFY(!console.contains(line));
        m_clock->advance(1);
        QVERIFY2(console.contains(line), qPrintable(console.lines().join(QLatin1Char('\n'))));
        // With a view the second command, after the mute, carries playVideo.
        QCOMPARE(commands.size(), shown ? 2 : 0);
        if (shown)
            QVERIFY(commands.last().first().toString().contains(QStringLiteral("\"playVideo\"")));
    }

    void raceModeNudgeSkipsAPlayerThatStarted()
    {
        PovPlayerController controller(QStringLiteral("vid"), QStringLiteral("http://127.0.0.1:9/embed/"), Path::RaceMode);
        controller.attachView();
        QSignalSpy commands(&controller, &PovPlayerController::commandRequested);
        ConsoleCapture console;
        controller.handleMessage(playerEvent("onReady"));
        // The player reports state 1 before the 1000 ms deadline, so the RaceMode nudge neither
        // prints a line nor sends playVideo.
        controller.handleMessage(playerEvent("onStateChange", QStringLiteral("1")));
        m_clock->advance(1000);
        QCOMPARE(commands.size(), 1);  // the mute only
        QVERIFY(!console.contains(QStringLiteral("▶️")));
    }
};

QTEST_MAIN(TestPovPlayerController)
#include "tst_pov_player_controller.moc"
