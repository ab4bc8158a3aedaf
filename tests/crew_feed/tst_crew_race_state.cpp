/*
 * Checks the pure race-state steps on decoded packets. processCrewPacket picks the own car and its
 * neighbours, notices a track change and decides whether a race update is due. storeRaceUpdate
 * stores the rest of the packet once an update is made, and the tests also cover copyRaceUpdate
 * and the snapshot lines. Every packet comes from JSON through the packet helper, and every step
 * starts from a plain CrewRaceState, sometimes with a few fields preset as the memory of earlier
 * packets.
 */
#include "app/crew_chief/crew_race_state.h"

#include <QtTest>

using namespace gridhawk;

namespace {

// Stops the whole run with the decoder's error text if decoding fails, so every test below works
// on a packet that really decoded.
CrewTelemetryPacket packet(const QByteArray& json)
{
    const auto result = decodeCrewTelemetryPacket(json);
    if (!result.packet)
        qFatal("bad test packet: %s", qPrintable(result.error));
    return *result.packet;
}

// Three entries listed as P3, P2, P1; with CurrentPosition 2 the middle entry is the own car, so
// neighbours must be found by position, not by list order.
const QByteArray kField = R"({"PaceMode": 4, "CurrentPosition": 2, "TrackName": "Okayama",
    "Drivers": "Carla Diaz|P3|91.2|A 3.1|2100|+2.5s;Sam Reed|P2|90.9|B 2.0|1800|+1.0s;Ana Ruiz|P1|90.1|A 4.0|3000|+0.0s"})";

}  // namespace

