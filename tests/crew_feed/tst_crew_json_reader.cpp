/*
 * Pins down which texts the quick reader reads and which it leaves to nlohmann's general parser.
 * Each row pairs a text with whether the quick reader must return a value. When it does, the same
 * bytes go through the general parser and sameJson must hold between the two results. Rows marked
 * false only check that the quick reader gives up, so some of them are valid JSON that the general
 * parser would still accept, such as the unicode escape and the 64-bit overflow rows.
 */
#include "app/crew_chief/crew_json_reader.h"
#include "tests/support/same_json.h"

#include <QtTest>

#include <string>

using namespace gridhawk;
using Json = nlohmann::ordered_json;
using gridhawk::testing::sameJson;

// The quick reader either reads exactly what the general parser reads or gives up; these rows
// pin which forms it reads (the feed's own) and which it leaves to the general parser.
class TestCrewJsonReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAsTheGeneralParserOrGivesUp_data()
    {
        // Raw bytes rather than a QString, so rows can hold invalid UTF-8, a byte-order mark or
        // control bytes exactly as a datagram would carry them.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("quick");
        QTest::newRow("feed packet") << QByteArray(R"({"LapLastLapTime": 91.25, "IncidentCount": 3, "Gear": -1,
            "CarName": "Mazda MX-5 Cup", "IsOnTrack": true, "TrackName": null, "EngineWarnings": [],
            "Nested": {"a": [1, 2.5, "x", false]}, "Drivers": "Ana|P1|90.5|A 3.1|2500|+0.00s;Bo|P2|91|B 2.2|1800|+1.5s"})")
                                     << true;
        QTest::newRow("texts in every script") << QByteArray("{\"Name\": \"M\xC3\xBCller \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\"}") << true;
        QTest::newRow("simple escapes") << QByteArray("{\"a\": \"q\\\"b\\\\s\\/\\b\\f\\n\\r\\t\"}") << true;
        QTest::newRow("repeated key: first place, last value") << QByteArray(R"({"a": 1, "b": 2, "a": {"c": 3}})") << true;
        QTest::newRow("negative zero whole and real") << QByteArray(R"([-0, -0.0, 0, 0.0])") << true;
        QTest::newRow("exponents") << QByteArray(R"([1e2, 1.5E-3, -2e+5, 2.2250738585072014e-308])") << true;
        QTest::newRow("subnormal") << QByteArray("[4.9e-324]") << true;
        // The exact ends of the unsigned and signed 64-bit ranges must still be read; the rows one
        // step past each end must not.
        QTest::newRow("largest unsigned") << QByteArray("[18446744073709551615]") << true;
        QTest::newRow("smallest integer") << QByteArray("[-9223372036854775808]") << true;
        QTest::newRow("white space inside") << QByteArray(" {\t\"a\" :\r\n[ 1 , 2 ] } ") << true;
        QTest::newRow("empty containers") << QByteArray(R"({"a": {}, "b": [], "c": ""})") << true;
        QTest::newRow("delete character in a text") << QByteArray("[\"a\x7F\"]") << true;

        // From here on each row must make the quick reader give up, whether or not the text is
        // valid JSON.
        QTest::newRow("unicode escape") << QByteArray("{\"a\": \"\\u00e9\"}") << false;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}") << false;
        QTest::newRow("unsigned beyond 64 bits") << QByteArray("[18446744073709551616]") << false;
        QTest::newRow("integer beyond 64 bits") << QByteArray("[-9223372036854775809]") << false;
        QTest::newRow("real out of range") << QByteArray("[1e400]") << false;
        QTest::newRow("real below the smallest") << QByteArray("[1e-400]") << false;
        QTest::newRow("leading zero") << QByteArray("[01]") << false;
        QTest::newRow("plus sign") << QByteArray("[+1]") << false;
        QTest::newRow("bare fraction point") << QByteArray("[1.]") << false;
        QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
        QTest::newRow("tab inside a text") << QByteArray("[\"a\tb\"]") << false;
        QTest::newRow("overlong UTF-8") << QByteArray("[\"\xC0\xAF\"]") << false;
        QTest::newRow("UTF-8 surrogate") << QByteArray("[\"\xED\xA0\x80\"]") << false;
        QTest::newRow("UTF-8 above U+10FFFF") << QByteArray("[\"\xF4\x90\x80\x80\"]") << false;
        QTest::newRow("UTF-8 cut short") << QByteArray("[\"\xE6\x97\"]") << false;
        QTest::newRow("text after the value") << QByteArray("{} x") << false;
        // A vertical tab is not JSON white space, so the quick reader must not take it as a
        // separator.
        QTest::newRow("vertical tab as space") << QByteArray("[\v1]") << false;
        QTest::newRow("unterminated text") << QByteArray("[\"abc") << false;
        QTest::newRow("unknown escape") << QByteArray("[\"\\x\"]") << false;
        QTest::newRow("literal cut short") << QByteArray("[tru]") << false;
        QTest::newRow("key without quotes") << QByteArray("{a: 1}") << false;
        // 65 opening brackets then 65 closing ones, one level deeper than 64.
        QTest::newRow("deeper than 64") << QByteArray(65, '[') + QByteArray(65, ']') << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void readsAsTheGeneralParserOrGivesUp()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, quick);
        // The view keeps the exact byte count, so both readers see the same bytes, including the
        // empty row's zero length.
        const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
        const std::optional<Json> read = readCrewJsonQuickly(view);
        QCOMPARE(read.has_value(), quick);
        if (!read)
            return;
        // A null callback and false for exceptions make an invalid text come back discarded
        // instead of throwing, which the next line turns into a test failure.
        const Json full = Json::parse(view.begin(), view.end(), nullptr, false);
        QVERIFY(!full.is_discarded());
        // On a mismatch the failure message shows both results as dumped JSON.
        QVERIFY2(sameJson(*read, full), (read->dump() + " vs " + full.dump()).c_str());
    }
};

QTEST_GUILESS_MAIN(TestCrewJsonReader)
#include "tst_crew_json_reader.moc"
