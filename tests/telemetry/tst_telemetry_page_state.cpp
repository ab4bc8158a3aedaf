/*
 * Runs the telemetry page state through Qt Test cases, with a manual clock installed as the app
 * clock so timer work (sprite frames, shift-light flashing, clock text, deferred feed start,
 * window restore) moves only when a test calls advance. Each test starts in a fresh temporary
 * working directory with the log file removed and the page hooks reset, so log searches and hook
 * calls see only that test's activity. Overlay records come from a builder and go through
 * handleOverlayDatagram. Results are checked through fields, Qt properties, signals, the log file
 * and captured console output. Tests that need real network replies detach the manual clock first.
 */
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/cloud/cloud.h"
#include "platform/core/app_config.h"
#include "platform/registry/platform_registry.h"
#include "tests/support/console_capture.h"
#include "tests/support/fake_user_cloud.h"
#include "tests/support/geolocation_fixture_server.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"
#include "tests/support/overlay_record_builder.h"

#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

using namespace gridhawk;
using gridhawk::testing::OverlayRecordBuilder;

namespace {

// Reads the whole log file named by the logger, relative to the current directory, and splits it
// into non-empty lines. A missing or unreadable file yields an empty list, so a search then finds
// nothing instead of failing. Because init switches to a fresh directory and removes the file, the
// lines belong only to the running test.
QStringList logFileLines()
{
    QFile file(GridhawkLogger::fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// True when any single log line contains the fragment as a substring, so a test can match the
// start of an entry without spelling out the values that follow it.
bool logContains(const QString& fragment)
{
    const QStringList lines = logFileLines();
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(fragment); });
}

}  // namespace

// Each private slot is one test case, and init and cleanup run around every case. A slot ending in
// _data supplies the rows for the slot of the same stem, which reads them with QFETCH.
class TestTelemetryPageState : public QObject {
    Q_OBJECT
private:
    // Becomes the working directory for every test, so the log file and anything else written
    // relative to it land here. It is created once per fixture object and removed with it.
    QTemporaryDir m_dir;
    // Working directory saved by init and restored by cleanup.
    QString m_previousDir;
    // Owned by the fixture and installed as the app clock in init. cleanup detaches it with
    // setAppClock(nullptr) before resetting it, so the app never holds a pointer to a freed clock.
    std::unique_ptr<testing::ManualClock> m_clock;

    // Opens the page and waits for its location lookup (refused at once), so that no rebuild
    // comes from outside the test afterwards.
    static void openAndSettle(TelemetryPageState& state)
    {
        state.open();
        // QTRY_VERIFY keeps spinning the event loop while it polls, which lets the lookup's
        // failure reply be delivered and replace the initial text.
        QTRY_VERIFY(state.locationText != QStringLiteral("Loading..."));
    }

private Q_SLOTS:
    // Order matters. The directory switch comes before the log removal so the removal hits the
    // fresh directory. The clock is installed before any state object exists so its timers run on
    // manual time. Hooks are replaced by a default set so a previous test's lambdas, which capture
    // its locals, can never run again.
    void init()
    {
        m_previousDir = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QFile::remove(GridhawkLogger::fileName());
        // This starting moment is what the clockText case expects to see formatted once the page
        // opens.
        m_clock = std::make_unique<testing::ManualClock>(QDateTime(QDate(2025, 3, 5), QTime(19, 4, 9)));
        setAppClock(m_clock.get());
        telemetryPageHooks() = TelemetryPageHooks{};
    }
    // Undoes init. The clock is detached from the app before it is freed, and the old working
    // directory is restored so the temporary directory is not left in use.
    void cleanup()
    {
        telemetryPageHooks() = TelemetryPageHooks{};
        setAppClock(nullptr);
        m_clock.reset();
        QDir::setCurrent(m_previousDir);
    }

