// The ticker's line for the newest session record: every piece rule, the two "no data" texts and
// the records that cannot be summed up.

#include "app/shell/dashboard/last_session_summary.h"

#include <QtTest>

using namespace gridhawk;

namespace {

// A complete record of a real session, as the session log stores it.
QVariantMap completeRecord()
{
    // Text fields (names, laps, ratings, licence) are strings, while counts and positions are
    // qint64 and times and weather values are doubles; other rows rely on this mix, because a text
    // field given a number must throw.
    return {
        {"trackName", "Road Atlanta"},     {"carName", "Mazda MX-5 Cup"},  {"driverName", "Sam Rivera"},
        {"position", qint64(3)},           {"lapsRemaining", "5/12"},      {"bestLapTime", 83.456},
        {"lastLapTime", 84.1},             {"incidentCount", qint64(2)},   {"safetyRating", "2.45"},
        {"iRating", "1650"},               {"licenseClass", "B 2.45"},     {"airTemp", qint64(21)},
        {"trackTemp", 36.5},               {"trackWetness", 1.0},          {"windSpeed", 3.25},
        {"humidity", 0.45},                {"skies", qint64(2)},
    };
}

// The expected line joins 17 pieces with " • " in a fixed order, from the track at index 0 to the
// skies at index 16, and pieces() indexes by that order. The record's values are traced through
// it: best lap 83.456 shows as 83.46, last lap 84.1 as 84.10, air 21 as 21.0°, humidity 0.45 as
// 45.0%, wetness 1.0 as Dry and skies 2 as Mostly Cloudy.
const QString kCompleteLine = QStringLiteral(
    "🏁 Road Atlanta • 🚘 Mazda MX-5 Cup • 👤 Sam Rivera • 📍 Pos: 3 • 🔁 Laps: 5/12 • 🏎️ Best: 83.46 • "
    "⏱️ Last: 84.10 • ⚠️ Inc: 2 • 📈 SR: 2.45 • 📊 iR: 1650 • 🎓 Lic: B 2.45 • 🌡️ Air: 21.0° • ♨️ Track: 36.5° • "
    "💧 Wetness: Dry • 🌬️ Wind: 3.3 km/h • 💦 Humidity: 45.0% • ☁️ Skies: Mostly Cloudy ⛅");

// An invalid QVariant in the changes removes the field.
QVariantMap with(const QVariantMap& changes)
{
    // Each row starts from a fresh complete record, so only the listed fields differ from
    // kCompleteLine.
    QVariantMap record = completeRecord();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // kRemoved is the only invalid value used here, so it means delete. A null-typed QVariant
        // such as fromValue(nullptr) is valid and is inserted, which the "null track" row needs.
        if (it.value().isValid())
            record.insert(it.key(), it.value());
        else
            record.remove(it.key());
    }
    return record;
}

// A default-constructed QVariant is invalid, which makes with() drop the key instead of storing a
// value.
const QVariant kRemoved;

}  // namespace