class TestCrewRaceState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownDriver_data()
    {
        QTest::addColumn<QString>("driverName");
        QTest::addColumn<int>("currentPosition");
        QTest::addColumn<QString>("ahead");
        QTest::addColumn<QString>("behind");
        // A full-name match wins over a CurrentPosition of 1: the P2 entry is still the own car,
        // so the neighbours are P1 and P3.
        QTest::newRow("by full name") << "Sam Reed" << 1 << "Ana Ruiz" << "Carla Diaz";
        // A first name alone matches no entry, so the own car is the entry at CurrentPosition,
        // here the P2 entry.
        QTest::newRow("first name: by position") << "Sam" << 2 << "Ana Ruiz" << "Carla Diaz";
        QTest::newRow("leader by position") << "Sam" << 1 << QString() << "Sam Reed";
        QTest::newRow("last by position") << "Sam" << 3 << "Sam Reed" << QString();
        QTest::newRow("not found") << "Sam" << 9 << QString() << QString();
        QTest::newRow("position unknown") << "Sam" << -1 << QString() << QString();
    }
    void ownDriver()
    {
        QFETCH(QString, driverName);
        QFETCH(int, currentPosition);
        QFETCH(QString, ahead);
        QFETCH(QString, behind);
        CrewTelemetryPacket p = packet(kField);
        p.currentPosition = currentPosition;
        const CrewPacketStep step = processCrewPacket(CrewRaceState{}, p, driverName);
        QCOMPARE(step.state.driversList.size(), 3);
        QCOMPARE(step.state.driverAhead ? step.state.driverAhead->name : QString(), ahead);
        QCOMPARE(step.state.driverBehind ? step.state.driverBehind->name : QString(), behind);
    }

    void unknownPositionEntryIsNotOwnCar()
    {
        // An entry with an unreadable position (-1) must not match an unknown CurrentPosition.
        CrewTelemetryPacket p = packet(R"({"Drivers": "X|x|90|L|1;A|1|90|L|1"})");
        // Neither entry's name matches the driver, so only a position match could choose an own
        // car.
        const CrewPacketStep step = processCrewPacket(CrewRaceState{}, p, QStringLiteral("Sam"));
        QVERIFY(!step.state.driverAhead);
        QVERIFY(!step.state.driverBehind);
    }

    void trackChange()
    {
        // Lap memory on a fresh state; the first kField packet counts as a track change and must
        // wipe it.
        CrewRaceState previous;
        previous.lapHistory = {90.0, 91.0};
        previous.lastLapTime = 91.0;
        previous.bestLapTime = 90.0;
        const CrewPacketStep first = processCrewPacket(previous, packet(kField), QStringLiteral("Sam"));
        QVERIFY(first.trackChanged);
        QCOMPARE(first.state.lastTrackName, QStringLiteral("Okayama"));
        QVERIFY(first.state.lapHistory.isEmpty());
        // The last lap resets to -1.0, not to the 0.0 that a fresh state still shows in
        // storesBeforeTheTestAndTheRestAfter.
        QCOMPARE(first.state.lastLapTime, -1.0);
        QCOMPARE(first.state.bestLapTime, 0.0);

        const CrewPacketStep again = processCrewPacket(first.state, packet(kField), QStringLiteral("Sam"));
        QVERIFY(!again.trackChanged);

        // A packet without TrackName reads as Unknown but is not a change, and lastTrackName keeps
        // Okayama.
        const CrewPacketStep unknown = processCrewPacket(first.state, packet("{}"), QStringLiteral("Sam"));
        QVERIFY(!unknown.trackChanged);
        QCOMPARE(unknown.state.trackName, QStringLiteral("Unknown"));
        QCOMPARE(unknown.state.lastTrackName, QStringLiteral("Okayama"));
    }

    void trigger_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("triggers");
        // Each row below changes one input of this row; an equal lap time and an equal position
        // are not news.
        QTest::newRow("nothing new") << QByteArray(R"({"PaceMode": 4, "CurrentPosition": 5, "LapLastLapTime": 90.0})") << false;
        // A missing PaceMode decodes as 0, and a pace mode other than 4 triggers here, as PaceMode
        // 2 does below.
        QTest::newRow("empty object: pace 0") << QByteArray("{}") << true;
        QTest::newRow("new lap") << QByteArray(R"({"PaceMode": 4, "CurrentPosition": 5, "LapLastLapTime": 91.5})") << true;
        QTest::newRow("no lap") << QByteArray(R"({"PaceMode": 4, "CurrentPosition": 5, "LapLastLapTime": -1.0})") << false;
        QTest::newRow("incidents") << QByteArray(R"({"PaceMode": 4, "CurrentPosition": 5, "IncidentCount": 1})") << true;
        // CarLeftRight 1 is the clear reading and stays silent, while 2, a car on the left,
        // triggers.
        QTest::newRow("clear") << QByteArray(R"({"PaceMode": 4, "CurrentPosition": 5, "CarLeftRight": 1})") << false;
        QTest::newRow("car left") << QByteArray(R"({"PaceMode": 4, "CurrentPosition": 5, "CarLeftRight": 2})") << true;
        QTest::newRow("flags") << QByteArray(R"({"PaceMode": 4, "CurrentPosition": 5, "SessionFlags": 4})") << true;
        QTest::newRow("pacing off track") << QByteArray(R"({"PaceMode": 2, "CurrentPosition": 5})") << true;
        QTest::newRow("position") << QByteArray(R"({"PaceMode": 4, "CurrentPosition": 4})") << true;
    }
    void trigger()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, triggers);
        CrewRaceState previous;
        // The last race update's lap of 90.0 and position of 5, against which every row is
        // compared.
        previous.lastLapTime = 90.0;
        previous.lastUpdatePosition = 5;
        QCOMPARE(processCrewPacket(previous, packet(json), QStringLiteral("Sam")).triggersRaceUpdate, triggers);
    }

    void storesBeforeTheTestAndTheRestAfter()
    {
        CrewRaceState previous;
        const CrewTelemetryPacket p = packet(R"({"LapLastLapTime": 91.5, "IncidentCount": 2, "SessionFlags": 4,
            "PaceMode": 4, "Throttle": 0.5, "CarName": "MX-5", "CurrentPosition": 3, "IsOnTrack": true})");
        CrewPacketStep step = processCrewPacket(previous, p, QStringLiteral("Sam"));
        QCOMPARE(step.state.throttle, 0.5);
        QCOMPARE(step.state.position, 3);
        QVERIFY(step.state.isOnTrack);
        QCOMPARE(step.state.carName, QStringLiteral("Unknown")); // stored only after the race update
        // lastLapTime keeps the fresh state's 0.0 until storeRaceUpdate, so the next packet's lap
        // is still compared with the lap of the last race update.
        QCOMPARE(step.state.lastLapTime, 0.0);
        storeRaceUpdate(step.state, p);
        QCOMPARE(step.state.carName, QStringLiteral("MX-5"));
        QCOMPARE(step.state.lastLapTime, 91.5);
        QCOMPARE(step.state.incidentCount, 2);
        QCOMPARE(step.state.sessionFlags, 4);
        QCOMPARE(step.state.paceModeText, QStringLiteral("Not Pacing"));
    }

    void copyCarriesTheBestLapButNotTheMemory()
    {
        CrewRaceState from;
        from.bestLapTime = 89.75;
        from.lastLapTime = 91.0;
        from.lapHistory = {89.75, 91.0};
        from.lastLocation = QStringLiteral("track");
        from.trackName = QStringLiteral("Okayama");
        from.driversList = parseCrewDrivers(QStringLiteral("A|1|90|L|1"));
        from.driverBehind = from.driversList.first();
        CrewRaceState to;
        copyRaceUpdate(from, to);
        QCOMPARE(to.bestLapTime, 89.75);
        QCOMPARE(to.lastLapTime, 91.0);
        QCOMPARE(to.trackName, QStringLiteral("Okayama"));
        QCOMPARE(to.driversList, from.driversList);
        QCOMPARE(to.driverBehind, from.driverBehind);
        // Lap history and the last location stay as in a fresh state, whose lastLocation is
        // unknown.
        QVERIFY(to.lapHistory.isEmpty());
        QCOMPARE(to.lastLocation, QStringLiteral("unknown"));
    }

    void snapshot()
    {
        const CrewTelemetryPacket p = packet(R"({"LapLastLapTime": 83.4567, "SessionFlags": 12, "PaceMode": 4,
            "CurrentPosition": 2, "FuelLevel": 31.55, "FuelLevelPct": 45.6, "GapAhead": 1.234, "Gear": 3,
            "CarLeftRight": 4, "IncidentCount": 5, "MyIncidentCount": 2, "Throttle": 0.876,
            "EngineWarnings": ["Oil", "Water"], "Drivers": "Ana|1|90.1|A 4.0|3000;Sam|2|-1|B 2.0|1800|+1.0s"})");
        CrewPacketStep step = processCrewPacket(CrewRaceState{}, p, QStringLiteral("Sam"));
        storeRaceUpdate(step.state, p);
        const QStringList lines = crewTelemetrySnapshot(step.state, p);
        // The snapshot always has 39 lines, also for an empty packet, so lines are checked by
        // index.
        QCOMPARE(lines.size(), 39);
        QCOMPARE(lines.at(0), QStringLiteral("📡 Crew Chief Telemetry Snapshot:"));
        QCOMPARE(lines.at(1), QStringLiteral("🏁 Last Lap         → 83.457s"));
        QCOMPARE(lines.at(12), QStringLiteral("📊 Pace Mode        → Not Pacing (4)"));
        QCOMPARE(lines.at(14), QStringLiteral("🚦 Spotter          → Car Left and Right"));
        QCOMPARE(lines.at(15), QStringLiteral("⚠️  Incidents        → 5 (Mine: 2)"));
        QCOMPARE(lines.at(16), QStringLiteral("🏳️🌈 Flags            → 0x000C"));
        // One decimal for litres and none for the percentage: 31.55 gives 31.6 and 45.6 gives 46.
        QCOMPARE(lines.at(25), QStringLiteral("⛽ Fuel             → 31.6 L (46%)"));
        QCOMPARE(lines.at(26), QStringLiteral("⏱️ Gap to Leader    → +1.23s"));
        QCOMPARE(lines.at(27), QStringLiteral("↕️ Gap Behind You   → N/A"));
        // Throttle is a fraction: 0.876 times 100 is 87.6, shown as 88%.
        QCOMPARE(lines.at(29), QStringLiteral("🚀 Throttle         → 88%"));
        QCOMPARE(lines.at(37), QStringLiteral("🚨 Engine Warnings  → Oil, Water"));
        // Entries are joined by a vertical bar. The first entry has only five fields yet shows
        // Gap: +0.00s. Lap 90.1 prints as 1:30.100 and lap -1 as N/A, while the second entry's gap
        // text +1.0s is printed as given.
        QCOMPARE(lines.at(38), QStringLiteral("👥 Drivers → Ana (P1, 1:30.100, A 4.0, 3000 iRating, Gap: +0.00s) | "
                                              "Sam (P2, N/A, B 2.0, 1800 iRating, Gap: +1.0s)"));
    }

    void snapshotWithoutWarnings()
    {
        const CrewTelemetryPacket p = packet("{}");
        // The snapshot needs no processed state: an empty packet on a fresh state still gives all
        // 39 lines.
        const QStringList lines = crewTelemetrySnapshot(CrewRaceState{}, p);
        QCOMPARE(lines.size(), 39);
        QCOMPARE(lines.at(37), QStringLiteral("🚨 Engine Warnings  → None"));
        QCOMPARE(lines.at(38), QStringLiteral("👥 Drivers → "));
    }
};

QTEST_GUILESS_MAIN(TestCrewRaceState)
#include "tst_crew_race_state.moc"
