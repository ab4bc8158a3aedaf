/*
 * Qt Test cases for decodeCrewTelemetryPacket, parseCrewDrivers and the side and pace name
 * helpers. Each decode case passes raw datagram bytes and reads the result. Either `packet` is set
 * and its fields are compared, or it is empty and `error` must contain or equal an expected
 * message. Paired slots named x_data and x are table-driven: QTest runs x once per row, and QFETCH
 * or QTEST read that row's columns. The driver tests build lists from ';'-separated entries of
 * '|'-separated fields and check how fields are read, which entries are dropped, the sort order
 * and the gaps to neighbours.
 */
#include "app/crew_chief/crew_telemetry_packet.h"

#include <QtTest>

using namespace gridhawk;

class TestCrewTelemetryPacket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyObjectTakesEveryDefault()
    {
        // The spaces and newline around the braces show that white space around the object is
        // accepted. Every key is absent, so each field takes its default: -1 for times, gaps,
        // position and lap counts, 0 for counts and flags, 100 for both fuel values and "Unknown"
        // for the texts.
        const auto result = decodeCrewTelemetryPacket(QByteArrayLiteral("  {}\n"));
        QVERIFY2(result.packet, qPrintable(result.error));
        const CrewTelemetryPacket& p = *result.packet;
        QCOMPARE(p.lapLastLapTime, -1.0);
        QCOMPARE(p.incidentCount, 0);
        QCOMPARE(p.sessionFlags, 0);
        QCOMPARE(p.fuelLevel, 100.0);
        QCOMPARE(p.fuelLevelPct, 100.0);
        QCOMPARE(p.carName, QStringLiteral("Unknown"));
        QCOMPARE(p.sessionType, QStringLiteral("Unknown"));
        QCOMPARE(p.sessionState, QStringLiteral("Unknown"));
        QCOMPARE(p.trackName, QStringLiteral("Unknown"));
        QCOMPARE(p.lapDeltaToBest, -1.0);
        QCOMPARE(p.sessionTimeRemaining, -1.0);
        QCOMPARE(p.gapAhead, -1.0);
        QCOMPARE(p.gapBehind, -1.0);
        QCOMPARE(p.paceMode, 0);
        QCOMPARE(p.currentPosition, -1);
        QCOMPARE(p.sessionLapsRemainEx, -1);
        QCOMPARE(p.sessionLapsTotal, -1);
        QVERIFY(p.engineWarnings.isEmpty());
        QVERIFY(p.drivers.isEmpty());
        QVERIFY(!p.weatherDeclaredWet);
    }

    void nullTakesTheDefault()
    {
        // A JSON null counts as an absent key rather than a type error, so each of the three
        // fields takes the same default as in the empty object.
        const auto result = decodeCrewTelemetryPacket(R"({"PaceMode": null, "FuelLevel": null, "TrackName": null})");
        QVERIFY2(result.packet, qPrintable(result.error));
        QCOMPARE(result.packet->paceMode, 0);
        QCOMPARE(result.packet->fuelLevel, 100.0);
        QCOMPARE(result.packet->trackName, QStringLiteral("Unknown"));
    }

    void fullPacket()
    {
        // Besides the checked keys, the datagram carries a nested object under an unlisted key and
        // a text where WeatherDeclaredWet expects a bool; neither refuses the packet.
        const QByteArray json = R"({
            "LapLastLapTime": 83.456, "IncidentCount": 4, "SessionFlags": 268697600, "SpeedMPH": 142,
            "Gear": 4.9, "FuelLevel": 31.5, "CarName": "Mazda MX-5", "SessionType": "Race",
            "SessionState": "Racing", "LapDeltaToBest": 0.25, "TireSetsUsed": 2.7, "MyIncidentCount": 3,
            "WeatherDeclaredWet": "yes", "EngineWarnings": ["Oil", "Water"], "Drivers": "A|1|90|B|1500",
            "CarLeftRight": 2, "PaceMode": 4, "CurrentPosition": 7, "IsOnTrack": true,
            "SessionLapsRemainEx": 12, "SessionLapsTotal": 20, "TrackName": "Okayama", "Unlisted": {"x": 1}
        })";
        const auto result = decodeCrewTelemetryPacket(json);
        QVERIFY2(result.packet, qPrintable(result.error));
        const CrewTelemetryPacket& p = *result.packet;
        QCOMPARE(p.lapLastLapTime, 83.456);
        QCOMPARE(p.incidentCount, 4);
        QCOMPARE(p.sessionFlags, 268697600);
        // SpeedMPH is given as the integer 142 and read as the double 142.0, so this key takes
        // either spelling of a number.
        QCOMPARE(p.speedMph, 142.0);
        // Gear 4.9 becomes 4 and TireSetsUsed 2.7 becomes 2: these keys take real numbers and cut
        // off the fraction rather than round, unlike IncidentCount, which refuses 3.0 in the
        // rejected rows.
        QCOMPARE(p.gear, 4);
        QCOMPARE(p.tireSetsUsed, 2);
        QCOMPARE(p.carName, QStringLiteral("Mazda MX-5"));
        QCOMPARE(p.engineWarnings, QStringList({QStringLiteral("Oil"), QStringLiteral("Water")}));
        QVERIFY(!p.weatherDeclaredWet); // only JSON true counts
        QCOMPARE(p.carLeftRight, 2);
        QCOMPARE(p.paceMode, 4);
        QCOMPARE(p.currentPosition, 7);
        QVERIFY(p.isOnTrack);
        QCOMPARE(p.trackName, QStringLiteral("Okayama"));
        QCOMPARE(p.drivers, QStringLiteral("A|1|90|B|1500"));
    }

    void rejected_data()
    {
        // Only a fragment of the error is checked, so each row pins the words that name the cause
        // and leaves the rest of the message free.
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("errorFragment");
        QTest::newRow("white space only") << QByteArray(" \t\r\n ") << "no JSON text";
        QTest::newRow("not JSON") << QByteArray("hello") << "not valid JSON";
        QTest::newRow("truncated") << QByteArray(R"({"Gear": 3)") << "not valid JSON";
        QTest::newRow("array") << QByteArray("[1, 2]") << "an array, not an object";
        QTest::newRow("text") << QByteArray(R"("x")") << "a text, not an object";
        // Integer keys go by how the number is spelled: 3.0 and 1e0 both count as real numbers
        // though their values are whole, and the reverse holds a few rows down, where a
        // real-number key refuses 95.
        QTest::newRow("integer as 3.0") << QByteArray(R"({"IncidentCount": 3.0})") << R"("IncidentCount" must be an integer, got a real number)";
        QTest::newRow("integer as text") << QByteArray(R"({"SessionFlags": "3"})") << R"("SessionFlags" must be an integer, got a text)";
        QTest::newRow("integer as exponent") << QByteArray(R"({"CarLeftRight": 1e0})") << R"("CarLeftRight" must be an integer)";
        QTest::newRow("whole-number last lap") << QByteArray(R"({"LapLastLapTime": 95})") << R"("LapLastLapTime" must be a real number, got an integer)";
        QTest::newRow("number as text") << QByteArray(R"({"SpeedMPH": "120"})") << R"("SpeedMPH" must be a number, got a text)";
        QTest::newRow("bool as integer") << QByteArray(R"({"IsOnTrack": 1})") << R"("IsOnTrack" must be a bool, got an integer)";
        QTest::newRow("text as number") << QByteArray(R"({"TrackName": 5})") << R"("TrackName" must be a text)";
        QTest::newRow("drivers as array") << QByteArray(R"({"Drivers": []})") << R"("Drivers" must be a text)";
        QTest::newRow("warnings of numbers") << QByteArray(R"({"EngineWarnings": ["Oil", 2]})") << R"("EngineWarnings" must hold only texts)";
        QTest::newRow("warnings as text") << QByteArray(R"({"EngineWarnings": "Oil"})") << R"("EngineWarnings" must be an array of texts)";
        // 4294967296 is 2^32 and does not fit an int, so the value is refused as out of range
        // rather than wrapped; the next row's 2^64 − 1 does not fit a signed 64-bit integer
        // either.
        QTest::newRow("integer beyond int") << QByteArray(R"({"PaceMode": 4294967296})") << R"("PaceMode" is out of range)";
        QTest::newRow("integer beyond 64 bits") << QByteArray(R"({"SessionFlags": 18446744073709551615})") << R"("SessionFlags" is out of range)";
        // 1e999 overflows a double, so the refusal comes from the JSON parser and not from the
        // range rules.
        QTest::newRow("real beyond double") << QByteArray(R"({"LapLastLapTime": 1e999})") << "not valid JSON";
        // Forty nested arrays: the error names the nesting depth rather than the top-level array.
        QTest::newRow("deep nesting") << QByteArray(40, '[') + QByteArray(40, ']') << "nests deeper";
        // The bytes 0xFF and 0xFE never occur in UTF-8, so the text inside CarName makes the whole
        // datagram invalid JSON.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"CarName\": \"\xff\xfe\"}") << "not valid JSON";
    }
    void rejected()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, errorFragment);
        const auto result = decodeCrewTelemetryPacket(datagram);
        QVERIFY(!result.packet);
        QVERIFY2(result.error.contains(errorFragment), qPrintable(result.error));
    }

    // A value its key cannot mean refuses the datagram, as an unreadable one does: a lap time is
    // the simulator's -1 (none yet) or seconds below a day, the session flags are 32 bits.
    void valuesWithinWhatTheKeyMeans_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("lapLastLapTime");
        QTest::addColumn<qint64>("sessionFlags");
        // Together, the lap rows accept exactly -1 or a time in [0, 86400) seconds. 86400 itself,
        // 1e308, -1.000001, -0.5 and -1e-300 are all refused, so -1 is the only negative value
        // allowed.
        QTest::newRow("no lap yet") << QByteArray(R"({"LapLastLapTime": -1.0})") << true << -1.0 << qint64(0);
        QTest::newRow("lap of 0 s") << QByteArray(R"({"LapLastLapTime": 0.0})") << true << 0.0 << qint64(0);
        QTest::newRow("lap just under a day") << QByteArray(R"({"LapLastLapTime": 86399.999})") << true << 86399.999 << qint64(0);
        QTest::newRow("lap of a day") << QByteArray(R"({"LapLastLapTime": 86400.0})") << false << 0.0 << qint64(0);
        QTest::newRow("lap of 1e308 s") << QByteArray(R"({"LapLastLapTime": 1e308})") << false << 0.0 << qint64(0);
        QTest::newRow("lap just under none") << QByteArray(R"({"LapLastLapTime": -1.000001})") << false << 0.0 << qint64(0);
        QTest::newRow("negative lap") << QByteArray(R"({"LapLastLapTime": -0.5})") << false << 0.0 << qint64(0);
        QTest::newRow("tiny negative lap") << QByteArray(R"({"LapLastLapTime": -1e-300})") << false << 0.0 << qint64(0);
        QTest::newRow("no flags") << QByteArray(R"({"SessionFlags": 0})") << true << -1.0 << qint64(0);
        // 4294967295 is 2^32 − 1, the largest accepted flags value; it does not fit an int, which
        // is why the column is qint64.
        QTest::newRow("every flag") << QByteArray(R"({"SessionFlags": 4294967295})") << true << -1.0 << qint64(4294967295);
        QTest::newRow("flags past 32 bits") << QByteArray(R"({"SessionFlags": 4294967296})") << false << 0.0 << qint64(0);
        QTest::newRow("flags of -1") << QByteArray(R"({"SessionFlags": -1})") << false << 0.0 << qint64(0);
    }
    void valuesWithinWhatTheKeyMeans()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        const auto result = decodeCrewTelemetryPacket(datagram);
        QCOMPARE(bool(result.packet), accepted);
        if (!accepted) {
            // The key is the text between the first and second double quote: for {"SessionFlags":
            // -1}, section 1 of the split on '"' is SessionFlags. Unlike the rejected rows, here
            // the whole error must equal the message.
            const QString key = QString::fromLatin1(datagram).section(QLatin1Char('"'), 1, 1);
            QCOMPARE(result.error, QStringLiteral("key \"%1\" is out of range").arg(key));
            return;
        }
        QTEST(result.packet->lapLastLapTime, "lapLastLapTime");
        QTEST(result.packet->sessionFlags, "sessionFlags");
    }

    void numbersToIntegersSaturate()
    {
        // Integer keys fed real numbers saturate: 1e300 gives INT_MAX, -1e300 gives INT_MIN, and
        // -2.9 gives -2, so the cut goes toward zero, not down to -3.
        const auto result = decodeCrewTelemetryPacket(R"({"Gear": 1e300, "TireSetsUsed": -1e300, "PitRepairLeft": -2.9})");
        QVERIFY2(result.packet, qPrintable(result.error));
        QCOMPARE(result.packet->gear, std::numeric_limits<int>::max());
        QCOMPARE(result.packet->tireSetsUsed, std::numeric_limits<int>::min());
        QCOMPARE(result.packet->pitRepairLeft, -2);
    }

    void driverEntry_data()
    {
        // An entry's fields are name|position|last lap|license|iRating, with an optional sixth gap
        // field; a missing gap reads as "+0.00s" with value 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("lastLapTime");
        QTest::addColumn<QString>("license");
        QTest::addColumn<int>("iRating");
        QTest::addColumn<QString>("gap");
        QTest::addColumn<double>("gapValue");
        // "P3" and, two rows down, "3rd" both give position 3, while "x" gives -1. An unreadable
        // lap time gives -1 and an unreadable iRating gives 0.
        QTest::newRow("five fields") << "A|P3|95.5|B 2.1|1500" << "A" << 3 << 95.5 << "B 2.1" << 1500 << "+0.00s" << 0.0;
        QTest::newRow("unreadable fields") << "A|x|y|L|z|+1.2s" << "A" << -1 << -1.0 << "L" << 0 << "+1.2s" << 1.2;
        // Every field but the name is trimmed: " 90.25 " reads as 90.25 and " 2100 " as 2100,
        // while the name keeps its spaces.
        QTest::newRow("name kept untrimmed") << " Max V |3rd| 90.25 |A 4.99| 2100 |+12.5s" << " Max V " << 3 << 90.25 << "A 4.99" << 2100 << "+12.5s" << 12.5;
        QTest::newRow("unreadable gap") << "A|1|90|B|1|leader" << "A" << 1 << 90.0 << "B" << 1 << "leader" << -1.0;
        QTest::newRow("position too long") << "A|99999999999999999999|90|B|1" << "A" << -1 << 90.0 << "B" << 1 << "+0.00s" << 0.0;
        // Driver lap times follow the packet's range of [0, 86400) seconds. Here, though, a value
        // outside it, or nan, becomes -1 rather than refusing anything, and twenty digits of
        // position likewise become -1 rather than a wrapped number.
        QTest::newRow("nan lap time") << "A|1|nan|B|1" << "A" << 1 << -1.0 << "B" << 1 << "+0.00s" << 0.0;
        QTest::newRow("lap time just under a day") << "A|1|86399.999|B|1" << "A" << 1 << 86399.999 << "B" << 1 << "+0.00s" << 0.0;
        QTest::newRow("lap time of a day") << "A|1|86400.0|B|1" << "A" << 1 << -1.0 << "B" << 1 << "+0.00s" << 0.0;
        QTest::newRow("huge lap time") << "A|1|1e308|B|1" << "A" << 1 << -1.0 << "B" << 1 << "+0.00s" << 0.0;
        QTest::newRow("negative lap time") << "A|1|-0.5|B|1" << "A" << 1 << -1.0 << "B" << 1 << "+0.00s" << 0.0;
    }
    void driverEntry()
    {
        QFETCH(QString, text);
        const CrewDriverList drivers = parseCrewDrivers(text);
        QCOMPARE(drivers.size(), 1);
        const CrewDriverEntry& d = drivers.first();
        QTEST(d.name, "name");
        QTEST(d.position, "position");
        QTEST(d.lastLapTime, "lastLapTime");
        QTEST(d.license, "license");
        QTEST(d.iRating, "iRating");
        QTEST(d.gap, "gap");
        QTEST(d.gapValue, "gapValue");
    }

    void shortEntriesAreDropped()
    {
        QVERIFY(parseCrewDrivers(QString()).isEmpty());
        // "A|1|2|3" and "C|3|91|L" have only four fields, and ";;" leaves an empty entry; all
        // three are dropped, so an entry needs at least five fields.
        const CrewDriverList drivers = parseCrewDrivers(QStringLiteral("A|1|2|3;B|2|90|L|1000;;C|3|91|L"));
        QCOMPARE(drivers.size(), 1);
        QCOMPARE(drivers.first().name, QStringLiteral("B"));
    }

    void sortedWithNeighbourGaps()
    {
        // Given out of order; the unreadable position sorts first, the unreadable gap counts as
        // unknown for its neighbours but not for itself.
        const QString text = QStringLiteral("D|4|90|L|1|+3.0s;B|2|90|L|1|+1.5s;A|1|90|L|1|+0.0s;C|3|90|L|1|?;X|x|90|L|1|+9s");
        const CrewDriverList d = parseCrewDrivers(text);
        QCOMPARE(d.size(), 5);
        QStringList order;
        for (const auto& e : d)
            order << e.name;
        QCOMPARE(order, QStringList({"X", "A", "B", "C", "D"}));
        // Without X: gaps 0, 1.5, -1, 3.0.
        const CrewDriverList g = parseCrewDrivers(QStringLiteral("D|4|90|L|1|+3.0s;B|2|90|L|1|+1.5s;A|1|90|L|1|+0.0s;C|3|90|L|1|?"));
        // The sorted order is A, B, C, D. The leader has no car ahead and D none behind, so both
        // ends read -1. B's gap behind and D's gap ahead are -1 because C's gap is unknown.
        QCOMPARE(g.at(0).gapToAhead, -1.0);
        QCOMPARE(g.at(1).gapToAhead, 1.5);
        QCOMPARE(g.at(2).gapToAhead, 0.0);
        QCOMPARE(g.at(3).gapToAhead, -1.0);
        QCOMPARE(g.at(0).gapToBehind, 1.5);
        QCOMPARE(g.at(1).gapToBehind, -1.0);
        // C uses its own -1 as its value: behind comes out as 3.0 − (−1) = 4.0, and ahead is
        // expected as 0.0 where −1 − 1.5 would give −2.5.
        QCOMPARE(g.at(2).gapToBehind, 4.0);
        QCOMPARE(g.at(3).gapToBehind, -1.0);
    }

    void driverEntryMapKeys()
    {
        // QVariantMap is a QMap, so keys() come back sorted; that is why "Gap" precedes
        // "GapToAhead" and "IRating" precedes "LastLapTime".
        const QVariantMap map = parseCrewDrivers(QStringLiteral("A|1|90|B|1500")).first().toVariantMap();
        QCOMPARE(map.keys(), QStringList({"Gap", "GapToAhead", "GapToBehind", "GapValue", "IRating", "LastLapTime",
                                          "License", "Name", "Position"}));
        QCOMPARE(map.value("Position").toInt(), 1);
    }

    void names_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("pace");
        // Side names cover 0 to 6 and pace names 0 to 4. Any other value gives "Off" for the side,
        // the same as 0, and "Unknown" for the pace.
        QTest::newRow("0") << 0 << "Off" << "Single File Start";
        QTest::newRow("1") << 1 << "Clear" << "Double File Start";
        QTest::newRow("2") << 2 << "Car Left" << "Single File Restart";
        QTest::newRow("3") << 3 << "Car Right" << "Double File Restart";
        QTest::newRow("4") << 4 << "Car Left and Right" << "Not Pacing";
        QTest::newRow("5") << 5 << "Two Cars Left" << "Unknown";
        QTest::newRow("6") << 6 << "Two Cars Right" << "Unknown";
        QTest::newRow("-1") << -1 << "Off" << "Unknown";
        QTest::newRow("7") << 7 << "Off" << "Unknown";
    }
    void names()
    {
        QFETCH(int, value);
        QTEST(crewSideName(value), "side");
        QTEST(crewPaceModeName(value), "pace");
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication and runs every private slot; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCrewTelemetryPacket)
#include "tst_crew_telemetry_packet.moc"
