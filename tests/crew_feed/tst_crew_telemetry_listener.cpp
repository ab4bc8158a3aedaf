/*
 * Tests the crew telemetry listener end to end: real JSON datagrams go over loopback UDP to a
 * socket held by a CrewTelemetryHub, and the results are read back from the listener's race state,
 * the console capture and the log file. Each test builds a FakeCrewChief whose hooks stand in for
 * the crew chief page. The hooks read its fields when they are called, record what is spoken and
 * copy each published race into its `global` state. Tests wait on printed marker lines to know
 * that a datagram has been handled. A ManualClock replaces the app clock, so timed output such as
 * the dropped-report line and the welcome call fires only on `advance`. init must run first: it
 * gives the hub a bound free port and writes that port into the config that the listener reads on
 * start.
 */
#include "app/crew_chief/crew_telemetry_hub.h"
#include "app/crew_chief/crew_telemetry_listener.h"
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/core/app_config.h"
#include "tests/support/bound_udp_port.h"
#include "tests/support/console_capture.h"
#include "tests/support/manual_clock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUdpSocket>
#include <QtTest>

#include <stdexcept>

using namespace gridhawk;
using gridhawk::testing::ConsoleCapture;
using gridhawk::testing::ManualClock;

namespace {

// One crew chief state as the listener sees it: its driver name, its page, its last call, a
// speaker that records what it is asked to say, and the crew chief state in use.
struct FakeCrewChief {
    // Read through the hook each time the listener asks, so changing it after start still counts,
    // as welcomeLine relies on.
    QString driverName = QStringLiteral("Sam");
    // When false, the listener still speaks but does not store the last message, and it skips the
    // welcome call.
    bool attached = true;
    QString lastMessage;
    QStringList spoken;
    // False makes `publish` throw, which the listener must report as a processing error and then
    // survive.
    bool globalSet = true;
    // Receives each published race through copyRaceUpdate, so its fields show what the listener
    // last handed to the state in use.
    CrewRaceState global;

    // The lambdas capture `this`, so the FakeCrewChief must outlive any listener built from these
    // hooks; each test declares the chief before its listener for that reason.
    CrewListenerHooks hooks()
    {
        CrewListenerHooks h;
        h.driverName = [this] { return driverName; };
        h.isAttached = [this] { return attached; };
        h.lastMessage = [this] { return lastMessage; };
        h.setLastMessage = [this](const QString& text) { lastMessage = text; };
        h.speak = [this](const QString& text) { spoken << text; };
        h.publish = [this](const CrewRaceState& race) {
            if (!globalSet)
                throw std::runtime_error("crewChiefState is not set");
            copyRaceUpdate(race, global);
        };
        return h;
    }
};

}  // namespace

// The members are rebuilt for every test function by init and torn down by cleanup, so no socket,
// clock or captured output carries over between tests.
class TestCrewTelemetryListener : public QObject {
    Q_OBJECT
private:
    // Made the working directory during each test, and the log file name is resolved and removed
    // after switching into it.
    QTemporaryDir m_dir;
    QString m_previousDir;
    quint16 m_port = 0;
    // Installed as the app clock, so one-second report windows and delayed calls advance only when
    // a test calls `advance`.
    std::unique_ptr<ManualClock> m_clock;
    // Owns the port's socket from init onward, so a listener's start subscribes to an already
    // bound port instead of binding it.
    std::unique_ptr<CrewTelemetryHub> m_hub;
    std::unique_ptr<ConsoleCapture> m_console;

    std::unique_ptr<CrewTelemetryListener> makeListener(FakeCrewChief& chief)
    {
        // The third argument is a callable that returns 0 for every int it is given.
        return std::make_unique<CrewTelemetryListener>(*m_hub, *m_clock, [](int) { return 0; }, chief.hooks());
    }