// QtTest runs each slot that has a matching _data slot once per table row, fetching that row's
// columns with QFETCH.
class TestLastSessionSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void completeRecordLine()
    {
        const QString line = summarizeSession(completeRecord());
        QCOMPARE(line, kCompleteLine);
        // 17 pieces, each "•" with one blank on each side.
        QCOMPARE(line.split(QStringLiteral(" • ")).size(), 17);
        // The split count alone could miss a bullet written without blanks; counting U+2022
        // directly checks that only the 16 separators contain it.
        QCOMPARE(line.count(QChar(0x2022)), 16);
    }

    // Two different texts are expected: one when there is no record at all (nullopt) and one when
    // a record exists but holds placeholder data.
    void noRealSession_data()
    {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("no records") << false << QVariantMap()
                                    << QStringLiteral("⚠️ No session data found. Please run a practice or race to begin!");
        // Every other field is complete here, yet the placeholder track name is enough to get the
        // "no real session" text.
        QTest::newRow("unknown track") << true << with({{"trackName", "Unknown Track"}})
                                       << QStringLiteral("⚠️ No real session data found. Enter a practice or race session to get started!");
        // A sparse record with placeholder values and many keys absent must give the same text,
        // not a line of pieces.
        QTest::newRow("record of a page that received nothing")
            << true
            << QVariantMap{{"trackName", "Unknown Track"}, {"carName", "Unknown Car"}, {"position", qint64(-1)},
                           {"lapsRemaining", "N/A"}, {"safetyRating", "Unknown"}}
            << QStringLiteral("⚠️ No real session data found. Enter a practice or race session to get started!");
    }
    void noRealSession()
    {
        QFETCH(bool, hasRecord);
        QFETCH(QVariantMap, record);
        QFETCH(QString, text);
        // A false hasRecord passes std::nullopt, so the test exercises the optional overload and
        // not an empty map.
        QCOMPARE(summarizeSession(hasRecord ? std::optional<QVariantMap>(record) : std::nullopt), text);
    }

    void pieces_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QString>("text");
        // Each row changes one field of the complete record and checks only the piece at its
        // index; pieces() also requires all 17 pieces to remain.
        QTest::newRow("missing track") << with({{"trackName", kRemoved}}) << 0 << QStringLiteral("🏁 Unknown Track");
        QTest::newRow("null track") << with({{"trackName", QVariant::fromValue(nullptr)}}) << 0 << QStringLiteral("🏁 Unknown Track");
        QTest::newRow("missing car") << with({{"carName", kRemoved}}) << 1 << QStringLiteral("🚘 Unknown Car");
        QTest::newRow("missing driver") << with({{"driverName", kRemoved}}) << 2 << QStringLiteral("👤 Unknown Driver");
        // A missing position shows "-", but an explicit -1 is printed as the number itself, as the
        // next row requires.
        QTest::newRow("missing position") << with({{"position", kRemoved}}) << 3 << QStringLiteral("📍 Pos: -");
        QTest::newRow("no position") << with({{"position", qint64(-1)}}) << 3 << QStringLiteral("📍 Pos: -1");
        QTest::newRow("missing laps") << with({{"lapsRemaining", kRemoved}}) << 4 << QStringLiteral("🔁 Laps: N/A");
        // The negative best lap gives N/A while integer 0 gives 0.00 and text "83.4" gives N/A, so
        // only numeric kinds are formatted.
        QTest::newRow("best -1") << with({{"bestLapTime", -1.0}}) << 5 << QStringLiteral("🏎️ Best: N/A");
        QTest::newRow("best 0") << with({{"bestLapTime", qint64(0)}}) << 5 << QStringLiteral("🏎️ Best: 0.00");
        QTest::newRow("best 83.456") << with({{"bestLapTime", 83.456}}) << 5 << QStringLiteral("🏎️ Best: 83.46");
        QTest::newRow("best as text") << with({{"bestLapTime", "83.4"}}) << 5 << QStringLiteral("🏎️ Best: N/A");
        QTest::newRow("last missing") << with({{"lastLapTime", kRemoved}}) << 6 << QStringLiteral("⏱️ Last: N/A");
        QTest::newRow("incidents missing") << with({{"incidentCount", kRemoved}}) << 7 << QStringLiteral("⚠️ Inc: 0");
        // Exact text "1" becomes Practice but "10" is shown as is; likewise licence "R 0.01"
        // matches while "R 0.010" does not, so the comparison is on the text, not its numeric
        // value.
        QTest::newRow("SR 1") << with({{"safetyRating", "1"}}) << 8 << QStringLiteral("📈 SR: Practice");
        QTest::newRow("SR missing") << with({{"safetyRating", kRemoved}}) << 8 << QStringLiteral("📈 SR: N/A");
        QTest::newRow("iR 1") << with({{"iRating", "1"}}) << 9 << QStringLiteral("📊 iR: Practice");
        QTest::newRow("iR 10") << with({{"iRating", "10"}}) << 9 << QStringLiteral("📊 iR: 10");
        QTest::newRow("licence R 0.01") << with({{"licenseClass", "R 0.01"}}) << 10 << QStringLiteral("🎓 Lic: Practice");
        QTest::newRow("licence R 0.010") << with({{"licenseClass", "R 0.010"}}) << 10 << QStringLiteral("🎓 Lic: R 0.010");
        QTest::newRow("air 21") << with({{"airTemp", qint64(21)}}) << 11 << QStringLiteral("🌡️ Air: 21.0°");
        // A numeric field given text shows N/A rather than throwing, unlike the text fields in
        // textFieldOfAnotherKindFails.
        QTest::newRow("air as text") << with({{"airTemp", "21"}}) << 11 << QStringLiteral("🌡️ Air: N/A");
        QTest::newRow("track temperature missing") << with({{"trackTemp", kRemoved}}) << 12 << QStringLiteral("♨️ Track: N/A");
        // Wetness 2.9 maps to Mostly Dry and 7 to Extremely Wet, while 0, 9 and the text "3" all
        // give Unknown.
        QTest::newRow("wetness 2.9") << with({{"trackWetness", 2.9}}) << 13 << QStringLiteral("💧 Wetness: Mostly Dry");
        QTest::newRow("wetness 7") << with({{"trackWetness", qint64(7)}}) << 13 << QStringLiteral("💧 Wetness: Extremely Wet");
        QTest::newRow("wetness 9") << with({{"trackWetness", qint64(9)}}) << 13 << QStringLiteral("💧 Wetness: Unknown");
        QTest::newRow("wetness 0") << with({{"trackWetness", 0.0}}) << 13 << QStringLiteral("💧 Wetness: Unknown");
        QTest::newRow("wetness as text") << with({{"trackWetness", "3"}}) << 13 << QStringLiteral("💧 Wetness: Unknown");
        // Wind 3.25 is shown with one decimal as 3.3, and humidity 0.45 is scaled by 100 to 45.0%.
        QTest::newRow("wind 3.25") << with({{"windSpeed", 3.25}}) << 14 << QStringLiteral("🌬️ Wind: 3.3 km/h");
        QTest::newRow("wind missing") << with({{"windSpeed", kRemoved}}) << 14 << QStringLiteral("🌬️ Wind: N/A");
        QTest::newRow("humidity 0.45") << with({{"humidity", 0.45}}) << 15 << QStringLiteral("💦 Humidity: 45.0%");
        QTest::newRow("humidity 1") << with({{"humidity", qint64(1)}}) << 15 << QStringLiteral("💦 Humidity: 100.0%");
        // A missing skies value and the real 1.0 both give Clear, while integer 1 gives Partly
        // Cloudy, so only integer kinds are looked up. The values 4 and -1 fall outside the names
        // and give Unknown.
        QTest::newRow("skies missing") << with({{"skies", kRemoved}}) << 16 << QStringLiteral("☁️ Skies: Clear ☀️");
        QTest::newRow("skies 1.0 real") << with({{"skies", 1.0}}) << 16 << QStringLiteral("☁️ Skies: Clear ☀️");
        QTest::newRow("skies 1") << with({{"skies", qint64(1)}}) << 16 << QStringLiteral("☁️ Skies: Partly Cloudy 🌤️");
        QTest::newRow("skies 3") << with({{"skies", qint64(3)}}) << 16 << QStringLiteral("☁️ Skies: Overcast ☁️");
        QTest::newRow("skies 4") << with({{"skies", qint64(4)}}) << 16 << QStringLiteral("☁️ Skies: Unknown");
        QTest::newRow("skies -1") << with({{"skies", qint64(-1)}}) << 16 << QStringLiteral("☁️ Skies: Unknown");
    }
    void pieces()
    {
        QFETCH(QVariantMap, record);
        QFETCH(int, piece);
        QFETCH(QString, text);
        // Splitting on " • " works only because no piece text contains that separator.
        const QStringList pieces = summarizeSession(record).split(QStringLiteral(" • "));
        QCOMPARE(pieces.size(), 17);
        QCOMPARE(pieces.at(piece), text);
    }

    // Each row puts a number into a field that must hold text, and summarizeSession must throw
    // SessionSummaryError instead of formatting it.
    void textFieldOfAnotherKindFails_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("safety rating as a number") << "safetyRating" << QVariant(2.45);
        QTest::newRow("iRating as a number") << "iRating" << QVariant(qint64(1650));
        QTest::newRow("licence as a number") << "licenseClass" << QVariant(qint64(1));
        QTest::newRow("track as a number") << "trackName" << QVariant(qint64(5));
    }
    void textFieldOfAnotherKindFails()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QVERIFY_THROWS_EXCEPTION(SessionSummaryError, summarizeSession(with({{field, value}})));
    }

    // An empty string gives the prompt text, and any other text, here the complete line, is
    // returned unchanged.
    void tickerText()
    {
        QCOMPARE(raceTickerText(QString()), QStringLiteral("🏁 Please enter a practice or race session to get started."));
        QCOMPARE(raceTickerText(kCompleteLine), kCompleteLine);
    }
};

// The APPLESS variant runs the tests without creating an application object, which these slots do
// not need.
QTEST_APPLESS_MAIN(TestLastSessionSummary)
#include "tst_last_session_summary.moc"