    // Checks what a freshly constructed, never-opened state exposes through its Qt properties.
    // Position and best lap use -1 for "none yet", and fuelLapsEstimate is an invalid QVariant
    // rather than zero until a fuel sample exists.
    void defaults()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        QCOMPARE(state.property("gear").toString(), QStringLiteral("N"));
        QCOMPARE(state.property("fuelPercent").toDouble(), 100.0);
        QCOMPARE(state.property("carLeftRight").toString(), QStringLiteral("N/A"));
        QCOMPARE(state.property("trackName").toString(), QStringLiteral("Unknown Track"));
        QCOMPARE(state.property("driverName").toString(), QStringLiteral("Unknown Driver"));
        QCOMPARE(state.property("position").toLongLong(), -1);
        QCOMPARE(state.property("lapsRemaining").toString(), QStringLiteral("N/A"));
        QCOMPARE(state.property("locationText").toString(), QStringLiteral("Loading..."));
        QCOMPARE(state.property("selectedVisor").toString(), QStringLiteral("clear"));
        QCOMPARE(state.property("trackOverlayOffset").toPointF(), QPointF(960, 540));
        QVERIFY(state.property("snappingEnabled").toBool());
        QVERIFY(state.property("flagBlinkOn").toBool());
        QVERIFY(!state.property("fuelLapsEstimate").isValid());
        QCOMPARE(state.property("bestLapTime").toDouble(), -1.0);
        // The overlay name list has 23 entries, and the visibility map holds one entry per name,
        // every one true by default.
        QCOMPARE(TelemetryPageState::overlayNames().size(), 23);
        QCOMPARE(TelemetryPageState::overlayNames().first(), QStringLiteral("Speed"));
        QCOMPARE(TelemetryPageState::overlayNames().last(), QStringLiteral("YouTubePOV"));
        const QVariantMap visibility = state.property("overlayVisibility").toMap();
        QCOMPARE(visibility.size(), 23);
        QVERIFY(std::all_of(visibility.cbegin(), visibility.cend(), [](const QVariant& v) { return v.toBool(); }));
        // The black-box hotkey id must parse as a non-null UUID whose version is the random kind.
        QVERIFY(!QUuid::fromString(state.blackBoxHotKeyId()).isNull());
        QCOMPARE(QUuid::fromString(state.blackBoxHotKeyId()).version(), QUuid::Random);
    }

    // Each row maps a JSON config to the TelemetryConfig fields expected from it. Missing sections
    // fall back to defaults. A port of 70000 lies outside the 16-bit port range and falls back to
    // 5005, while 0 is kept so the system picks a port when binding. A trailing slash on a
    // configured geolocation URL is dropped.
    void configuration_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("bindAddress");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("geolocation");
        QTest::newRow("defaults") << QByteArray("{}") << "iracing_telemetry.py" << "127.0.0.1" << 5005
                                  << "https://ipinfo.io";
        QTest::newRow("configured")
            << QByteArray(R"({"telemetry":{"script":"replay.py","interpreter":"/opt/py/python","geolocationUrl":"http://geo.local/"},)"
                          R"("feeds":{"bindAddress":"0.0.0.0","overlayPort":6100}})")
            << "replay.py" << "0.0.0.0" << 6100 << "http://geo.local";
        QTest::newRow("port out of range") << QByteArray(R"({"feeds":{"overlayPort":70000}})") << "iracing_telemetry.py"
                                           << "127.0.0.1" << 5005 << "https://ipinfo.io";
        QTest::newRow("port 0: the system picks") << QByteArray(R"({"feeds":{"overlayPort":0}})") << "iracing_telemetry.py"
                                                  << "127.0.0.1" << 0 << "https://ipinfo.io";
    }
    // Loads the row's JSON into a fresh AppConfig and derives the telemetry settings from it. The
    // interpreter must never be empty, even when unconfigured, but its exact value is checked only
    // when the JSON sets one.
    void configuration()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, script);
        QFETCH(QString, bindAddress);
        QFETCH(int, port);
        QFETCH(QString, geolocation);
        AppConfig config;
        config.loadJson(QJsonDocument::fromJson(json).object());
        const TelemetryConfig c = TelemetryConfig::fromConfig(config);
        QCOMPARE(c.script, script);
        QCOMPARE(c.bindAddress, bindAddress);
        // overlayPort is converted so it compares against the column's int type.
        QCOMPARE(int(c.overlayPort), port);
        QCOMPARE(c.geolocationUrl, geolocation);
        QVERIFY(!c.interpreter.isEmpty());
        if (json.contains("interpreter"))
            QCOMPARE(c.interpreter, QStringLiteral("/opt/py/python"));
    }

    // The expected format is abbreviated month, zero-padded day, year, a bullet, then 12-hour time
    // with seconds and AM/PM. One second past midnight shows as 12:00:01 AM. Opening the page
    // fills clockText from the app clock right away.
    void clockText()
    {
        QCOMPARE(TelemetryPageState::formatClockText(QDateTime(QDate(2025, 3, 5), QTime(19, 4, 9))),
                 QStringLiteral("Mar 05, 2025 • 07:04:09 PM"));
        QCOMPARE(TelemetryPageState::formatClockText(QDateTime(QDate(2025, 12, 31), QTime(0, 0, 1))),
                 QStringLiteral("Dec 31, 2025 • 12:00:01 AM"));
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        QCOMPARE(state.clockText, QStringLiteral("Mar 05, 2025 • 07:04:09 PM"));
        // One second of manual time makes the time timer fire once, so 07:04:09 becomes 07:04:10.
        m_clock->advance(1000);
        QCOMPARE(state.clockText, QStringLiteral("Mar 05, 2025 • 07:04:10 PM"));
    }

    // The flash threshold is inclusive: exactly 9000 toggles and 8999 does not.
    void shiftLightFlash_data()
    {
        QTest::addColumn<qint64>("rpm");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("at the shift point") << qint64(9000) << true;
        QTest::newRow("above") << qint64(9500) << true;
        QTest::newRow("just below") << qint64(8999) << false;
    }
    // At or above the threshold, each flashTick flips shiftLightFlashOn and emits one
    // stateChanged, so two ticks go true, false, true with two rebuilds. Below it, the first tick
    // forces the flag off without a rebuild and the second leaves it off.
    void shiftLightFlash()
    {
        QFETCH(qint64, rpm);
        QFETCH(bool, toggles);
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        // The state is never opened, so no timer runs and flashTick is the only thing that changes
        // the flag.
        state.rpm = rpm;
        state.shiftLightFlashOn = true;
        QSignalSpy rebuilds(&state, &TelemetryPageState::stateChanged);
        state.flashTick();
        QCOMPARE(state.shiftLightFlashOn, false);
        QCOMPARE(rebuilds.size(), toggles ? 1 : 0);
        state.flashTick();
        QCOMPARE(state.shiftLightFlashOn, toggles);
        QCOMPARE(rebuilds.size(), toggles ? 2 : 0);
    }

    void timersRunWhileOpenAndStopOnClose()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        // Set after open so the flash timer's ticks toggle the flag rather than holding it off.
        state.rpm = 9000;
        QVERIFY(state.flashTimer() && state.frameTimer() && state.timeTimer() && state.freedMemoryTimer());
        QCOMPARE(state.flashTimer()->interval(), 150);
        QCOMPARE(state.freedMemoryTimer()->interval(), 60000);
        QList<int> frames;
        for (int i = 0; i < 11; ++i) {
            m_clock->advance(100);
            frames.append(state.spriteFrame);
        }
        // The sprite frame advances once per 100 ms and cycles through ten values, wrapping from 9
        // back to 0.
        QCOMPARE(frames, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
        bool flashBefore = state.shiftLightFlashOn;
        int flashChanges = 0;
        for (int i = 0; i < 4; ++i) {
            m_clock->advance(150);
            flashChanges += state.shiftLightFlashOn != flashBefore ? 1 : 0;
            flashBefore = state.shiftLightFlashOn;
        }
        // Every 150 ms tick toggles the flag because rpm sits at the threshold, so four ticks give
        // four changes.
        QCOMPARE(flashChanges, 4);

        // After close, another 5000 ms of manual time must change neither the frame nor the clock
        // text, which shows those timers stopped too.
        state.close();
        QVERIFY(!state.freedMemoryTimer()->isActive());
        const int frame = state.spriteFrame;
        const QString clock = state.clockText;
        m_clock->advance(5000);
        QCOMPARE(state.spriteFrame, frame);
        QCOMPARE(state.clockText, clock);
    }

    // An object reply with status 200 becomes "city, region (country)", with missing keys read as
    // empty, so an empty object gives ",  ()". Extra keys such as ip are ignored. Any non-200
    // status gives "Location unavailable". A 200 body that is not JSON, or JSON that is not an
    // object, gives "Location fetch failed".
    void location_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("200") << 200 << QByteArray(R"({"city":"Austin","region":"Texas","country":"US","ip":"x"})")
                             << QStringLiteral("Austin, Texas (US)");
        QTest::newRow("empty object") << 200 << QByteArray("{}") << QStringLiteral(",  ()");
        QTest::newRow("404") << 404 << QByteArray("{}") << QStringLiteral("Location unavailable");
        QTest::newRow("500") << 500 << QByteArray() << QStringLiteral("Location unavailable");
        QTest::newRow("bad json") << 200 << QByteArray("<html>") << QStringLiteral("Location fetch failed");
        QTest::newRow("not an object") << 200 << QByteArray("[1]") << QStringLiteral("Location fetch failed");
    }
    // Runs against a local fixture server in real time. QCoro::waitFor runs the event loop until
    // the coroutine finishes, and exactly one request must reach the server per lookup.
    void location()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        setAppClock(nullptr);  // real time for the network reply
        testing::GeolocationFixtureServer server;
        QVERIFY(server.listen());
        server.setReply(status, body);
        TelemetryPageState state(testing::isolatedTelemetryConfig(server.baseUrl().toString()));
        QCOMPARE(QCoro::waitFor(state.getUserLocation()), text);
        QCOMPARE(server.requestCount(), 1);
    }

    // Listening and then closing yields a local port where connections are refused. A connection
    // error gives the same text as an unparseable body, not "Location unavailable".
    void locationUnreachable()
    {
        setAppClock(nullptr);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        TelemetryPageState state(testing::isolatedTelemetryConfig(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        QCOMPARE(QCoro::waitFor(state.getUserLocation()), QStringLiteral("Location fetch failed"));
    }

    // open starts the lookup by itself and stores the result in locationText. QTRY_COMPARE keeps
    // the event loop running until the reply lands.
    void openingStoresLocation()
    {
        setAppClock(nullptr);
        testing::GeolocationFixtureServer server;
        QVERIFY(server.listen());
        server.setReply(200, R"({"city":"Graz","region":"Styria","country":"AT"})");
        TelemetryPageState state(testing::isolatedTelemetryConfig(server.baseUrl().toString()));
        state.open();
        QTRY_COMPARE(state.locationText, QStringLiteral("Graz, Styria (AT)"));
        state.close();
    }

    // The player's lap times come from the driver entry whose name matches the record's driver
    // name, so the player gets last 93.5 and best 92.0. The gap lookup returns the drivers at
    // positions 3 and 5 around the player's 4. One record while mounted gives exactly one
    // stateChanged. Fields not set on the builder, such as speed and track, keep the builder's
    // defaults.
    void recordPathCopiesWhileMounted()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        QSignalSpy rebuilds(&state, &TelemetryPageState::stateChanged);
        const QByteArray record = OverlayRecordBuilder()
                                      .set(22, QStringLiteral("3/20"))
                                      .set(45, QStringLiteral("4"))
                                      .addDriver(QStringLiteral("Ana"), QStringLiteral("BMW M4 GT3"), 3, 90.0, 91.0)
                                      .addDriver(QStringLiteral("Sam Rivera"), QStringLiteral("Mazda MX-5 Cup"), 4,
                                                 92.0, 93.5)
                                      .addDriver(QStringLiteral("Lee"), QStringLiteral("Audi R8 LMS"), 5, 92.5, 94.0)
                                      .build();
        state.handleOverlayDatagram(record);
        QCOMPARE(rebuilds.size(), 1);
        QCOMPARE(state.speed, 87);
        QCOMPARE(state.trackName, QStringLiteral("Road Atlanta"));
        QCOMPARE(state.flagText, QStringLiteral("Green"));
        QCOMPARE(state.driverName, QStringLiteral("Sam Rivera"));
        QCOMPARE(state.lastLapTime, 93.5);
        QCOMPARE(state.bestLapTime, 92.0);
        QCOMPARE(state.standings.size(), 3);
        QCOMPARE(state.property("standings").toList().at(1).toMap().value(QStringLiteral("car")).toString(),
                 QStringLiteral("Mazda MX-5 Cup"));
        // Tyre tracking counted the completed lap (lap 3).
        QCOMPARE(state.tires.frontTireLaps, 1);
        // The right-front peak comes from the builder's default tyre temperature.
        QCOMPARE(state.tires.peakTempRF, 185.0);
        // The player's car name is returned without its first word.
        QCOMPARE(state.getCarNameForPlayer(), QStringLiteral("MX-5 Cup"));
        const QVariantMap gap = state.getTrueGapByRacePosition().toMap();
        QCOMPARE(gap.value(QStringLiteral("ahead")).toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Ana"));
        QCOMPARE(gap.value(QStringLiteral("behind")).toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Lee"));
        // The raw line repeats the record text with speed 87.6, while the parsed line shows
        // Speed=87, so the fractional part is dropped and not rounded.
        QVERIFY(logContains(QStringLiteral("📡 RAW UDP OVERLAY DATA RECEIVED: 87.6,7450,")));
        QVERIFY(logContains(QStringLiteral("✅ Parsed Core Telemetry: Speed=87, ")));
    }

    // Records come faster than the display draws: the first after a quiet frame is shown at once,
    // the rest of that frame fold into one rebuild at its end, showing the newest record.
    void recordsFoldToDisplayFrames_data()
    {
        QTest::addColumn<QList<int>>("gaps");  // ms before each record; speeds count up from 100
        QTest::addColumn<QList<int>>("shownAtOnce");
        QTest::addColumn<QList<int>>("shownAfterAFrame");
        // Records arrive at 0, 5, 10 and 15 ms. Only the first is shown at once, and the frame-end
        // rebuild then shows the newest, 103, skipping 101 and 102.
        QTest::newRow("one frame's records fold into one")
            << QList<int>{0, 5, 5, 5} << QList<int>{100} << QList<int>{100, 103};
        // A 16 ms gap counts as a full frame, so the second record is shown at once and nothing is
        // pending afterwards.
        QTest::newRow("exactly a frame apart") << QList<int>{0, 16} << QList<int>{100, 101} << QList<int>{100, 101};
        // At 15 ms the first frame is still running, so 101 waits for the frame end.
        QTest::newRow("a millisecond short of a frame")
            << QList<int>{0, 15} << QList<int>{100} << QList<int>{100, 101};
        QTest::newRow("after a quiet spell") << QList<int>{0, 40} << QList<int>{100, 101} << QList<int>{100, 101};
        // Every 3 ms (over 300 a second): one rebuild per frame, each with the newest record.
        QList<int> steady(18, 3);
        // Records land at 0, 3 … 51 ms. The frame-end rebuilds at 16, 32 and 48 ms show the newest
        // record by then: 105, 110 and 115. The final frame shows 117.
        steady[0] = 0;
        QTest::newRow("a fast feed") << steady << QList<int>{100, 105, 110, 115} << QList<int>{100, 105, 110, 115, 117};
    }
    // Record i carries speed 100 + i. The speedChanged handler logs the speed the screen would
    // read at each emit.
    void recordsFoldToDisplayFrames()
    {
        QFETCH(QList<int>, gaps);
        QFETCH(QList<int>, shownAtOnce);
        QFETCH(QList<int>, shownAfterAFrame);
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        openAndSettle(state);
        QList<int> shown;
        connect(&state, &TelemetryPageState::speedChanged, this, [&] { shown << static_cast<int>(state.speed); });
        for (qsizetype i = 0; i < gaps.size(); ++i) {
            m_clock->advance(gaps.at(i));
            state.handleOverlayDatagram(OverlayRecordBuilder().set(0, QString::number(100 + i)).build());
            QCOMPARE(state.speed, 100 + i);  // the state itself is always current
        }
        QCOMPARE(shown, shownAtOnce);
        // One more frame flushes whatever record is still pending.
        m_clock->advance(TelemetryPageState::kDisplayFrameMs);
        QCOMPARE(shown, shownAfterAFrame);
        state.close();
    }

    // Each property tells the screen only of its own changes; stateChanged() follows every rebuild.
    void propertiesSignalOnlyTheirOwnChanges()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        openAndSettle(state);
        const auto record = [](const QString& speed, int position) {
            return OverlayRecordBuilder()
                .set(0, speed)
                .addDriver(QStringLiteral("Ana"), QStringLiteral("BMW M4 GT3"), position, 90.0, 91.0)
                .build();
        };
        // The first record, followed by a full frame, leaves the state settled, so the spies
        // created next see only later changes.
        state.handleOverlayDatagram(record(QStringLiteral("80"), 3));
        m_clock->advance(TelemetryPageState::kDisplayFrameMs);

        QSignalSpy speed(&state, &TelemetryPageState::speedChanged);
        QSignalSpy track(&state, &TelemetryPageState::trackNameChanged);
        QSignalSpy standings(&state, &TelemetryPageState::standingsChanged);
        QSignalSpy raceMode(&state, &TelemetryPageState::raceModeChanged);
        QSignalSpy rebuilds(&state, &TelemetryPageState::stateChanged);
        // Only speed differs from the previous record, so only speedChanged fires, plus one
        // stateChanged. The previous frame has ended, so the rebuild happens immediately.
        state.handleOverlayDatagram(record(QStringLiteral("81"), 3));
        QCOMPARE(speed.size(), 1);
        QCOMPARE(track.size(), 0);
        QCOMPARE(standings.size(), 0);
        QCOMPARE(rebuilds.size(), 1);

        // The frame is waited out so this record also rebuilds at once. Only the driver's position
        // changed, so standingsChanged fires while speedChanged does not.
        m_clock->advance(TelemetryPageState::kDisplayFrameMs);
        state.handleOverlayDatagram(record(QStringLiteral("81"), 4));
        QCOMPARE(speed.size(), 1);
        QCOMPARE(standings.size(), 1);
        QCOMPARE(state.property("standings").toList().at(0).toMap().value(QStringLiteral("position")).toString(),
                 QStringLiteral("4"));

        // A write from the screen: its own signal and stateChanged(), and no second signal later.
        QVERIFY(state.setProperty("raceMode", true));
        QCOMPARE(raceMode.size(), 1);
        // Three rebuilds in total: two records and the property write.
        QCOMPARE(rebuilds.size(), 3);
        // A plain rebuild emits stateChanged again but no property signal, since no value changed
        // after the write.
        state.rebuild();
        QCOMPARE(raceMode.size(), 1);
        QCOMPARE(speed.size(), 1);
        QCOMPARE(rebuilds.size(), 4);
        state.close();
    }


    // The distinct builder gives every field its own value, so a field copied from the wrong slot
    // would fail its comparison.
    void recordCopiesEveryField()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        state.handleOverlayDatagram(OverlayRecordBuilder::distinct()
                                        .addDriver(QStringLiteral("Pat Driver"), QStringLiteral("Car"), 21, 88.5, 89.5)
                                        .build());
        QCOMPARE(state.speed, 101);
        QCOMPARE(state.rpm, 7302);
        QCOMPARE(state.gear, QStringLiteral("N"));
        QCOMPARE(state.fuelPercent, 63.25);
        QCOMPARE(state.trackName, QStringLiteral("Spa"));
        QCOMPARE(state.throttle, 0.51);
        QCOMPARE(state.brake, 0.52);
        QCOMPARE(state.incidentCount, 7);
        QCOMPARE(state.redlineRpm, 8909.0);
        QCOMPARE(state.shiftRpm, 8810.0);
        QCOMPARE(state.licenseClass, QStringLiteral("A"));
        QCOMPARE(state.safetyRating, QStringLiteral("4.13"));
        QCOMPARE(state.iRating, QStringLiteral("1414"));
        QCOMPARE(state.carLeftRight, QStringLiteral("3"));
        QCOMPARE(state.tireTempLF, 160.16);
        QCOMPARE(state.tireTempRF, 170.17);
        QCOMPARE(state.tireTempLR, 180.18);
        QCOMPARE(state.tireTempRR, 190.19);
        QCOMPARE(state.liveDelta, -0.2);
        QCOMPARE(state.position, 21);
        QCOMPARE(state.lapsRemaining, QStringLiteral("22/44"));
        QCOMPARE(state.driverName, QStringLiteral("Pat Driver"));
        QCOMPARE(state.inPit, true);
        QCOMPARE(state.latG, 1.346);
        QCOMPARE(state.longG, -0.353);
        QCOMPARE(state.vertG, 1.362);
        QCOMPARE(state.trackTemp, 37.5);
        QCOMPARE(state.airTemp, 38.5);
        QCOMPARE(state.humidity, 0.39);
        QCOMPARE(state.windSpeed, 4.04);
        QCOMPARE(state.windDirection, 4.1);
        QCOMPARE(state.skies, 2);
        QCOMPARE(state.trackWetness, 4.3);
        QCOMPARE(state.wetDeclared, true);
        QCOMPARE(state.flagText, QStringLiteral("Yellow, Blue"));
        QCOMPARE(state.sector1, 46.5);
        QCOMPARE(state.sector2, 47.25);
        QCOMPARE(state.sector3, 48.75);
        QCOMPARE(state.bestSector1, 46.0);
        QCOMPARE(state.bestSector2, 47.0);
        QCOMPARE(state.bestSector3, 48.0);
        QCOMPARE(state.lastLapTime, 89.5);
        QCOMPARE(state.bestLapTime, 88.5);
        // Tyre tracking counted lap 22 with each corner's own temperature and this moment's G.
        QCOMPARE(state.tires.lastTrackedLap, std::optional<int>(22));
        QCOMPARE(state.tires.peakTempLF, 160.16);
        QCOMPARE(state.tires.peakTempRF, 170.17);
        QCOMPARE(state.tires.peakTempLR, 180.18);
        QCOMPARE(state.tires.peakTempRR, 190.19);
        QCOMPARE(state.tires.frontPeakLatG, 1.346);
        // The tracked longitudinal peak stores the size of longG: -0.353 is kept as 0.353.
        QCOMPARE(state.tires.frontPeakLongG, 0.353);
        // In the pits: the fuel tracking holds no sample.
        QVERIFY(!state.fuel.lastFuelLevel);
    }

    // Fuel goes from 60 at lap 3 to 57.5 at lap 4, so 2.5 is used over one lap, and 57.5 / 2.5 =
    // 23 laps remain. The first record only sets the baseline, so the sample count is 1. The
    // tolerance absorbs floating-point error, and the console capture starts before the state so
    // the estimate line is caught.
    void fuelEstimateThroughRecords()
    {
        testing::ConsoleCapture console;
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        state.handleOverlayDatagram(OverlayRecordBuilder()
                                        .set(3, QStringLiteral("60"))
                                        .set(22, QStringLiteral("3/20"))
                                        .addDriver(QStringLiteral("Sam Rivera"), QStringLiteral("Car"), 1, 90, 90)
                                        .build());
        state.handleOverlayDatagram(OverlayRecordBuilder()
                                        .set(3, QStringLiteral("57.5"))
                                        .set(22, QStringLiteral("4/20"))
                                        .addDriver(QStringLiteral("Sam Rivera"), QStringLiteral("Car"), 1, 90, 90.1)
                                        .build());
        QVERIFY(std::abs(state.property("fuelLapsEstimate").toDouble() - 23.0) < 1e-9);
        QCOMPARE(state.property("fuelSampleCount").toInt(), 1);
        QVERIFY(console.contains(QStringLiteral("→ 23.0 laps remaining (Sample 1)")));
    }

    void rejectedDatagramKeepsValues()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        // A complete default record sets speed 87 and fuel 62.5. Each rejected input after it must
        // leave these values unchanged.
        state.handleOverlayDatagram(OverlayRecordBuilder().build());
        // A core part cut to 51 fields fails validation and is logged as invalid core data.
        state.handleOverlayDatagram(OverlayRecordBuilder().truncateCore(51).build());
        state.handleOverlayDatagram(QByteArray());
        state.handleOverlayDatagram(QByteArray("\xFF\xFE garbage;", 11));
        QCOMPARE(state.speed, 87);
        QCOMPARE(state.fuelPercent, 62.5);
        QVERIFY(logContains(QStringLiteral("⚠️ Invalid core overlay telemetry data: ")));
        QVERIFY(logContains(QStringLiteral("⚠️ Received EMPTY UDP packet.")));
        QVERIFY(logContains(QStringLiteral("❌ Dropped overlay datagram: payload is not valid UTF-8")));
    }

    // Before open, a record updates only the player's lap times from the matching driver entry.
    // Speed and track keep their defaults.
    void notMountedKeepsAllButPlayerLapTimes()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());  // never opened
        state.handleOverlayDatagram(
            OverlayRecordBuilder().addDriver(QStringLiteral("Sam Rivera"), QStringLiteral("Car"), 1, 88.0, 89.0).build());
        QCOMPARE(state.speed, 0);
        QCOMPARE(state.trackName, QStringLiteral("Unknown Track"));
        QCOMPARE(state.lastLapTime, 89.0);
        QCOMPARE(state.bestLapTime, 88.0);
    }

    // open calls the hooks in the order position, promo, hotkey, crew. The layout hook runs 100 ms
    // later on the app clock. close unregisters the hotkey, logs the returned failure text and
    // schedules the window restore 100 ms later, and that restore runs with the saved bounds even
    // after the state is destroyed, so it must not depend on the state object.
    void hooksRunInTheirSteps()
    {
        QStringList calls;
        std::optional<QRect> restored;
        bool restoreCalled = false;
        TelemetryPageHooks& hooks = telemetryPageHooks();
        hooks.loadOverlayPosition = [&](TelemetryPageState&) { calls << "position"; };
        hooks.loadPromoData = [&](TelemetryPageState&) { calls << "promo"; };
        hooks.registerBlackBoxHotkey = [&](TelemetryPageState&) { calls << "hotkey"; };
        hooks.unregisterBlackBoxHotkey = [&](const QString&) {
            calls << "unhotkey";
            // This returned text ends up in the failure message printed to the console.
            return QStringLiteral("not registered");
        };
        hooks.ensureCrewChiefState = [&] { calls << "crew"; };
        hooks.initialWindowLayout = [&](TelemetryPageState&) { calls << "layout"; };
        hooks.restoreWindow = [&](const std::optional<QRect>& bounds) {
            restoreCalled = true;
            restored = bounds;
        };
        hooks.fetchPOVVideoId = [&](TelemetryPageState&, const QString& track) { calls << "pov:" + track; };

        testing::ConsoleCapture console;
        auto state = std::make_unique<TelemetryPageState>(testing::isolatedTelemetryConfig());
        state->open();
        QCOMPARE(calls, (QStringList{"position", "promo", "hotkey", "crew"}));
        // The registration hook here only records its call, so the flag is set by open itself.
        QVERIFY(state->hotkeyRegistered);
        m_clock->advance(100);
        QCOMPARE(calls.last(), QStringLiteral("layout"));
        // No video held: every record starts a lookup; with one held, only a new track does.
        state->handleOverlayDatagram(OverlayRecordBuilder().build());
        state->handleOverlayDatagram(OverlayRecordBuilder().build());
        state->povVideoId = QStringLiteral("abc");
        state->handleOverlayDatagram(OverlayRecordBuilder().build());
        state->handleOverlayDatagram(OverlayRecordBuilder().set(4, QStringLiteral("Spa")).build());
        // The first two records, with no video id held, each started a lookup for the default
        // track. The third, with an id and the same track, started none, and the track change
        // started one.
        QCOMPARE(calls.count(QStringLiteral("pov:Road Atlanta")), 2);
        QCOMPARE(calls.count(QStringLiteral("pov:Spa")), 1);

        state->savedWindowBounds = QRect(10, 20, 800, 600);
        state->close();
        state.reset();  // the restore still runs after the page is gone
        QVERIFY(console.contains(QStringLiteral("⚠️ Failed to unregister hotkey: not registered")));
        QVERIFY(console.contains(QStringLiteral("🔴 Telemetry Script and UDP listener fully stopped.")));
        QVERIFY(!restoreCalled);
        m_clock->advance(100);
        QVERIFY(restoreCalled);
        QCOMPARE(restored, std::optional<QRect>(QRect(10, 20, 800, 600)));
    }

    // The feed start is deferred. Closing 300 ms after open and then letting 3000 ms pass leaves
    // the listener and script stopped, and the setup message is never logged, so close cancels the
    // pending start.
    void closingEarlyCancelsFeedStart()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.open();
        m_clock->advance(300);
        state.close();
        m_clock->advance(3000);
        QVERIFY(!state.listenerRunning());
        QVERIFY(!state.telemetryScriptRunning());
        QVERIFY(!logContains(QStringLiteral("⏳ Initializing telemetry setup...")));
    }

    // Each row sets sign-in state and the user's stored document, then gives the avatar URL
    // expected from them.
    void avatar_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariantMap>("document");  // empty: no document
        QTest::addColumn<QString>("avatarUrl");
        QTest::newRow("signed out") << false << QVariantMap{{"avatar", "https://a/x.png"}} << QString();
        QTest::newRow("no document") << true << QVariantMap() << QString();
        QTest::newRow("no avatar key") << true << QVariantMap{{"firstName", "Sam"}} << QString();
        QTest::newRow("avatar") << true << QVariantMap{{"avatar", "https://a/x.png"}} << QStringLiteral("https://a/x.png");
    }
    // Fake auth and document services are registered before the state is created. The document at
    // users/<uid> is read only when a user is signed in. A missing document or a missing avatar
    // key leaves avatarUrl empty.
    void avatar()
    {
        QFETCH(bool, signedIn);
        QFETCH(QVariantMap, document);
        QFETCH(QString, avatarUrl);
        testing::FakeUserAuth auth;
        testing::FakeUserDocuments documents;
        if (signedIn)
            auth.user = cloud::CloudUser{QStringLiteral("uid-1"), QStringLiteral("sam@example.com"), {}};
        if (!document.isEmpty())
            documents.documents.insert(QStringLiteral("users/uid-1"), document);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudAuth), &auth);
        PlatformRegistry::instance().registerService(QString::fromLatin1(service::kCloudDocuments), &documents);
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        QCoro::waitFor(state.loadUserAvatar());
        // Cleared before the comparisons: a failing QCOMPARE returns early, and the registry must
        // not keep pointers to these local fakes.
        PlatformRegistry::instance().clear();
        QCOMPARE(state.avatarUrl, avatarUrl);
        QCOMPARE(documents.reads, signedIn ? QStringList{QStringLiteral("users/uid-1")} : QStringList());
    }

    // Resetting "rear" zeroes only the rear lap counter and requests one snack bar. The message
    // carries the upper-cased name, and the duration argument is 2000.
    void resetTireWearNotifies()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.tires.frontTireLaps = 4;
        state.tires.rearTireLaps = 4;
        QSignalSpy notices(&state, &TelemetryPageState::snackBarRequested);
        state.resetTireWear(QStringLiteral("rear"));
        QCOMPARE(state.tires.frontTireLaps, 4);
        QCOMPARE(state.tires.rearTireLaps, 0);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().at(0).toString(), QStringLiteral("🔁 REAR tires reset!"));
        QCOMPARE(notices.first().at(1).toInt(), 2000);
    }
};

// QTEST_MAIN supplies main, which creates the application and runs every slot. The moc include is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTelemetryPageState)
#include "tst_telemetry_page_state.moc"
