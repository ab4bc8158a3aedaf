/*
 * Tests decodeOverlayRecord and its naming helpers against datagrams built with
 * OverlayRecordBuilder. Most slots pair a _data table with a test that decodes one row and
 * compares. The tables cover rejection status and message, the reading rule of each field, number
 * forms compared bit for bit with QString's readers, and values that are non-finite or beyond
 * their meaning, which must decode exactly like an unparsable field. Driver-group counting, the
 * player's lap values and the parsed log line are also checked. compareCore is the shared check
 * that every core field equals an expected record.
 */
#include "app/telemetry/overlay_record.h"
#include "tests/support/overlay_record_builder.h"

#include <QtTest>

#include <bit>
#include <limits>

using namespace gridhawk;
using gridhawk::testing::OverlayRecordBuilder;
using Status = OverlayDecodeResult::Status;

// These declarations let QTest data columns carry Status and CoreTelemetry values.
Q_DECLARE_METATYPE(gridhawk::OverlayDecodeResult::Status)
Q_DECLARE_METATYPE(gridhawk::CoreTelemetry)

namespace {

// Every field of the decoded core group, one comparison each.
void compareCore(const CoreTelemetry& a, const CoreTelemetry& e)
{
    // A failing QCOMPARE returns from this helper only. The calling test goes on unless it checks
    // QTest::currentTestFailed, as everyCoreField does.
    QCOMPARE(a.speed, e.speed);
    QCOMPARE(a.rpm, e.rpm);
    QCOMPARE(a.gear, e.gear);
    QCOMPARE(a.fuel, e.fuel);
    QCOMPARE(a.track, e.track);
    QCOMPARE(a.throttle, e.throttle);
    QCOMPARE(a.brake, e.brake);
    QCOMPARE(a.incidents, e.incidents);
    QCOMPARE(a.bestLap, e.bestLap);
    QCOMPARE(a.redlineRpm, e.redlineRpm);
    QCOMPARE(a.shiftRpm, e.shiftRpm);
    QCOMPARE(a.idleRpm, e.idleRpm);
    QCOMPARE(a.licenseClass, e.licenseClass);
    QCOMPARE(a.safetyRating, e.safetyRating);
    QCOMPARE(a.iRating, e.iRating);
    QCOMPARE(a.carLeftRight, e.carLeftRight);
    QCOMPARE(a.tempLF, e.tempLF);
    QCOMPARE(a.tempRF, e.tempRF);
    QCOMPARE(a.tempLR, e.tempLR);
    QCOMPARE(a.tempRR, e.tempRR);
    QCOMPARE(a.liveDelta, e.liveDelta);
    QCOMPARE(a.position, e.position);
    QCOMPARE(a.lapsRemaining, e.lapsRemaining);
    QCOMPARE(a.playerName, e.playerName);
    QCOMPARE(a.lastLap, e.lastLap);
    QCOMPARE(a.inPit, e.inPit);
    QCOMPARE(a.latAccel, e.latAccel);
    QCOMPARE(a.longAccel, e.longAccel);
    QCOMPARE(a.vertAccel, e.vertAccel);
    QCOMPARE(a.steeringAngle, e.steeringAngle);
    QCOMPARE(a.steeringTorquePct, e.steeringTorquePct);
    QCOMPARE(a.lat, e.lat);
    QCOMPARE(a.lon, e.lon);
    QCOMPARE(a.alt, e.alt);
    QCOMPARE(a.latG, e.latG);
    QCOMPARE(a.longG, e.longG);
    QCOMPARE(a.vertG, e.vertG);
    QCOMPARE(a.trackTemp, e.trackTemp);
    QCOMPARE(a.airTemp, e.airTemp);
    QCOMPARE(a.humidity, e.humidity);
    QCOMPARE(a.windSpeed, e.windSpeed);
    QCOMPARE(a.windDirection, e.windDirection);
    QCOMPARE(a.skies, e.skies);
    QCOMPARE(a.trackWetness, e.trackWetness);
    QCOMPARE(a.wetDeclared, e.wetDeclared);
    QCOMPARE(a.flags, e.flags);
    QCOMPARE(a.flagText, e.flagText);
    QCOMPARE(a.sector1, e.sector1);
    QCOMPARE(a.sector2, e.sector2);
    QCOMPARE(a.sector3, e.sector3);
    QCOMPARE(a.bestSector1, e.bestSector1);
    QCOMPARE(a.bestSector2, e.bestSector2);
    QCOMPARE(a.bestSector3, e.bestSector3);
}

// The values of OverlayRecordBuilder::distinct(), read by the rules of each field.
CoreTelemetry distinctCore()
{
    // Text fields hold exactly what the builder wrote. Number fields hold the value as read, so
    // the log line's own rounding does not show here.
    CoreTelemetry c;
    c.speed = 101;  // 101.9 truncated
    c.rpm = 7302;
    c.gear = QStringLiteral("N");
    c.fuel = 63.25;
    c.track = QStringLiteral("Spa");
    c.throttle = 0.51;
    c.brake = 0.52;
    c.incidents = 7;
    c.bestLap = 88.08;
    c.redlineRpm = 8909;
    c.shiftRpm = 8810;
    c.idleRpm = 1111;
    c.licenseClass = QStringLiteral("A");
    c.safetyRating = QStringLiteral("4.13");
    c.iRating = QStringLiteral("1414");
    c.carLeftRight = QStringLiteral("3");
    c.tempLF = 160.16;
    c.tempRF = 170.17;
    c.tempLR = 180.18;
    c.tempRR = 190.19;
    c.liveDelta = -0.2;
    c.position = 21;
    c.lapsRemaining = QStringLiteral("22/44");
    c.playerName = QStringLiteral("Pat Driver");
    c.lastLap = 89.24;
    c.inPit = true;  // "TRUE"
    c.latAccel = 2.6;
    c.longAccel = -2.7;
    c.vertAccel = 2.8;
    c.steeringAngle = 0.29;
    c.steeringTorquePct = 30.3;
    c.lat = 31.31;
    c.lon = -32.32;
    c.alt = 333;
    // Three decimals are kept here; the log line in everyCoreField rounds this to 1.35 and longG
    // to -0.35.
    c.latG = 1.346;
    c.longG = -0.353;
    c.vertG = 1.362;
    c.trackTemp = 37.5;
    c.airTemp = 38.5;
    c.humidity = 0.39;
    c.windSpeed = 4.04;
    c.windDirection = 4.1;
    // In the log line this value is named "Mostly Cloudy", and trackWetness 4.3 is named "Lightly
    // Wet".
    c.skies = 2;
    c.trackWetness = 4.3;
    c.wetDeclared = true;
    c.flags = 40;
    c.flagText = QStringLiteral("Yellow, Blue");
    // Each sector minus its best gives the log's deltas, for example 46.5 - 46 = 0.500, 47.25 - 47
    // = 0.250 and 48.75 - 48 = 0.750.
    c.sector1 = 46.5;
    c.sector2 = 47.25;
    c.sector3 = 48.75;
    c.bestSector1 = 46;
    c.bestSector2 = 47;
    c.bestSector3 = 48;
    return c;
}

}  // namespace

class TestOverlayRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // decodeSessionFlags lists the names of the set bits in a fixed order, joined by ", ". It
    // ignores bits that have no name and gives "None" when no named bit is set. For example, 0x5
    // gives "Checkered, Green".
    void sessionFlags_data()
    {
        QTest::addColumn<qint64>("flags");
        QTest::addColumn<QString>("names");
        QTest::newRow("none") << qint64(0) << QStringLiteral("None");
        QTest::newRow("bit 18 has no name") << qint64(0x40000) << QStringLiteral("None");
        // Bits that have no name, on their own, still give "None" rather than an empty text.
        QTest::newRow("bits above 20 have no name") << qint64(0x200000 | 0x80000000LL) << QStringLiteral("None");
        QTest::newRow("checkered and green") << qint64(0x5) << QStringLiteral("Checkered, Green");
        QTest::newRow("furled and repair") << qint64(0x180000) << QStringLiteral("Furled, Repair");
        QTest::newRow("white") << qint64(0x2) << QStringLiteral("White");
        QTest::newRow("yellow waving caution") << qint64(0x8 | 0x100 | 0x4000)
                                               << QStringLiteral("Yellow, Yellow Waving, Caution");
        // 0x1BFFFF sets every named bit and leaves bit 18 clear, which matches the row above,
        // where 0x40000 alone has no name.
        QTest::newRow("every named bit")
            << qint64(0x1BFFFF)
            << QStringLiteral("Checkered, White, Green, Yellow, Red, Blue, Debris, Crossed, Yellow Waving, "
                              "One Lap To Green, Green Held, 10 To Go, 5 To Go, Random Waving, Caution, "
                              "Caution Waving, Black, Disqualify, Furled, Repair");
        // -1 has all 64 bits set, so it names the same flags as the row above; the sign does not
        // drop any of them.
        QTest::newRow("negative keeps the low bits") << qint64(-1) << QStringLiteral(
            "Checkered, White, Green, Yellow, Red, Blue, Debris, Crossed, Yellow Waving, One Lap To Green, Green Held, "
            "10 To Go, 5 To Go, Random Waving, Caution, Caution Waving, Black, Disqualify, Furled, Repair");
    }
    void sessionFlags()
    {
        QFETCH(qint64, flags);
        QFETCH(QString, names);
        QCOMPARE(decodeSessionFlags(flags), names);
    }

    void rejections_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("message");
        const QString full = OverlayRecordBuilder().text();
        // The text before the first ';' is the core group alone, which has no separator and fails
        // the format check.
        const QString oneGroup = full.left(full.indexOf(QLatin1Char(';')));
        // truncateCore(51) leaves the core group one field short, which gives InvalidCore rather
        // than InvalidFormat.
        const QString fiftyOne = OverlayRecordBuilder().truncateCore(51).text();
        QTest::newRow("empty") << QByteArray() << Status::Empty << QStringLiteral("⚠️ Received EMPTY UDP packet.");
        QTest::newRow("one group") << oneGroup.toUtf8() << Status::InvalidFormat
                                   << QStringLiteral("⚠️ Invalid UDP overlay data format: ") + oneGroup;
        QTest::newRow("51 core fields") << fiftyOne.toUtf8() << Status::InvalidCore
                                        << QStringLiteral("⚠️ Invalid core overlay telemetry data: ") + fiftyOne;
        // White space is trimmed before the format check, so the message quotes an empty text.
        QTest::newRow("only white space") << QByteArray(" \n\t ") << Status::InvalidFormat
                                          << QStringLiteral("⚠️ Invalid UDP overlay data format: ");
        // A lone ';' passes the format check, but its empty core group fails. The message quotes
        // the trimmed text ";".
        QTest::newRow("only a separator") << QByteArray(";") << Status::InvalidCore
                                          << QStringLiteral("⚠️ Invalid core overlay telemetry data: ;");
        // A complete, otherwise valid record followed by bytes that are not valid UTF-8 is dropped
        // as a whole.
        QTest::newRow("invalid utf-8") << (full.toUtf8() + QByteArray("\xC3\x28", 2)) << Status::InvalidUtf8
                                       << QStringLiteral("❌ Dropped overlay datagram: payload is not valid UTF-8");
        QTest::newRow("speed NaN") << OverlayRecordBuilder().set(0, QStringLiteral("nan")).build()
                                   << Status::InvalidSpeed
                                   << QStringLiteral("❌ Dropped overlay datagram: Speed has no integer value");
        QTest::newRow("speed infinite") << OverlayRecordBuilder().set(0, QStringLiteral("inf")).build()
                                        << Status::InvalidSpeed
                                        << QStringLiteral("❌ Dropped overlay datagram: Speed has no integer value");
        // 2^63 is one past the largest qint64, so the speed cannot be held as an integer.
        QTest::newRow("speed at 2^63") << OverlayRecordBuilder().set(0, QStringLiteral("9223372036854775808")).build()
                                       << Status::InvalidSpeed
                                       << QStringLiteral("❌ Dropped overlay datagram: Speed has no integer value");
        // The first double below -2^63 also lies outside qint64, unlike -2^63 itself, which
        // appears among the too-fast rows.
        QTest::newRow("speed one step below -2^63")
            << OverlayRecordBuilder().set(0, QStringLiteral("-9223372036854777856")).build() << Status::InvalidSpeed
            << QStringLiteral("❌ Dropped overlay datagram: Speed has no integer value");
        QTest::newRow("speed beyond 64 bits") << OverlayRecordBuilder().set(0, QStringLiteral("1e300")).build()
                                              << Status::InvalidSpeed
                                              << QStringLiteral("❌ Dropped overlay datagram: Speed has no integer value");
        // A speed no car drives drops the record as well: every screen would show it.
        const QString beyondACar = QStringLiteral("❌ Dropped overlay datagram: Speed is beyond 999 mph");
        // These speeds fit in 64 bits but are more than 999 in magnitude, so they get
        // SpeedOutOfRange instead of InvalidSpeed. The largest double below 2^63 and -2^63 mark
        // the two ends of what converts.
        const struct {
            const char* name;
            const char* speed;
        } tooFast[] = {{"speed 1000", "1000"},
                       {"speed -1000", "-1000"},
                       {"speed 5000000000", "5000000000"},
                       {"speed one step below 2^63", "9223372036854774784"},
                       {"speed at -2^63", "-9223372036854775808"}};
        for (const auto& row : tooFast)
            QTest::newRow(row.name) << OverlayRecordBuilder().set(0, QString::fromLatin1(row.speed)).build()
                                    << Status::SpeedOutOfRange << beyondACar;
        // Beyond a double's range is an infinity too, whichever way it is written.
        for (const QString& beyond : {QStringLiteral("1e999"), QStringLiteral("-1e999"), QStringLiteral("1").leftJustified(400, u'0')})
            QTest::addRow("speed %s beyond a double", qPrintable(beyond.left(12)))
                << OverlayRecordBuilder().set(0, beyond).build() << Status::InvalidSpeed
                << QStringLiteral("❌ Dropped overlay datagram: Speed has no integer value");
    }
    void rejections()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(Status, status);
        QFETCH(QString, message);
        // Both the status and the user-facing rejection message must match the row.
        const OverlayDecodeResult result = decodeOverlayRecord(datagram);
        QCOMPARE(result.status, status);
        QCOMPARE(result.rejectionMessage(), message);
    }

    // One row per core field rule: the field index, its text, and the value the decoder reads.
    void coreFields_data()
    {
        // Each row overrides one field of the builder's default record and reads back the single
        // value that field decodes to.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // Speed is truncated toward zero: 87.9 becomes 87 and -3.7 becomes -3. The range check
        // applies after truncation, so 999.9 is kept as 999 while 1000 is rejected.
        QTest::newRow("speed truncated") << 0 << QStringLiteral("87.9") << QVariant(qint64(87));
        QTest::newRow("speed negative truncated toward zero") << 0 << QStringLiteral("-3.7") << QVariant(qint64(-3));
        QTest::newRow("speed 999.9, the fastest") << 0 << QStringLiteral("999.9") << QVariant(qint64(999));
        QTest::newRow("speed -999.9, the fastest backwards") << 0 << QStringLiteral("-999.9") << QVariant(qint64(-999));
        QTest::newRow("speed unparsable") << 0 << QStringLiteral("fast") << QVariant(qint64(0));
        // Integer fields take only integer text, so "7450.5" reads as the default 0 rather than
        // being truncated.
        QTest::newRow("rpm with a fraction is not an integer") << 1 << QStringLiteral("7450.5") << QVariant(qint64(0));
        // Unparsable or empty fields fall back to per-field defaults: fuel 100, redline and shift
        // 9000, position -1.
        QTest::newRow("fuel not a number") << 3 << QStringLiteral("lots") << QVariant(100.0);
        QTest::newRow("redline empty") << 9 << QString() << QVariant(9000.0);
        QTest::newRow("shift empty") << 10 << QString() << QVariant(9000.0);
        QTest::newRow("position empty") << 21 << QString() << QVariant(qint64(-1));
        // The pit flag accepts "true" in any letter case, but not with a leading blank and not as
        // "1".
        QTest::newRow("pit true") << 25 << QStringLiteral("true") << QVariant(true);
        QTest::newRow("pit capitals") << 25 << QStringLiteral("TRUE") << QVariant(true);
        QTest::newRow("pit first capital") << 25 << QStringLiteral("True") << QVariant(true);
        QTest::newRow("pit leading blank") << 25 << QStringLiteral(" true") << QVariant(false);
        QTest::newRow("pit 1") << 25 << QStringLiteral("1") << QVariant(false);
        // Wet-declared is true only for the exact text "1"; "1.0" and "true" read false.
        QTest::newRow("wet 1") << 44 << QStringLiteral("1") << QVariant(true);
        QTest::newRow("wet 1.0") << 44 << QStringLiteral("1.0") << QVariant(false);
        QTest::newRow("wet true") << 44 << QStringLiteral("true") << QVariant(false);
        QTest::newRow("flags to names") << 45 << QStringLiteral("5") << QVariant(QStringLiteral("Checkered, Green"));
        // Flags are read as decimal only, so "0x5" is unparsable and names nothing.
        QTest::newRow("flags unparsable") << 45 << QStringLiteral("0x5") << QVariant(QStringLiteral("None"));
        QTest::newRow("gear kept as text") << 2 << QStringLiteral(" R") << QVariant(QStringLiteral(" R"));
        QTest::newRow("laps text kept") << 22 << QStringLiteral("5/32767") << QVariant(QStringLiteral("5/32767"));
    }
    void coreFields()
    {
        QFETCH(int, index);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        const OverlayDecodeResult result = decodeOverlayRecord(OverlayRecordBuilder().set(index, field).build());
        QVERIFY(result.accepted());
        const CoreTelemetry& c = result.record.core;
        QVariant actual;
        // Only the field indexes used in the table above have a reader. A row added for another
        // index fails through the default branch instead of comparing an empty QVariant.
        switch (index) {
        case 0: actual = c.speed; break;
        case 1: actual = c.rpm; break;
        case 2: actual = c.gear; break;
        case 3: actual = c.fuel; break;
        case 9: actual = c.redlineRpm; break;
        case 10: actual = c.shiftRpm; break;
        case 21: actual = c.position; break;
        case 22: actual = c.lapsRemaining; break;
        case 25: actual = c.inPit; break;
        case 44: actual = c.wetDeclared; break;
        case 45: actual = c.flagText; break;
        default: QFAIL("no reader for this field");
        }
        QCOMPARE(actual, expected);
    }

    // Every form a number field can take reads as Qt's own reader reads it: the fast path for
    // plain decimals must not change a single bit, and every other form must still be read.
    void numberFormsReadAsQtReadsThem_data()
    {
        // The forms mix plain decimals, which the decoder may read by a fast path, with signs,
        // exponents, blanks, huge or tiny values, non-finite words, hex, non-ASCII digits and
        // bounds of qint64.
        QTest::addColumn<QString>("field");
        const char* forms[] = {"31.5", "-12.375", "0", "-0", "4200", "0.1", "7.000000000000001",
                               "123456789012345678901234567890", "0.0000000000000000000000000000001234567890123",
                               " 31.5", "31.5 ", "+31.5", "3.15e1", "1E-5", "31.", ".5", "-.5", "1e999",
                               "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                               "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                               "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                               "00000000000000000000000000000000000000000000000000000000000001",
                               "inf", "-inf", "nan", "0x1A", "3 1", "3.1.5", "-", "", "١٢", "9223372036854775807",
                               "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "007", "12abc"};
        for (const char* form : forms)
            QTest::newRow(form) << QString::fromUtf8(form);
    }
    void numberFormsReadAsQtReadsThem()
    {
        QFETCH(QString, field);
        bool ok = false;
        const double real = field.toDouble(&ok);
        // A reading that is not finite is no reading: the field keeps its default.
        const double expectedFuel = ok && std::isfinite(real) ? real : 0.0;
        const qint64 whole = field.toLongLong(&ok, 10);
        // toLongLong rejects "31.5" and "9223372036854775808", so for them skies must read 0.
        const qint64 expectedRpm = ok ? whole : 0;

        // Through the altitude and the skies: fields that take any number.
        const OverlayDecodeResult result = decodeOverlayRecord(OverlayRecordBuilder().set(33, field).set(42, field).build());
        QVERIFY(result.accepted());
        // Comparing bits instead of values catches any difference a value compare would pass over:
        // "-0" must keep its sign bit, and a fast path that rounds the last bit differently fails.
        QCOMPARE(std::bit_cast<quint64>(result.record.core.alt), std::bit_cast<quint64>(expectedFuel));
        QCOMPARE(result.record.core.skies, expectedRpm);
    }

    // A number that is not finite is no reading wherever it stands: the record holds exactly what
    // it would hold for an unparsable field (the field's default; for the player's own group, no
    // last lap and the held best lap), so no computation or overlay ever sees an infinity or NaN.
    void nonFiniteNumbersAreNoReading_data()
    {
        // Each listed field is set to each non-finite text in turn, giving four rows per field.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        const struct {
            int index;
            const char* what;
        } fields[] = {{3, "fuel"},         {5, "throttle"},      {6, "brake"},         {8, "best lap"},
                      {9, "redline"},      {16, "LF temp"},      {17, "RF temp"},      {18, "LR temp"},
                      {19, "RR temp"},     {20, "live delta"},   {24, "last lap"},     {34, "lateral G"},
                      {35, "longitudinal G"}, {36, "vertical G"}, {37, "track temp"},  {38, "air temp"},
                      {43, "wetness"},     {46, "sector 1"},     {51, "best sector 3"}};
        for (const auto& field : fields) {
            for (const char* value : {"inf", "-inf", "nan", "1e999"})
                QTest::addRow("%s %s", field.what, value) << field.index << QString::fromLatin1(value);
        }
    }
    void nonFiniteNumbersAreNoReading()
    {
        QFETCH(int, index);
        QFETCH(QString, value);
        // The value also fills the group's best-lap and last-lap texts. The group's name matches
        // the record's player, which the playerGroupFound check confirms.
        const QString player = QStringLiteral("Sam Rivera|Car|1|%1|A|3|2000|%1|0.5|false").arg(value);
        const OverlayDecodeResult result =
            decodeOverlayRecord(OverlayRecordBuilder().set(index, value).addDriverGroup(player).build());
        // "--" is the unparsable reference; it is decoded with the same player group so that only
        // the tested field differs.
        const OverlayDecodeResult unparsable = decodeOverlayRecord(
            OverlayRecordBuilder().set(index, QStringLiteral("--")).addDriverGroup(player).build());
        QVERIFY(result.accepted());
        compareCore(result.record.core, unparsable.record.core);
        QVERIFY(result.record.playerGroupFound);
        // Non-finite lap texts in the player's group give no last lap (-1) and no best lap, so the
        // held best lap is kept.
        QCOMPARE(result.record.playerLastLap, -1.0);
        QVERIFY(!result.record.playerBestLap.has_value());
        // The driver group keeps its texts: the overlays that read them apply the same rule.
        QCOMPARE(result.record.standings.first().bestLapTime, value);
    }

    // Each number shown on an overlay has a range it can mean: its ends read as written, and one
    // step past either end is no reading, exactly as an unparsable field (and, for the lap times
    // of the player's own group, no last lap and the held best lap).
    void numbersBeyondTheirMeaningAreNoReading_data()
    {
        // Each row gives a value inside the range, what it reads as, and a value just past the
        // range. For example, flags keep 4294967295 (all 32 bits) but drop 4294967296, and rpm
        // drops 11 digits even though they fit in qint64.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("inside");
        QTest::addColumn<double>("read");
        QTest::addColumn<QString>("beyond");
        const struct {
            const char* what;
            int index;
            const char* inside;
            double read;
            const char* beyond;
        } rows[] = {
            {"rpm top", 1, "99999", 99999, "100000"},
            {"rpm bottom", 1, "0", 0, "-1"},
            {"rpm of 11 digits", 1, "99999", 99999, "99999999999"},
            {"fuel full", 3, "100", 100, "100.001"},
            {"fuel empty", 3, "0", 0, "-0.001"},
            {"fuel 1e308", 3, "99.5", 99.5, "1e308"},
            {"throttle full", 5, "1", 1, "1.001"},
            {"throttle released", 5, "0", 0, "-0.001"},
            {"brake full", 6, "1", 1, "1.001"},
            {"best lap a day", 8, "86400", 86400, "86400.001"},
            {"live delta a day behind", 20, "86400", 86400, "86400.001"},
            {"live delta a day ahead", 20, "-86400", -86400, "-86400.001"},
            {"last lap a day", 24, "86400", 86400, "86400.001"},
            {"last lap 1e20", 24, "90.5", 90.5, "1e20"},
            {"lateral G", 34, "99.99", 99.99, "100"},
            {"lateral G 1e300", 34, "-99.99", -99.99, "1e300"},
            {"longitudinal G -1e300", 35, "-99.99", -99.99, "-1e300"},
            {"vertical G", 36, "99.99", 99.99, "99.991"},
            {"sector 1", 46, "86400", 86400, "86400.001"},
            {"incidents top", 7, "9999", 9999, "10000"},
            {"incidents bottom", 7, "0", 0, "-1"},
            {"position top", 21, "999", 999, "1000"},
            {"position none", 21, "-1", -1, "-2"},
            {"LF temp hot", 16, "999", 999, "999.1"},
            {"RR temp at absolute zero", 19, "-273.15", -273.15, "-273.16"},
            {"track temp 1e300", 37, "31.5", 31.5, "1e300"},
            {"air temp cold", 38, "-273.15", -273.15, "-1e300"},
            {"humidity full", 39, "100", 100, "100.1"},
            {"humidity none", 39, "0", 0, "-0.1"},
            {"wind speed", 40, "999", 999, "999.1"},
            {"wind direction", 41, "360", 360, "360.1"},
            {"wind direction the other way", 41, "-360", -360, "-360.1"},
            {"flags, all 32 bits", 45, "4294967295", 4294967295.0, "4294967296"},
            {"flags negative", 45, "0", 0, "-1"},
            {"best sector 3", 51, "86400", 86400, "1e300"},
        };
        for (const auto& row : rows)
            QTest::newRow(row.what) << row.index << QString::fromLatin1(row.inside) << row.read << QString::fromLatin1(row.beyond);
    }
    void numbersBeyondTheirMeaningAreNoReading()
    {
        QFETCH(int, index);
        QFETCH(QString, inside);
        QFETCH(double, read);
        QFETCH(QString, beyond);
        const auto decoded = [&](const QString& value) {
            const QString player = QStringLiteral("Sam Rivera|Car|1|%1|A|3|2000|%1|0.5|false").arg(value);
            const OverlayDecodeResult result = decodeOverlayRecord(OverlayRecordBuilder().set(index, value).addDriverGroup(player).build());
            // QVERIFY returns void, so it sits in an inner lambda that is called at once. On
            // failure only that lambda returns and the record is still used, but the test is
            // already marked failed.
            [&] { QVERIFY(result.accepted()); }();
            return result.record;
        };
        const OverlayRecord within = decoded(inside);
        const CoreTelemetry& c = within.core;
        // Integer fields are cast to double so that one table and one column type cover every row.
        const QHash<int, double> fields{
            {1, double(c.rpm)}, {3, c.fuel},      {5, c.throttle}, {6, c.brake},     {7, double(c.incidents)},
            {8, c.bestLap},     {16, c.tempLF},   {19, c.tempRR},  {20, c.liveDelta}, {21, double(c.position)},
            {24, c.lastLap},    {34, c.latG},     {35, c.longG},   {36, c.vertG},    {37, c.trackTemp},
            {38, c.airTemp},    {39, c.humidity}, {40, c.windSpeed}, {41, c.windDirection}, {45, double(c.flags)}, {46, c.sector1},
            {51, c.bestSector3}};
        // A row whose index has no entry here would otherwise compare the default 0.0 and could
        // pass by chance.
        QVERIFY(fields.contains(index));
        QCOMPARE(fields.value(index), read);
        const OverlayRecord past = decoded(beyond);
        compareCore(past.core, decoded(QStringLiteral("--")).core);
        // The player's group carries the value as its best and last lap.
        if (index == 8 || index == 24) {
            QCOMPARE(within.playerLastLap, read);
            QCOMPARE(within.playerBestLap, std::optional<double>(read));
            QCOMPARE(past.playerLastLap, -1.0);
            QVERIFY(!past.playerBestLap.has_value());
        }
        // The driver group keeps its texts: the overlays that read them apply the same rule.
        QCOMPARE(past.standings.first().lastLapTime, beyond);
    }

    void successiveRecordsKeepTheirOwnTexts()
    {
        // Texts that repeat from one record to the next are shared, so a record decoded earlier
        // must keep its own values when the next one differs, and a later one must not show the
        // earlier texts.
        const auto record = [](const QString& track, const QString& car, const QString& pct) {
            // Flags 4 and 8 decode to "Green" and "Yellow", as the checks below expect. The third
            // record returns to Spa but keeps Audi from the second, so a wrongly carried text
            // shows up in either field.
            return OverlayRecordBuilder()
                .set(4, track)
                .set(45, track == QStringLiteral("Spa") ? QStringLiteral("4") : QStringLiteral("8"))
                .addDriver(QStringLiteral("Ana"), car, 1, 90, 91, pct.toDouble())
                .build();
        };
        const OverlayDecodeResult first = decodeOverlayRecord(record(QStringLiteral("Spa"), QStringLiteral("BMW"), QStringLiteral("0.25")));
        const OverlayDecodeResult second = decodeOverlayRecord(record(QStringLiteral("Monza"), QStringLiteral("Audi"), QStringLiteral("0.5")));
        const OverlayDecodeResult third = decodeOverlayRecord(record(QStringLiteral("Spa"), QStringLiteral("Audi"), QStringLiteral("0.5")));
        QCOMPARE(first.record.core.track, QStringLiteral("Spa"));
        QCOMPARE(first.record.core.flagText, QStringLiteral("Green"));
        QCOMPARE(first.record.standings.first().car, QStringLiteral("BMW"));
        QCOMPARE(first.record.standings.first().lapDistPct, QStringLiteral("0.250"));
        QCOMPARE(second.record.core.track, QStringLiteral("Monza"));
        QCOMPARE(second.record.core.flagText, QStringLiteral("Yellow"));
        QCOMPARE(second.record.standings.first().car, QStringLiteral("Audi"));
        QCOMPARE(second.record.standings.first().lapDistPct, QStringLiteral("0.500"));
        QCOMPARE(third.record.core.track, QStringLiteral("Spa"));
        QCOMPARE(third.record.core.flagText, QStringLiteral("Green"));
        QCOMPARE(third.record.standings.first().car, QStringLiteral("Audi"));
    }

    // Every core field and every label of the parsed line, from a record whose fields all differ
    // and from one whose fields are all empty (every default).
    void everyCoreField_data()
    {
        // Each row gives a datagram, the core record it must decode to, and the exact log line for
        // that record.
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<CoreTelemetry>("expected");
        QTest::addColumn<QString>("line");
        // The log rounds G values to two decimals and writes deltas with three, while the other
        // numbers keep the text's own digits, for example Fuel=63.25.
        QTest::newRow("52 distinct values")
            << OverlayRecordBuilder::distinct().build() << distinctCore()
            << QStringLiteral(
                   "✅ Parsed Core Telemetry: Speed=101, RPM=7302, Gear=N, Fuel=63.25, Track=Spa, Throttle=0.51, "
                   "Brake=0.52, Incidents=7, Best Lap=88.08, RedlineRPM=8909, ShiftRPM=8810, IdleRPM=1111, "
                   "License Class=A, Safety Rating=4.13, iRating=1414, CarLeftRight=3, LF Temp=160.16, "
                   "RF Temp=170.17, LR Temp=180.18, RR Temp=190.19, Live Delta=-0.2, Current Position=21, "
                   "Laps Remaining=22/44, Player Name=Pat Driver, Last Lap=89.24, LatAccel=2.6, LongAccel=-2.7, "
                   "VertAccel=2.8, SteeringAngle=0.29, SteeringTorquePct=30.3, Lat=31.31, Lon=-32.32, Alt=333, "
                   "LatG=1.35, LongG=-0.35, VertG=1.36, Flags=Yellow, Blue, TrackTemp=37.5, AirTemp=38.5, "
                   "Humidity=0.39, WindSpeed=4.04, WindDir=4.1, Skies=Mostly Cloudy, TrackWetness=Lightly Wet, "
                   "WetDeclared=true, Sector1=46.5, Sector2=47.25, Sector3=48.75, BestS1=46, BestS2=47, BestS3=48, "
                   "DeltaS1=0.500, DeltaS2=0.250, DeltaS3=0.750");
        // clearCore empties every core field, so decoding must give a default-constructed
        // CoreTelemetry. Its log shows the defaults, such as Fuel=100, Best Lap=-1 and
        // IdleRPM=1500.
        QTest::newRow("every field empty")
            << OverlayRecordBuilder().clearCore().build() << CoreTelemetry{}
            << QStringLiteral(
                   "✅ Parsed Core Telemetry: Speed=0, RPM=0, Gear=, Fuel=100, Track=, Throttle=0, Brake=0, "
                   "Incidents=0, Best Lap=-1, RedlineRPM=9000, ShiftRPM=9000, IdleRPM=1500, License Class=, "
                   "Safety Rating=, iRating=, CarLeftRight=, LF Temp=0, RF Temp=0, LR Temp=0, RR Temp=0, "
                   "Live Delta=0, Current Position=-1, Laps Remaining=, Player Name=, Last Lap=-1, LatAccel=0, "
                   "LongAccel=0, VertAccel=0, SteeringAngle=0, SteeringTorquePct=0, Lat=0, Lon=0, Alt=0, "
                   "LatG=0.00, LongG=0.00, VertG=0.00, Flags=None, TrackTemp=0, AirTemp=0, Humidity=0, "
                   "WindSpeed=0, WindDir=0, Skies=Clear, TrackWetness=Unknown, WetDeclared=false, Sector1=0, "
                   "Sector2=0, Sector3=0, BestS1=0, BestS2=0, BestS3=0, DeltaS1=0.000, DeltaS2=0.000, "
                   "DeltaS3=0.000");
    }
    void everyCoreField()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(CoreTelemetry, expected);
        QFETCH(QString, line);
        const OverlayDecodeResult result = decodeOverlayRecord(datagram);
        QVERIFY(result.accepted());
        compareCore(result.record.core, expected);
        // compareCore's failures do not end this test, so it stops here rather than pile a
        // log-line mismatch on top.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(parsedCoreLogLine(result.record.core), line);
    }

    void extraCoreFieldsAreIgnored()
    {
        QString text = OverlayRecordBuilder().text();
        // Two extra fields are placed after the last core field, inside the core group, before its
        // ';'.
        text.replace(text.indexOf(QLatin1Char(';')), 1, QStringLiteral(",extra,fields;"));
        const OverlayDecodeResult result = decodeOverlayRecord(text.toUtf8());
        QVERIFY(result.accepted());
        // The last core field still holds the builder's 31.5, so the extra fields neither shift
        // nor replace it.
        QCOMPARE(result.record.core.bestSector3, 31.5);
    }

    void wholeTextIsTrimmedButFieldsAreNot()
    {
        // Blanks, a newline and a CRLF around the record must be trimmed, while the player name
        // keeps its own blanks.
        const QByteArray datagram = "  \n" + OverlayRecordBuilder().set(23, QStringLiteral(" Sam ")).build() + "\r\n ";
        const OverlayDecodeResult result = decodeOverlayRecord(datagram);
        QVERIFY(result.accepted());
        QVERIFY(!result.text.startsWith(QLatin1Char(' ')));
        // After trimming, the text ends with the record's final ';'.
        QVERIFY(result.text.endsWith(QLatin1Char(';')));
        QCOMPARE(result.record.core.playerName, QStringLiteral(" Sam "));
    }

    // A driver group needs at least ten '|'-separated fields. Shorter groups are skipped without
    // rejecting the record, and fields past the tenth are ignored.
    void driverGroups_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("kept");
        QTest::newRow("nine fields skipped") << QStringList{QStringLiteral("A|Car|1|90|A|3|2000|91|0.5")} << 0;
        QTest::newRow("ten fields kept") << QStringList{QStringLiteral("A|Car|1|90|A|3|2000|91|0.5|false")} << 1;
        QTest::newRow("eleven fields kept") << QStringList{QStringLiteral("A|Car|1|90|A|3|2000|91|0.5|false|x")} << 1;
        QTest::newRow("trailing empty group harmless")
            << QStringList{QStringLiteral("A|Car|1|90|A|3|2000|91|0.5|false"), QString()} << 1;
        QTest::newRow("mixed") << QStringList{QStringLiteral("A|Car|1|90|A|3|2000|91|0.5|false"), QStringLiteral("B|x"),
                                              QStringLiteral("C|Car|2|90|A|3|2000|91|0.5|true")}
                               << 2;
    }
    void driverGroups()
    {
        QFETCH(QStringList, groups);
        QFETCH(int, kept);
        OverlayRecordBuilder builder;
        for (const QString& g : groups)
            builder.addDriverGroup(g);
        const OverlayDecodeResult result = decodeOverlayRecord(builder.build());
        QVERIFY(result.accepted());
        QCOMPARE(result.record.standings.size(), kept);
    }

    // The eleventh field "zz" gets no key, so the map holds exactly ten keys, each with its text
    // as written.
    void driverMapKeys()
    {
        const OverlayDecodeResult result = decodeOverlayRecord(
            OverlayRecordBuilder().addDriverGroup(QStringLiteral("Ana|BMW M4 GT3|3|91.5|A|4.01|3100|92.25|0.75|true|zz"))
                .build());
        QVERIFY(result.accepted());
        const QVariantMap map = result.record.standings.first().toVariantMap();
        const QVariantMap expected{{QStringLiteral("name"), QStringLiteral("Ana")},
                                   {QStringLiteral("car"), QStringLiteral("BMW M4 GT3")},
                                   {QStringLiteral("position"), QStringLiteral("3")},
                                   {QStringLiteral("bestLapTime"), QStringLiteral("91.5")},
                                   {QStringLiteral("licenseClass"), QStringLiteral("A")},
                                   {QStringLiteral("safetyRating"), QStringLiteral("4.01")},
                                   {QStringLiteral("iRating"), QStringLiteral("3100")},
                                   {QStringLiteral("lastLapTime"), QStringLiteral("92.25")},
                                   {QStringLiteral("lapDistPct"), QStringLiteral("0.75")},
                                   {QStringLiteral("inPit"), QStringLiteral("true")}};
        QCOMPARE(map, expected);
    }

    void playerGroupLapRules_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("last");
        QTest::addColumn<QVariant>("best");  // invalid: keep the held value
        // The tail fills the fields between the best-lap and last-lap texts, so each row states
        // only name, position, best lap and last lap.
        const QString tail = QStringLiteral("|A|3|2000|");
        QTest::newRow("player found") << QStringList{QStringLiteral("Sam Rivera|Car|1|90.5") + tail +
                                                     QStringLiteral("91.25|0.5|false")}
                                      << true << 91.25 << QVariant(90.5);
        QTest::newRow("unparsable last lap gives -1")
            << QStringList{QStringLiteral("Sam Rivera|Car|1|90.5") + tail + QStringLiteral("--|0.5|false")} << true
            << -1.0 << QVariant(90.5);
        QTest::newRow("unparsable best lap keeps the held value")
            << QStringList{QStringLiteral("Sam Rivera|Car|1|n/a") + tail + QStringLiteral("91.25|0.5|false")} << true
            << 91.25 << QVariant();
        // "sam rivera" does not match the player, so no group is found and the lap values are not
        // checked.
        QTest::newRow("name match is case-sensitive")
            << QStringList{QStringLiteral("sam rivera|Car|1|90.5") + tail + QStringLiteral("91.25|0.5|false")} << false
            << -1.0 << QVariant();
        // When two groups match the player, the later one supplies both lap values.
        QTest::newRow("last group wins")
            << QStringList{QStringLiteral("Sam Rivera|Car|1|90.5") + tail + QStringLiteral("91.25|0.5|false"),
                           QStringLiteral("Sam Rivera|Car|2|88.0") + tail + QStringLiteral("89.0|0.5|false")}
            << true << 89.0 << QVariant(88.0);
    }
    void playerGroupLapRules()
    {
        QFETCH(QStringList, groups);
        QFETCH(bool, found);
        QFETCH(double, last);
        QFETCH(QVariant, best);
        OverlayRecordBuilder builder;
        for (const QString& g : groups)
            builder.addDriverGroup(g);
        const OverlayDecodeResult result = decodeOverlayRecord(builder.build());
        QVERIFY(result.accepted());
        QCOMPARE(result.record.playerGroupFound, found);
        // With no player group the lap values carry no meaning, so they are not checked.
        if (!found)
            return;
        QCOMPARE(result.record.playerLastLap, last);
        QCOMPARE(result.record.playerBestLap.has_value(), best.isValid());
        if (best.isValid())
            QCOMPARE(*result.record.playerBestLap, best.toDouble());
    }

    void parsedLogLine()
    {
        // The builder's defaults, with these four fields changed, fix the start and end of the
        // line checked below.
        const OverlayDecodeResult result = decodeOverlayRecord(OverlayRecordBuilder()
                                                                   .set(34, QStringLiteral("1.236"))
                                                                   .set(42, QStringLiteral("9"))
                                                                   .set(43, QStringLiteral("2.4"))
                                                                   .set(45, QStringLiteral("12"))
                                                                   .build());
        QVERIFY(result.accepted());
        const QString line = parsedCoreLogLine(result.record.core);
        QVERIFY(line.startsWith(QStringLiteral("✅ Parsed Core Telemetry: Speed=87, RPM=7450, Gear=4, Fuel=62.5, "
                                               "Track=Road Atlanta, ")));
        // LatG 1.236 rounds to 1.24, and flags 12 give "Green, Yellow".
        QVERIFY(line.contains(QStringLiteral(", LatG=1.24, LongG=-0.45, VertG=1.01, Flags=Green, Yellow, TrackTemp=")));
        // Skies 9 clamps to Overcast, and wetness 2.4 rounds to 2, which is named "Mostly Dry".
        QVERIFY(line.contains(QStringLiteral(", Skies=Overcast, TrackWetness=Mostly Dry, WetDeclared=false, ")));
        QVERIFY(line.endsWith(QStringLiteral("BestS3=31.5, DeltaS1=0.300, DeltaS2=0.200, DeltaS3=0.400")));
        // The raw line adds a fixed prefix and copies the text as given.
        QCOMPARE(rawRecordLogLine(QStringLiteral("x")), QStringLiteral("📡 RAW UDP OVERLAY DATA RECEIVED: x"));
    }

    void wetnessNames_data()
    {
        // trackWetnessName rounds to the nearest whole number, then clamps to 0 through 7. 0 and
        // below are "Unknown", 0.5 rounds up to "Dry", and 3.5 rounds to 4, which is "Lightly
        // Wet".
        QTest::addColumn<double>("wetness");
        QTest::addColumn<QString>("name");
        QTest::newRow("negative clamps to unknown") << -3.0 << QStringLiteral("Unknown");
        QTest::newRow("0") << 0.0 << QStringLiteral("Unknown");
        QTest::newRow("just under a half rounds down") << 0.49 << QStringLiteral("Unknown");
        QTest::newRow("a half rounds up") << 0.5 << QStringLiteral("Dry");
        QTest::newRow("dry") << 1.0 << QStringLiteral("Dry");
        QTest::newRow("2") << 2.0 << QStringLiteral("Mostly Dry");
        QTest::newRow("3") << 3.0 << QStringLiteral("Very Lightly Wet");
        QTest::newRow("rounds up") << 3.5 << QStringLiteral("Lightly Wet");
        QTest::newRow("5") << 5.0 << QStringLiteral("Moderately Wet");
        QTest::newRow("6") << 6.0 << QStringLiteral("Very Wet");
        QTest::newRow("7") << 7.0 << QStringLiteral("Extremely Wet");
        QTest::newRow("above seven clamps") << 42.0 << QStringLiteral("Extremely Wet");
        // NaN takes the "Unknown" name, while +infinity clamps to the top name.
        QTest::newRow("NaN reads as unknown") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("Unknown");
        QTest::newRow("infinite clamps") << std::numeric_limits<double>::infinity() << QStringLiteral("Extremely Wet");
    }
    void wetnessNames()
    {
        QFETCH(double, wetness);
        QFETCH(QString, name);
        QCOMPARE(trackWetnessName(wetness), name);
    }

    void skiesNames_data()
    {
        // skiesName clamps to 0 through 3, so -5 reads as Clear, and both 4 and the largest qint64
        // read as Overcast.
        QTest::addColumn<qint64>("skies");
        QTest::addColumn<QString>("name");
        QTest::newRow("below the range clamps") << qint64(-5) << QStringLiteral("Clear");
        QTest::newRow("0") << qint64(0) << QStringLiteral("Clear");
        QTest::newRow("1") << qint64(1) << QStringLiteral("Partly Cloudy");
        QTest::newRow("2") << qint64(2) << QStringLiteral("Mostly Cloudy");
        QTest::newRow("3") << qint64(3) << QStringLiteral("Overcast");
        QTest::newRow("4 clamps") << qint64(4) << QStringLiteral("Overcast");
        QTest::newRow("largest clamps") << std::numeric_limits<qint64>::max() << QStringLiteral("Overcast");
    }
    void skiesNames()
    {
        QFETCH(qint64, skies);
        QFETCH(QString, name);
        QCOMPARE(skiesName(skies), name);
    }

    void oversizedDatagramIsBounded()
    {
        // A maximum-size datagram of separators decodes without reading past its groups.
        QByteArray datagram = OverlayRecordBuilder().build();
        // 65000 separators come after the record's final ';'. The standings must still hold only
        // the builder's one group, so the run adds no driver.
        datagram.append(QByteArray(65000, '|'));
        const OverlayDecodeResult result = decodeOverlayRecord(datagram);
        QVERIFY(result.accepted());
        QCOMPARE(result.record.standings.size(), 1);
    }
};

// The tests need no GUI, so a QCoreApplication runs them.
QTEST_GUILESS_MAIN(TestOverlayRecord)
#include "tst_overlay_record.moc"