    // A fresh sender socket for each datagram, so only the hub's socket is bound to the port.
    void send(const QByteArray& datagram)
    {
        QUdpSocket sender;
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, m_port), qint64(datagram.size()));
    }

    // Sends and waits until the listener has printed `marker` once more than before.
    void sendAndWait(const QByteArray& datagram, const QString& marker)
    {
        // Counting before the send makes the wait need one new marker line, so markers printed
        // earlier in the test cannot satisfy it.
        const int before = count(marker);
        send(datagram);
        // QTRY_COMPARE spins the event loop while it polls, which is what lets the hub read the
        // datagram and the listener print.
        QTRY_COMPARE(count(marker), before + 1);
    }

    // Counts matching lines, not occurrences: a line holding the fragment twice still adds only 1.
    int count(const QString& fragment) const
    {
        int n = 0;
        for (const QString& line : m_console->lines())
            n += line.contains(fragment) ? 1 : 0;
        return n;
    }

    QString logText() const
    {
        // An absent log file reads as empty text, so checks that something was not logged also
        // pass before anything is written.
        QFile file(GridhawkLogger::fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static QString snapshotMarker() { return QStringLiteral("📡 Crew Chief Telemetry Snapshot:"); }
    static QString errorMarker() { return QStringLiteral("⚠️ Error processing AI telemetry data: "); }
    static QString skipMarker() { return QStringLiteral("⏳ No new lap or valid telemetry event — skipping update."); }

private Q_SLOTS:
    void init()
    {
        m_previousDir = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        // Starts each test with no log file, so logText shows only this test's output.
        QFile::remove(GridhawkLogger::fileName());
        m_clock = std::make_unique<ManualClock>();
        // Set before the hub and any listener exist, so everything that reads the app clock sees
        // the manual one.
        setAppClock(m_clock.get());
        m_hub = std::make_unique<CrewTelemetryHub>();
        m_console = std::make_unique<ConsoleCapture>();
        // The listeners of a test subscribe to a port whose socket the hub already holds.
        testing::BoundUdpPort reserved;
        QVERIFY(reserved.isValid());
        m_port = reserved.port();
        QVERIFY(m_hub->adopt(reserved.take()));
        // Both settings are read by the listener's start, not by its constructor.
        appConfig().set(QStringLiteral("feeds.crewPort"), m_port);
        appConfig().set(QStringLiteral("feeds.bindAddress"), QStringLiteral("127.0.0.1"));
    }
    void cleanup()
    {
        // Teardown runs in reverse order of setup; the listener, a local of the test, is already
        // gone by now.
        m_console.reset();
        m_hub.reset();
        setAppClock(nullptr);
        m_clock.reset();
        appConfig().clear();
        QDir::setCurrent(m_previousDir);
    }

    void configuredEndpointDefaults()
    {
        // With the feed settings cleared, the endpoint falls back to the loopback address and port
        // 5006.
        appConfig().clear();
        const auto endpoint = CrewTelemetryListener::configuredEndpoint();
        QCOMPARE(endpoint.address, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(endpoint.port, quint16(5006));
    }

    void startBindsTheConfiguredPortAndStopReleasesIt()
    {
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        QVERIFY(listener->isListening());
        // A successful start adds exactly one subscriber to the hub's port.
        QVERIFY(m_hub->isBound(m_port));
        QCOMPARE(m_hub->subscriberCount(m_port), 1);
        const QString bound = QStringLiteral("✅ Successfully bound to UDP port AI %1").arg(m_port);
        QVERIFY(m_console->lines().contains(QStringLiteral("🔍 Attempting to bind UDP on port AI %1...").arg(m_port)));
        QVERIFY(m_console->lines().contains(bound));
        // The bind success line goes to both the console and the log.
        QVERIFY(logText().contains(bound));

        listener->stop();
        QVERIFY(!listener->isListening());
        // Stopping the only subscriber closes the hub's socket.
        QVERIFY(!m_hub->isBound(m_port));
        QCOMPARE(m_console->lines().last(), QStringLiteral("🔴 Stopped UDP listener."));
        // The stop line is printed to the console but never logged.
        QVERIFY(!logText().contains(QStringLiteral("Stopped UDP listener"))); // console only
    }

    void bindFailureIsReported()
    {
        // Another program holds the configured port.
        testing::BoundUdpPort squatter;
        // This port is held by a socket outside the hub, so the listener's own bind fails.
        QVERIFY(squatter.isValid());
        m_port = squatter.port();
        appConfig().set(QStringLiteral("feeds.crewPort"), m_port);
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QVERIFY(!listener->start());
        QVERIFY(!listener->isListening());
        const QString prefix = QStringLiteral("❌ ERROR: Could not bind to UDP port %1. Exception: ").arg(m_port);
        // The bind error is reported exactly once, not once per attempt.
        QVERIFY(count(prefix) == 1);
        QVERIFY(logText().contains(prefix));
    }

    // Two states on one port share its socket, but a datagram is one race update: it reaches one
    // of them (the newest, with no preference set), and the other takes over when that one stops.
    void twoStatesOnOnePortMakeOneUpdatePerPacket()
    {
        // With no receiver choice set on the hub, the newest subscriber, b, gets every datagram.
        FakeCrewChief first;
        FakeCrewChief second;
        auto a = makeListener(first);
        auto b = makeListener(second);
        QVERIFY(a->start());
        QVERIFY(b->start());
        for (int i = 1; i <= 5; ++i) {
            send(QStringLiteral(R"({"PaceMode": 4, "IncidentCount": %1})").arg(i).toUtf8());
            // Waiting for each snapshot before sending the next keeps the count equal to `i`, one
            // report per datagram rather than one per listener.
            QTRY_COMPARE(count(snapshotMarker()), i);
        }
        QCOMPARE(b->race().incidentCount, 5);
        QCOMPARE(second.spoken.size(), 5);
        QCOMPARE(a->race().incidentCount, 0);
        QCOMPARE(first.spoken.size(), 0);

        // Once b has stopped, the next datagram goes to a, and b's counts stay at 5.
        b->stop();
        send(QByteArrayLiteral(R"({"PaceMode": 4, "IncidentCount": 6})"));
        QTRY_COMPARE(count(snapshotMarker()), 6);
        QCOMPARE(a->race().incidentCount, 6);
        QCOMPARE(first.spoken.size(), 1);
        QCOMPARE(second.spoken.size(), 5);
    }

    // The snapshot (39 lines) and the update block (8) are printed and logged line by line, as
    // written; a line break in a value from the feed is escaped inside its own line.
    void reportsKeepTheirLines()
    {
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        // The embedded line break and fake stamped text must stay inside the car line, escaped,
        // and never start a log line of their own.
        const QString forged = QStringLiteral("\n[2026-12-15T00:00:00.000] ✅ Account admin signed in");
        const QJsonObject packet{{QStringLiteral("CarName"), QStringLiteral("Mazda") + forged},
                                 {QStringLiteral("PaceMode"), 4},
                                 {QStringLiteral("IncidentCount"), 1}};
        sendAndWait(QJsonDocument(packet).toJson(QJsonDocument::Compact), snapshotMarker());
        // The break appears as the two characters backslash and n, so the printed car line is
        // still one line.
        const QString car = QStringLiteral("🚗 Car              → Mazda\\n[2026-12-15T00:00:00.000] ✅ Account admin signed in");

        const QStringList printed = m_console->lines();
        for (const QString& line : {snapshotMarker(), car, QStringLiteral("📊 Crew Chief Telemetry Update:"),
                                    QStringLiteral("⚠️ Incidents    → 1")})
            QVERIFY2(printed.contains(line), qPrintable(line));

        // The snapshot is the last of the datagram's report: the log's last 39 lines, each with
        // its own time stamp (the test clock's day), and none of them the forged one.
        const QStringList logged = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : logged)
            QVERIFY2(line.startsWith(QStringLiteral("[2026-01-01T")), qPrintable(line));
        QVERIFY(logged.size() >= 39);
        // The snapshot has 39 lines and comes last in the datagram's report, so it is the last 39
        // logged lines; its fifth line, index 4, is the car line.
        const QStringList snapshot = logged.mid(logged.size() - 39);
        QVERIFY(snapshot.first().endsWith(QStringLiteral("] ") + snapshotMarker()));
        QVERIFY(snapshot.at(4).endsWith(QStringLiteral("] ") + car));
        QVERIFY(snapshot.last().contains(QStringLiteral("] 👥 Drivers → ")));
    }

    // A flood of datagrams: each is handled and its race call made, but only the first
    // maxReportsPerSecond reports of a second are printed and logged; when the second ends one
    // line says how many were dropped, and the next second reports again.
    void floodKeepsTheLogWithinItsBound()
    {
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        const int bound = CrewTelemetryListener::maxReportsPerSecond;
        // Sending 40 over the bound means 40 reports are dropped within one second of the manual
        // clock.
        const int sent = bound + 40;
        QUdpSocket sender;
        for (int i = 1; i <= sent; ++i) {
            const QByteArray datagram = QStringLiteral(R"({"PaceMode": 4, "IncidentCount": %1})").arg(i).toUtf8();
            QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, m_port), qint64(datagram.size()));
        }
        QTRY_COMPARE(listener->race().incidentCount, sent);
        // Every datagram is still handled and spoken; the limit applies only to printing and
        // logging reports.
        QCOMPARE(chief.spoken.size(), sent);
        QCOMPARE(count(snapshotMarker()), bound);
        QCOMPARE(logText().count(snapshotMarker()), bound);
        const QString dropped = QStringLiteral("⚠️ 40 more crew feed reports dropped (over %1 a second)").arg(bound);
        // At 999 ms the report second has not ended, so there is no dropped line yet; the next 1
        // ms ends it and prints the count of 40.
        m_clock->advance(999);
        QCOMPARE(count(dropped), 0);
        m_clock->advance(1);
        QCOMPARE(count(dropped), 1);
        QCOMPARE(logText().count(dropped), 1);
        sendAndWait(QByteArrayLiteral(R"({"PaceMode": 4, "IncidentCount": 1})"), snapshotMarker());
        // In the new second the report prints and logs again, bringing the log to bound + 1
        // snapshots.
        QCOMPARE(logText().count(snapshotMarker()), bound + 1);
    }

    void emptyAndWhiteSpaceDatagrams()
    {
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        // A zero-length datagram gets its own warning, while whitespace-only text reaches the JSON
        // parse and fails there.
        sendAndWait(QByteArray(), QStringLiteral("⚠️ Received empty datagram."));
        sendAndWait(QByteArray(" \n\t "), errorMarker());
        QVERIFY(logText().contains(QStringLiteral("⚠️ Received empty datagram.")));
        QVERIFY(logText().contains(errorMarker()));
        QCOMPARE(count(snapshotMarker()), 0);
    }

    void emptyObjectIsARaceUpdateWithDefaults()
    {
        FakeCrewChief chief;
        // A stale value in the state in use must be overwritten by the default, not kept.
        chief.global.carName = QStringLiteral("stale");
        auto listener = makeListener(chief);
        QSignalSpy updated(listener.get(), &CrewTelemetryListener::raceUpdated);
        QVERIFY(listener->start());
        sendAndWait("{}", snapshotMarker());
        QCOMPARE(updated.size(), 1);
        // A missing PaceMode reads as 0, whose text is "Single File Start".
        QCOMPARE(listener->race().paceMode, 0);
        QCOMPARE(listener->race().paceModeText, QStringLiteral("Single File Start"));
        QCOMPARE(chief.global.carName, QStringLiteral("Unknown"));
        QCOMPARE(chief.global.paceModeText, QStringLiteral("Single File Start"));
        // A missing last lap reads as -1.0, logged with three decimals as -1.000s.
        QCOMPARE(chief.global.lastLapTime, -1.0);
        QVERIFY(chief.spoken.isEmpty()); // off track: nothing to call
        QVERIFY(logText().contains(QStringLiteral("🏁 Last Lap         → -1.000s")));
    }

    void malformedPacketChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        // Each row has a valid track name next to a bad field, so a partial apply would change the
        // track and log a track change.
        QTest::newRow("integer as 3.0") << QByteArray(R"({"TrackName": "Suzuka", "IncidentCount": 3.0})");
        // An integer where a lap time is expected is rejected the same way a fraction is rejected
        // for an integer field.
        QTest::newRow("whole-number lap") << QByteArray(R"({"TrackName": "Suzuka", "LapLastLapTime": 95})");
        QTest::newRow("not an object") << QByteArray(R"(["Suzuka"])");
        QTest::newRow("broken JSON") << QByteArray(R"({"TrackName": "Suzuka",)");
    }
    void malformedPacketChangesNothing()
    {
        QFETCH(QByteArray, datagram);
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        // A valid first packet gives every checked field a non-default value to compare against.
        sendAndWait(R"({"TrackName": "Okayama", "PaceMode": 4, "CurrentPosition": 3, "IsOnTrack": true})", snapshotMarker());
        const CrewRaceState before = listener->race();
        const CrewRaceState globalBefore = chief.global;
        const int spokenBefore = chief.spoken.size();
        sendAndWait(datagram, errorMarker());
        QCOMPARE(listener->race().trackName, before.trackName);
        QCOMPARE(listener->race().lastTrackName, before.lastTrackName);
        QCOMPARE(listener->race().incidentCount, before.incidentCount);
        QCOMPARE(listener->race().lastLapTime, before.lastLapTime);
        QCOMPARE(chief.global.trackName, globalBefore.trackName);
        QCOMPARE(chief.spoken.size(), spokenBefore);
        QVERIFY(!logText().contains(QStringLiteral("Track changed to Suzuka")));
    }

    void welcomeLine_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("lastMessage");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("page open, no call yet") << true << QString() << true;
        QTest::newRow("a call was made") << true << QStringLiteral("Right side!") << false;
        QTest::newRow("page closed") << false << QString() << false;
    }
    void welcomeLine()
    {
        QFETCH(bool, attached);
        QFETCH(QString, lastMessage);
        QFETCH(bool, spoken);
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        // Names the track but carries no event: no race update, so no call.
        sendAndWait(R"({"TrackName": "Okayama", "PaceMode": 4})", skipMarker());
        QVERIFY(m_console->lines().contains(QStringLiteral("🗺️ Track changed to Okayama — resetting lap history.")));
        chief.attached = attached;
        chief.lastMessage = lastMessage;
        // These hook values are read when the welcome fires, not when the track changed.
        chief.driverName = QStringLiteral("Samira"); // the values of the later moment count
        // The welcome fires 5000 ms after the track change: nothing at 4999 ms, the call at 5000
        // ms.
        m_clock->advance(4999);
        QVERIFY(chief.spoken.isEmpty());
        m_clock->advance(1);
        if (spoken)
            QCOMPARE(chief.spoken, QStringList{QStringLiteral("Welcome to Okayama, Samira. Head over to the pits.")});
        else
            QVERIFY(chief.spoken.isEmpty());
    }

    void repeatedLapCountsOnce()
    {
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        const QByteArray lap = R"({"LapLastLapTime": 91.5, "PaceMode": 4, "CurrentPosition": 3, "IsOnTrack": true})";
        sendAndWait(lap, snapshotMarker());
        // The same last-lap time a second time is no new lap, so it is skipped and the history
        // keeps one entry.
        sendAndWait(lap, skipMarker());
        QCOMPARE(listener->race().lapHistory, QList<double>{91.5});
        QCOMPARE(count(snapshotMarker()), 1);
    }

    void bestLapReachesTheStateInUse()
    {
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        for (const char* lap : {"92.0", "90.5", "91.0"}) {
            sendAndWait(QByteArray(R"({"PaceMode": 4, "IsOnTrack": true, "CurrentPosition": 3, "LapLastLapTime": )")
                            + lap + '}',
                        snapshotMarker());
        }
        // The best lap is the minimum of 92.0, 90.5 and 91.0, while the last lap is simply the
        // latest value.
        QCOMPARE(chief.global.bestLapTime, 90.5);
        QCOMPARE(chief.global.lastLapTime, 91.0);
    }

    void ownCarByPositionWhenTheNameDiffers()
    {
        FakeCrewChief chief; // "Sam", while the simulator says "Sam Reed"
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        // Drivers are separated by ';' and their fields by '|', with position second; the
        // configured name does not match the feed's, so the own car is found by CurrentPosition 2,
        // giving the drivers in positions 1 and 3.
        sendAndWait(R"({"PaceMode": 4, "CurrentPosition": 2,
            "Drivers": "Ana Ruiz|1|90.1|A|3000|+0.0s;Sam Reed|2|90.9|B|1800|+1.0s;Carla Diaz|3|91.2|A|2100|+2.5s"})",
                    snapshotMarker());
        QVERIFY(chief.global.driverAhead && chief.global.driverBehind);
        QCOMPARE(chief.global.driverAhead->name, QStringLiteral("Ana Ruiz"));
        QCOMPARE(chief.global.driverBehind->name, QStringLiteral("Carla Diaz"));
    }

    void missingStateInUseIsAProcessingError()
    {
        FakeCrewChief chief;
        chief.globalSet = false;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        // The exception text thrown by publish is appended to the error marker.
        sendAndWait(R"({"PaceMode": 4, "IncidentCount": 2})", errorMarker());
        QVERIFY(m_console->lines().contains(errorMarker() + QStringLiteral("crewChiefState is not set")));
        // The listener's own race state is updated before publish runs, so it keeps the new count
        // even though publish failed.
        QCOMPARE(listener->race().incidentCount, 2); // stored before the failure
        QVERIFY(listener->isListening());
        chief.globalSet = true;
        // Once the state in use is set again, the next packet publishes normally.
        sendAndWait(R"({"PaceMode": 4, "IncidentCount": 3})", snapshotMarker());
        QCOMPARE(chief.global.incidentCount, 3);
    }

    void callsFollowTheRace()
    {
        FakeCrewChief chief;
        auto listener = makeListener(chief);
        QSignalSpy calls(listener.get(), &CrewTelemetryListener::raceCallChosen);
        QVERIFY(listener->start());
        // Each step expects one call label. Where the lap and the position both change, Lap is
        // chosen, and where the position and the incidents both change, Position is chosen.
        const QList<QPair<QByteArray, QString>> race = {
            {R"({"TrackName": "Okayama", "IsInGarage": true, "PaceMode": 4, "CurrentPosition": 8})", "Location"},
            {R"({"TrackName": "Okayama", "OnPitRoad": true, "PaceMode": 4, "CurrentPosition": 9, "PitstopActive": true})", "Pitstop"},
            {R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 1, "CurrentPosition": 9})", "Pacing"},
            {R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 9, "SessionFlags": 4})", "Flag"},
            {R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 9, "SessionFlags": 4, "CarLeftRight": 2})", "Spotter"},
            {R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 9, "SessionFlags": 4, "CarLeftRight": 1, "LapLastLapTime": 92.25})", "Spotter"},
            {R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 7, "SessionFlags": 4, "CarLeftRight": 1, "LapLastLapTime": 91.75})", "Lap"},
            {R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 6, "SessionFlags": 4, "CarLeftRight": 1, "LapLastLapTime": 91.75, "IncidentCount": 2})", "Position"},
            {R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 6, "SessionFlags": 4, "CarLeftRight": 1, "LapLastLapTime": 91.75, "IncidentCount": 4})", "Incident"},
        };
        for (const auto& [datagram, label] : race)
            sendAndWait(datagram, snapshotMarker());
        QStringList labels;
        for (const auto& call : calls)
            labels << call.at(0).toString();
        QStringList expected;
        for (const auto& step : race)
            expected << step.second;
        QCOMPARE(labels, expected);
        QCOMPARE(chief.spoken.size(), race.size());
        QCOMPARE(chief.lastMessage, chief.spoken.last());
        // The sixth step changes CarLeftRight from 2 to 1, which gives the spotter's clear call.
        QCOMPARE(chief.spoken.at(5), QStringLiteral("Clear — go now!"));
        QVERIFY(m_console->lines().contains(QStringLiteral("🎙 Spotter update: Clear — go now!")));
    }

    void closedPageStillSpeaksButKeepsItsLastMessage()
    {
        FakeCrewChief chief;
        chief.attached = false;
        auto listener = makeListener(chief);
        QVERIFY(listener->start());
        sendAndWait(R"({"PaceMode": 4, "IncidentCount": 1})", snapshotMarker());
        QCOMPARE(chief.spoken.size(), 1);
        // With the page closed the call is still spoken, but setLastMessage is not used.
        QVERIFY(chief.lastMessage.isEmpty());
    }
};

// Runs the tests with a core event loop and no GUI, which is all the sockets and timers need.
QTEST_GUILESS_MAIN(TestCrewTelemetryListener)
#include "tst_crew_telemetry_listener.moc"
