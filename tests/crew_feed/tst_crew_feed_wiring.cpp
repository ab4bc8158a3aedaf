// The crew feed inside the crew chief state: a switched-on state listens on the configured port,
// speaks the race calls through the AI fixture server, greets a new track and copies each update
// into the crew chief state in use.

#include "app/crew_chief/crew_feed_wiring.h"
#include "app/crew_chief/crew_telemetry_hub.h"
#include "app/crew_chief/crew_telemetry_listener.h"
#include "tests/crew_chief/crew_chief_fixture.h"
#include "tests/support/bound_udp_port.h"
#include "tests/support/console_capture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUdpSocket>

using namespace gridhawk;
using namespace gridhawk::testing;

class TestCrewFeedWiring : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CrewChiefFixture> f;
    std::unique_ptr<ConsoleCapture> console;
    quint16 port = 0;

    void send(const QByteArray& datagram)
    {
        QUdpSocket sender;
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, port), qint64(datagram.size()));
    }

    int snapshots() const
    {
        int n = 0;
        for (const QString& line : console->lines())
            n += line.startsWith(QStringLiteral("📡 Crew Chief Telemetry Snapshot:")) ? 1 : 0;
        return n;
    }

    void sendUpdate(const QByteArray& datagram, int listeners = 1)
    {
        const int before = snapshots();
        send(datagram);
        QTRY_COMPARE(snapshots(), before + listeners);
    }

    QStringList spokenInputs() const
    {
        QStringList inputs;
        for (const auto& request : f->server.requests()) {
            if (request.path == QStringLiteral("/v1/audio/speech"))
                inputs << QJsonDocument::fromJson(request.body).object().value(QStringLiteral("input")).toString();
        }
        return inputs;
    }

    // Lets a started line finish playing, as the player reports it, and the too-soon window pass.
    void finishSpeech(CrewChiefPageState* state)
    {
        QTRY_VERIFY(!state->isSpeaking || f->playCount() > 0);
        f->audio->endPlayback(PlaybackEnd::Finished);
        QTRY_VERIFY(!state->isSpeaking);
        f->clock.advance(1000);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<CrewChiefFixture>();
        console = std::make_unique<ConsoleCapture>();
        installCrewTelemetryListener();
        setCrewFeedRandomIndex([](int) { return 0; });
        // The app's hub holds the configured port's socket before any state listens on it.
        BoundUdpPort reserved;
        QVERIFY(reserved.isValid());
        port = reserved.port();
        QVERIFY(CrewTelemetryHub::instance().adopt(reserved.take()));
        f->config.set(QStringLiteral("feeds.crewPort"), port);
    }
    void cleanup()
    {
        setCrewFeedRandomIndex({});
        console.reset();
        f.reset();
    }

    void switchedOnStateListensAndSpeaksTheCall()
    {
        CrewChiefPageState* state = createDetachedCrewChiefState();
        state->driverName = QStringLiteral("Sam");
        state->loadCrewChiefState(); // the switch is on: starts the listener
        QTRY_VERIFY(state->isListeningToCrewTelemetry());
        QVERIFY(CrewTelemetryHub::instance().isBound(port));
        QCOMPARE(CrewTelemetryHub::instance().subscriberCount(port), 1);
        QVERIFY(f->logged(QStringLiteral("✅ Successfully bound to UDP port AI %1").arg(port)));

        sendUpdate(R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 4, "IncidentCount": 2})");
        QCOMPARE(state->trackName, QStringLiteral("Okayama"));
        QCOMPARE(state->position, 4);
        QCOMPARE(state->incidentCount, 2);
        QCOMPARE(state->lastLocation, QStringLiteral("track"));
        // A fresh memory has no pace mode yet: on track the pace counts as changed and outranks
        // the location, the position and the incidents.
        QCOMPARE(state->lastMessage, QStringLiteral("Pacing is over — green flag next time by. Bring the thunder."));
        QTRY_COMPARE(spokenInputs(), QStringList{state->lastMessage});
        QVERIFY(f->logLines().contains(QStringLiteral("🗺️ Track changed to Okayama — resetting lap history.")));

        finishSpeech(state);
        sendUpdate(R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 4, "IncidentCount": 2, "CarLeftRight": 3})");
        QCOMPARE(state->lastMessage, QStringLiteral("Right side!"));
        QTRY_COMPARE(spokenInputs().size(), 2);
        QCOMPARE(spokenInputs().last(), QStringLiteral("Right side!"));
    }

    // A switched-on state as start-up makes it (the listen tool does the same): being put in
    // use and its own loading both ask for the feed, and the port is bound once, so that a
    // datagram sent as soon as the bind is reported is heard. A port that cannot be bound is
    // tried once per switch-on, by whichever state asks.
    void aSwitchedOnStateBindsOnce_data()
    {
        QTest::addColumn<bool>("portTaken");
        QTest::newRow("port free") << false;
        QTest::newRow("port held by another program") << true;
    }
    void aSwitchedOnStateBindsOnce()
    {
        QFETCH(bool, portTaken);
        QUdpSocket otherProgram;
        if (portTaken) {
            QVERIFY(otherProgram.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
            port = otherProgram.localPort();
            f->config.set(QStringLiteral("feeds.crewPort"), port);
        }
        const auto times = [this](const QString& text) { return int(console->lines().count(text)); };
        const QString attempt = QStringLiteral("🔍 Attempting to bind UDP on port AI %1...").arg(port);
        const QString failure = QStringLiteral("❌ ERROR: Could not bind to UDP port %1").arg(port);
        const auto failures = [&] {
            int n = 0;
            for (const QString& line : console->lines())
                n += line.startsWith(failure) ? 1 : 0;
            return n;
        };

        CrewChiefPageState* state = createDetachedCrewChiefState();
        QCOMPARE(times(attempt), 1);
        if (!portTaken) {
            QVERIFY(console->contains(QStringLiteral("✅ Successfully bound to UDP port AI %1").arg(port)));
            send(R"({"PaceMode": 4, "IncidentCount": 3})");
        }
        state->loadCrewChiefState();
        f->clock.advance(1000);
        QCOMPARE(times(attempt), 1);
        QCOMPARE(times(QStringLiteral("🔴 Stopped UDP listener.")), 1);  // the one before the bind
        if (!portTaken) {
            QTRY_COMPARE(state->incidentCount, 3);
            QCOMPARE(snapshots(), 1);
            QCOMPARE(CrewTelemetryHub::instance().subscriberCount(port), 1);
            return;
        }
        QCOMPARE(failures(), 1);
        QVERIFY(!state->isListeningToCrewTelemetry());
        // Another state takes over, as when the telemetry page opens: no second try.
        CrewChiefPageState* next = createDetachedCrewChiefState();
        next->loadCrewChiefState();
        f->clock.advance(1000);
        QCOMPARE(times(attempt), 1);
        QCOMPARE(failures(), 1);
        // Switched off and on again: the driver's new try.
        next->toggleCrewChief(false);
        f->clock.advance(1000);
        next->toggleCrewChief(true);
        f->clock.advance(1000);
        QTRY_COMPARE(times(attempt), 2);
        QCOMPARE(failures(), 2);
    }

    void welcomeLineWhenNoCallWasMade()
    {
        CrewChiefPageState* state = createDetachedCrewChiefState();
        state->driverName = QStringLiteral("Sam");
        state->loadCrewChiefState();
        QTRY_VERIFY(state->isListeningToCrewTelemetry());
        send(R"({"TrackName": "Suzuka", "PaceMode": 4})"); // nothing new: no race update, no call
        QTRY_VERIFY(console->contains(QStringLiteral("⏳ No new lap or valid telemetry event — skipping update.")));
        QVERIFY(state->lastMessage.isEmpty());
        QCOMPARE(state->trackName, QStringLiteral("Suzuka"));
        f->clock.advance(5000);
        QTRY_COMPARE(spokenInputs(), QStringList{QStringLiteral("Welcome to Suzuka, Sam. Head over to the pits.")});
    }

    // While the crew chief is on, the feed follows the state in use: a page closed while on hands
    // its listener to the state that replaces it, which then keeps the race and its memory.
    void theFeedFollowsTheStateInUse()
    {
        QPointer<CrewChiefPageState> page = new CrewChiefPageState();
        page->openPage(); // the switch is on: the page listens
        QTRY_VERIFY(page->isListeningToCrewTelemetry());
        page->closePage();
        QVERIFY(console->contains(QStringLiteral("⚡ Crew Chief is still running in the background.")));
        CrewChiefPageState* inUse = ensureDetachedCrewChiefState();
        QVERIFY(inUse != page);
        inUse->driverName = QStringLiteral("Sam Reed");
        QVERIFY(inUse->isListeningToCrewTelemetry());
        QTRY_VERIFY(page.isNull());  // no longer listening or in use: it has ended
        QCOMPARE(CrewTelemetryHub::instance().subscriberCount(port), 1);

        for (const char* lap : {"92.0", "90.5", "91.0"}) {
            sendUpdate(QByteArray(R"({"TrackName": "Okayama", "IsOnTrack": true, "PaceMode": 4, "CurrentPosition": 2,
                "Drivers": "Ana Ruiz|1|90.1|A|3000|+0.0s;Sam Reed|2|90.9|B|1800|+1.0s;Carla Diaz|3|91.2|A|2100|+2.5s",
                "LapLastLapTime": )") + lap + '}');
        }
        QCOMPARE(inUse->trackName, QStringLiteral("Okayama"));
        QCOMPARE(inUse->lastLapTime, 91.0);
        QCOMPARE(inUse->driversList.size(), 3);
        QVERIFY(inUse->driverAhead && inUse->driverBehind);
        QCOMPARE(inUse->driverAhead->value(QStringLiteral("Name")).toString(), QStringLiteral("Ana Ruiz"));
        QCOMPARE(inUse->driverBehind->value(QStringLiteral("Name")).toString(), QStringLiteral("Carla Diaz"));
        QCOMPARE(inUse->lapHistory, (QList<double>{92.0, 90.5, 91.0}));
    }

    // Two states listening on the port at once (one not in use, switched on elsewhere): each
    // datagram is one race update, handled by the state in use.
    void twoListeningStatesMakeOneUpdate()
    {
        CrewChiefPageState* inUse = createDetachedCrewChiefState();
        inUse->loadCrewChiefState();
        auto* other = new CrewChiefPageState();
        other->loadCrewChiefState();
        QTRY_VERIFY(inUse->isListeningToCrewTelemetry() && other->isListeningToCrewTelemetry());
        QCOMPARE(CrewTelemetryHub::instance().subscriberCount(port), 2);
        const int before = snapshots();
        sendUpdate(R"({"PaceMode": 4, "IncidentCount": 3})");
        QCOMPARE(snapshots(), before + 1);  // both would have handled it in the same delivery
        QCOMPARE(inUse->incidentCount, 3);
        QCOMPARE(other->incidentCount, 0);
        QTRY_COMPARE(spokenInputs().size(), 1);
    }

    void switchingOffStopsTheListener()
    {
        auto* page = new CrewChiefPageState();
        page->openPage();
        QTRY_VERIFY(page->isListeningToCrewTelemetry());
        page->toggleCrewChief(false);
        f->clock.advance(500);
        QTRY_VERIFY(!page->isListeningToCrewTelemetry());
        QVERIFY(!CrewTelemetryHub::instance().isBound(port));
        QVERIFY(console->contains(QStringLiteral("🔴 Stopped UDP listener.")));
    }

    void driverEntryMapRoundTrip()
    {
        const CrewDriverEntry entry = parseCrewDrivers(QStringLiteral("A|1|90|B|1500|+1.5s")).first();
        QCOMPARE(driverEntryFromMap(driverEntryMap(entry)), entry);
    }
};

QTEST_MAIN(TestCrewFeedWiring)
#include "tst_crew_feed_wiring.moc"
