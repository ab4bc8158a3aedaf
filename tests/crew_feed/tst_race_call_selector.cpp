/*
 * Qt Test cases for RaceCallSelector, the message tables and the lap and flag formatters.
 * makeSelector gives each selector an injected random function backed by ScriptedRandom, which
 * records every bound asked for and returns queued indexes or 0. A test therefore knows which line
 * is drawn and how many draws happened. tableOf traces a spoken line back to its table by
 * rendering every line with the same placeholder values. The per-category message methods are
 * checked one at a time, then generateRaceUpdate is checked for its gate, the priority among
 * categories and the CrewRaceState it updates in place.
 */
#include "app/crew_chief/race_call_selector.h"

#include <QtTest>

using namespace gridhawk;

// Registering CrewMessageTable as a metatype lets it serve as a QTest column and be read with
// QFETCH.
Q_DECLARE_METATYPE(CrewMessageTable)

namespace {

// Draws the first line of every table unless the test queues other indexes.
struct ScriptedRandom {
    // Indexes handed out in order, one per draw; once the list is empty, every draw returns 0, the
    // first line.
    QList<int> queued;
    // Every bound asked for, in order, so a test can count the draws and check each table's size.
    QList<int> bounds;
    int operator()(int bound)
    {
        bounds << bound;
        // The returned index is not checked against the bound, so queued values must fit the table
        // being drawn from.
        return queued.isEmpty() ? 0 : queued.takeFirst();
    }
};

// The table a spoken line came from (any line of it, with the placeholders of `values`).
std::optional<CrewMessageTable> tableOf(const QString& text, const CrewMessageValues& values = {})
{
    for (int t = 0; t < kCrewMessageTableCount; ++t) {
        const auto table = static_cast<CrewMessageTable>(t);
        for (const QString& line : crewMessageLines(table)) {
            // Each line is rendered with `values` and trimmed before the comparison. The values
            // must be the ones the selector used, or a line with placeholders never matches. The
            // first matching table in enum order wins.
            if (renderCrewMessage(line, values).trimmed() == text)
                return table;
        }
    }
    // No line of any table renders to the text.
    return std::nullopt;
}

// Memory that already agrees with onTrackInput: position 5 was reported, location "track" is
// recorded and pace 4 is stored. None of these counts as a change, so a test can alter one field
// to raise one event.
CrewRaceState onTrackState()
{
    CrewRaceState s;
    s.isOnTrack = true;
    s.position = 5;
    s.lastUpdatePosition = 5;
    s.lastLocation = QStringLiteral("track");
    s.lastPaceMode = 4;
    s.paceMode = 4;
    return s;
}

// Input matching onTrackState: on track with pace 4, and every other field left at its default.
RaceUpdateInput onTrackInput()
{
    RaceUpdateInput in;
    in.isOnTrack = true;
    in.paceMode = 4;
    return in;
}

}  // namespace

class TestRaceCallSelector : public QObject {
    Q_OBJECT
private:
    // Shared with the selector's lambda, so a test can queue indexes and read bounds after the
    // selector is built; each makeSelector replaces it.
    std::shared_ptr<ScriptedRandom> m_random;
    RaceCallSelector makeSelector()
    {
        m_random = std::make_shared<ScriptedRandom>();
        auto random = m_random;
        // The lambda holds its own copy of the shared pointer, so the ScriptedRandom it calls
        // lives as long as the selector, even after m_random is replaced.
        return RaceCallSelector([random](int bound) { return (*random)(bound); });
    }

private Q_SLOTS:
    void tableCounts_data()
    {
        QTest::addColumn<CrewMessageTable>("table");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("count");
        const QList<std::tuple<CrewMessageTable, const char*, int>> rows = {
            {CrewMessageTable::LapBaseline, "lap_baseline", 30},
            {CrewMessageTable::LapBest, "lap_best", 35},
            {CrewMessageTable::LapQuicker, "lap_quicker", 34},
            {CrewMessageTable::LapSlower, "lap_slower", 39},
            {CrewMessageTable::LapSteady, "lap_steady", 31},
            {CrewMessageTable::Incident, "incident", 20},
            {CrewMessageTable::SpotterClear, "spotter_clear", 15},
            {CrewMessageTable::SpotterCarLeft, "spotter_car_left", 7},
            {CrewMessageTable::SpotterCarRight, "spotter_car_right", 6},
            {CrewMessageTable::SpotterCarLeftAndRight, "spotter_car_left_and_right", 5},
            {CrewMessageTable::SpotterTwoCarsLeft, "spotter_two_cars_left", 5},
            {CrewMessageTable::SpotterTwoCarsRight, "spotter_two_cars_right", 5},
            {CrewMessageTable::FlagCheckered, "flag_checkered", 5},
            {CrewMessageTable::FlagWhite, "flag_white", 5},
            {CrewMessageTable::FlagGreen, "flag_green", 5},
            {CrewMessageTable::FlagYellow, "flag_yellow", 5},
            {CrewMessageTable::FlagRed, "flag_red", 5},
            {CrewMessageTable::FlagBlack, "flag_black", 5},
            {CrewMessageTable::FlagRepair, "flag_repair", 5},
            {CrewMessageTable::LocationGarage, "location_garage", 10},
            {CrewMessageTable::LocationPitRoad, "location_pit_road", 10},
            {CrewMessageTable::LocationTrack, "location_track", 10},
            {CrewMessageTable::Pitstop, "pitstop", 16},
            {CrewMessageTable::Position1, "position_1", 10},
            {CrewMessageTable::Position2, "position_2", 7},
            {CrewMessageTable::Position3, "position_3", 5},
            {CrewMessageTable::PositionOther, "position_other", 10},
            {CrewMessageTable::PaceSingleFileStart, "pace_single_file_start", 5},
            {CrewMessageTable::PaceDoubleFileStart, "pace_double_file_start", 5},
            {CrewMessageTable::PaceSingleFileRestart, "pace_single_file_restart", 5},
            {CrewMessageTable::PaceDoubleFileRestart, "pace_double_file_restart", 5},
            {CrewMessageTable::PaceNotPacing, "pace_not_pacing", 5},
        };
        // The row count must equal kCrewMessageTableCount, so a table added to the enum without a
        // row here fails this check.
        QCOMPARE(rows.size(), kCrewMessageTableCount);
        for (const auto& [table, name, count] : rows)
            QTest::newRow(name) << table << QString::fromLatin1(name) << count;
    }
    void tableCounts()
    {
        QFETCH(CrewMessageTable, table);
        QFETCH(QString, fileName);
        QFETCH(int, count);
        QCOMPARE(crewMessageTableName(table), fileName);
        // Each table is read from a Qt resource file named after crewMessageTableName.
        QVERIFY(QFile::exists(QStringLiteral(":/data/crew_chief/messages/%1.txt").arg(fileName)));
        const QStringList& lines = crewMessageLines(table);
        QCOMPARE(lines.size(), count);
        // The negative lookahead matches any '{' that does not start {L}, {D}, {N} or {P}, so a
        // misspelled placeholder or a stray brace fails, and the line is printed.
        static const QRegularExpression stray(QStringLiteral(R"(\{(?![LDNP]\}))"));
        for (const QString& line : lines) {
            QVERIFY(!line.trimmed().isEmpty());
            QVERIFY2(!stray.match(line).hasMatch(), qPrintable(line));
        }
    }

    void tableTextIsExact()
    {
        // Typographic apostrophes, quotes and dashes belong to the lines.
        QCOMPARE(crewMessageLines(CrewMessageTable::LapBaseline).at(23),
                 QStringLiteral("That lap said ‘I’m here’. Now say ‘I’m fast’."));
        // The fixed indexes also pin the line order inside each file, since the selector draws
        // lines by index.
        QCOMPARE(crewMessageLines(CrewMessageTable::LapBest).at(0),
                 QStringLiteral("🔥 Fuck yeah {D}! That's your best yet — {L}."));
        QCOMPARE(crewMessageLines(CrewMessageTable::Pitstop).at(0),
                 QStringLiteral("You're in for a stop—let the crew do their thing."));
        QCOMPARE(crewMessageLines(CrewMessageTable::PositionOther).at(6),
                 QStringLiteral("Position {P} — you’ve worked for it, now own it."));
    }

    void renderReplacesPlaceholdersOnce()
    {
        // The values fill {L}, {D}, {N} and {P} in that order, as the expected text shows: the
        // first value lands at {L} and the second at {D}.
        const CrewMessageValues values{QStringLiteral("45.250 seconds"), QStringLiteral("{L}"), QStringLiteral("3"),
                                       QStringLiteral("7")};
        // {D} becomes the text "{L}", and that inserted {L} is left as it is, so each placeholder
        // is replaced in a single pass; the unknown {X} stays untouched.
        QCOMPARE(renderCrewMessage(QStringLiteral("{D}: {L}, {N} in P{P} {X}"), values),
                 QStringLiteral("{L}: 45.250 seconds, 3 in P7 {X}"));
    }

    void lapFormats_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("shown");
        // Speech gives seconds alone under a minute and otherwise "N minute(s) and S seconds". The
        // display form is m:ss.mmm with seconds padded to two digits, as 65 → "1:05.000" shows.
        QTest::newRow("under a minute") << 45.25 << "45.250 seconds" << "0:45.250";
        QTest::newRow("one minute") << 83.456 << "1 minute and 23.456 seconds" << "1:23.456";
        QTest::newRow("whole minutes") << 125.0 << "2 minutes and 5.000 seconds" << "2:05.000";
        QTest::newRow("padded seconds") << 65.0 << "1 minute and 5.000 seconds" << "1:05.000";
        QTest::newRow("short") << 5.5 << "5.500 seconds" << "0:05.500";
        // Hours are not split out: 3600.5 s is spoken as 60 minutes and 0.500 seconds.
        QTest::newRow("an hour") << 3600.5 << "60 minutes and 0.500 seconds" << "60:00.500";
        // Zero and -1 both mean no lap, so both forms fall back to fixed texts.
        QTest::newRow("zero") << 0.0 << "invalid lap time" << "N/A";
        QTest::newRow("none") << -1.0 << "invalid lap time" << "N/A";
        // A null QString marks the row that is only checked for shape; isNull tells it apart from
        // an empty text.
        QTest::newRow("absurd") << 1e300 << QString() << QString();
    }
    void lapFormats()
    {
        QFETCH(double, seconds);
        QFETCH(QString, spoken);
        QFETCH(QString, shown);
        if (spoken.isNull()) {
            // Must not overflow an integer; the text itself does not matter.
            QVERIFY(formatLapTimeForSpeech(seconds).endsWith(QStringLiteral(" seconds")));
            QVERIFY(formatLapTime(seconds).contains(QLatin1Char(':')));
            return;
        }
        QCOMPARE(formatLapTimeForSpeech(seconds), spoken);
        QCOMPARE(formatLapTime(seconds), shown);
    }

    void sessionFlagsHex()
    {
        // The output has at least four uppercase hex digits, zero-padded; longer values keep every
        // digit, as 0x10040000 shows.
        QCOMPARE(formatSessionFlags(0), QStringLiteral("0000"));
        QCOMPARE(formatSessionFlags(0xC), QStringLiteral("000C"));
        QCOMPARE(formatSessionFlags(0x10040000), QStringLiteral("10040000"));
    }

    void lapDelta_data()
    {
        QTest::addColumn<QList<double>>("history");
        QTest::addColumn<double>("lap");
        QTest::addColumn<CrewMessageTable>("table");
        // Across these rows, fewer than two earlier laps give the baseline. Otherwise a lap
        // strictly below every earlier lap is the best. Failing that, the lap is compared with the
        // second-to-last history entry: below it is quicker, up to 1 s above it is steady, and
        // more than 1 s above it is slower. For example, with {90, 92, 99} and 93.25 the best is
        // 90 and the reference 92; 93.25 − 92 = 1.25 > 1, so the call is slower.
        QTest::newRow("first lap") << QList<double>{} << 92.0 << CrewMessageTable::LapBaseline;
        QTest::newRow("second lap") << QList<double>{95.0} << 80.0 << CrewMessageTable::LapBaseline;
        QTest::newRow("steady though quicker than previous") << QList<double>{91.0, 93.0} << 92.0 << CrewMessageTable::LapSteady;
        QTest::newRow("slower than two laps before") << QList<double>{95.0, 90.0, 93.0} << 92.0 << CrewMessageTable::LapSlower;
        QTest::newRow("best") << QList<double>{91.0, 93.0} << 90.5 << CrewMessageTable::LapBest;
        QTest::newRow("equal to best is not best") << QList<double>{91.0, 94.0, 95.0} << 91.0 << CrewMessageTable::LapQuicker;
        QTest::newRow("exactly 1 s above reference") << QList<double>{90.0, 92.0, 99.0} << 93.0 << CrewMessageTable::LapSteady;
        QTest::newRow("equal to the reference is steady") << QList<double>{90.0, 93.0, 95.0} << 93.0 << CrewMessageTable::LapSteady;
        QTest::newRow("just over 1 s above reference") << QList<double>{90.0, 92.0, 99.0} << 93.25 << CrewMessageTable::LapSlower;
        QTest::newRow("quicker than reference") << QList<double>{90.0, 95.0, 91.0} << 94.0 << CrewMessageTable::LapQuicker;
    }
    void lapDelta()
    {
        QFETCH(QList<double>, history);
        QFETCH(double, lap);
        QFETCH(CrewMessageTable, table);
        auto selector = makeSelector();
        CrewRaceState state;
        state.lapHistory = history;
        const QString text = selector.lapDeltaMessage(state, QStringLiteral("Sam"), lap);
        const CrewMessageValues values{formatLapTimeForSpeech(lap), QStringLiteral("Sam"), {}, {}};
        QCOMPARE(tableOf(text, values), std::optional(table));
        // Exactly one draw happens, bounded by the number of lines in the chosen table.
        QCOMPARE(m_random->bounds, QList<int>{static_cast<int>(crewMessageLines(table).size())});
    }

    void lapDeltaNeedsAPositiveLap()
    {
        auto selector = makeSelector();
        // A lap of 0 or -1 is no lap, so nothing is drawn and the text is empty.
        QVERIFY(selector.lapDeltaMessage(CrewRaceState{}, QStringLiteral("Sam"), 0).isEmpty());
        QVERIFY(selector.lapDeltaMessage(CrewRaceState{}, QStringLiteral("Sam"), -1).isEmpty());
    }

    void lapLineNamesLapAndDriver()
    {
        auto selector = makeSelector();
        m_random->queued = {4}; // "First one down, {D} — {L}. Don’t make that your peak."
        // {D} becomes the driver name and {L} the spoken form of the lap time.
        QCOMPARE(selector.lapDeltaMessage(CrewRaceState{}, QStringLiteral("Sam"), 83.456),
                 QStringLiteral("First one down, Sam — 1 minute and 23.456 seconds. Don’t make that your peak."));
    }

    void spotter_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("current");
        QTest::addColumn<std::optional<CrewMessageTable>>("table");
        // A change to 1 is called as clear only when leaving an occupied value (2 to 6). Going
        // from 0 to 1, any change to 0 and the unnamed value 7 give no call.
        QTest::newRow("left to clear") << 2 << 1 << std::optional(CrewMessageTable::SpotterClear);
        QTest::newRow("two right to clear") << 6 << 1 << std::optional(CrewMessageTable::SpotterClear);
        QTest::newRow("off to clear") << 0 << 1 << std::optional<CrewMessageTable>();
        QTest::newRow("clear to right") << 1 << 3 << std::optional(CrewMessageTable::SpotterCarRight);
        QTest::newRow("left") << 0 << 2 << std::optional(CrewMessageTable::SpotterCarLeft);
        QTest::newRow("both") << 2 << 4 << std::optional(CrewMessageTable::SpotterCarLeftAndRight);
        QTest::newRow("two left") << 1 << 5 << std::optional(CrewMessageTable::SpotterTwoCarsLeft);
        QTest::newRow("two right") << 1 << 6 << std::optional(CrewMessageTable::SpotterTwoCarsRight);
        QTest::newRow("unknown value") << 2 << 7 << std::optional<CrewMessageTable>();
        QTest::newRow("off") << 3 << 0 << std::optional<CrewMessageTable>();
    }
    void spotter()
    {
        QFETCH(int, previous);
        QFETCH(int, current);
        QFETCH(std::optional<CrewMessageTable>, table);
        auto selector = makeSelector();
        CrewRaceState state;
        state.carLeftRight = previous;
        const QString text = selector.spotterMessage(state, current);
        QCOMPARE(text.isEmpty(), !table.has_value());
        if (table)
            QCOMPARE(tableOf(text), table);
    }

    void flags_data()
    {
        QTest::addColumn<qint64>("previous");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<QList<CrewMessageTable>>("drawn");
        // Only flags raised since the memory count: 0x4 → 0xC raises 0x8, the yellow. Each raised
        // flag with a table adds one draw; 0x20 has no table, and cleared or unchanged flags raise
        // nothing.
        QTest::newRow("green") << qint64(0) << qint64(0x4) << QList{CrewMessageTable::FlagGreen};
        QTest::newRow("caution under green") << qint64(0x4) << qint64(0xC) << QList{CrewMessageTable::FlagYellow};
        QTest::newRow("white and yellow") << qint64(0) << qint64(0xA) << QList{CrewMessageTable::FlagWhite, CrewMessageTable::FlagYellow};
        QTest::newRow("all seven") << qint64(0) << qint64(0x11001F)
            << QList{CrewMessageTable::FlagCheckered, CrewMessageTable::FlagWhite, CrewMessageTable::FlagGreen,
                     CrewMessageTable::FlagYellow, CrewMessageTable::FlagRed, CrewMessageTable::FlagBlack,
                     CrewMessageTable::FlagRepair};
        QTest::newRow("blue only") << qint64(0) << qint64(0x20) << QList<CrewMessageTable>{};
        QTest::newRow("flag cleared") << qint64(0xC) << qint64(0x4) << QList<CrewMessageTable>{};
        QTest::newRow("unchanged") << qint64(0x1) << qint64(0x1) << QList<CrewMessageTable>{};
    }
    void flags()
    {
        QFETCH(qint64, previous);
        QFETCH(qint64, current);
        QFETCH(QList<CrewMessageTable>, drawn);
        auto selector = makeSelector();
        CrewRaceState state;
        state.sessionFlags = previous;
        // Every drawn table takes its first line; the last draw picks the last drawn line.
        m_random->queued = QList<int>(drawn.size(), 0) << static_cast<int>(drawn.size()) - 1;
        const QString text = selector.flagsMessage(state, current);
        if (drawn.isEmpty()) {
            QVERIFY(text.isEmpty());
            // With nothing raised, the selector does not draw at all.
            QVERIFY(m_random->bounds.isEmpty());
            return;
        }
        // The final draw's bound equals the number of drawn tables, so the spoken line is chosen
        // among one candidate per raised table.
        QCOMPARE(tableOf(text), std::optional(drawn.last()));
        QCOMPARE(m_random->bounds.size(), drawn.size() + 1);
        QCOMPARE(m_random->bounds.last(), static_cast<int>(drawn.size()));
    }

    void location_data()
    {
        QTest::addColumn<bool>("garage");
        QTest::addColumn<bool>("pitRoad");
        QTest::addColumn<bool>("track");
        QTest::addColumn<std::optional<CrewMessageTable>>("table");
        // Garage outranks pit road, which outranks track; with none set there is no call.
        QTest::newRow("garage wins") << true << true << true << std::optional(CrewMessageTable::LocationGarage);
        QTest::newRow("pit road") << false << true << true << std::optional(CrewMessageTable::LocationPitRoad);
        QTest::newRow("track") << false << false << true << std::optional(CrewMessageTable::LocationTrack);
        QTest::newRow("nowhere") << false << false << false << std::optional<CrewMessageTable>();
    }
    void location()
    {
        QFETCH(bool, garage);
        QFETCH(bool, pitRoad);
        QFETCH(bool, track);
        QFETCH(std::optional<CrewMessageTable>, table);
        auto selector = makeSelector();
        CrewRaceState state;
        state.isInGarage = garage;
        state.onPitRoad = pitRoad;
        state.isOnTrack = track;
        const QString text = selector.locationMessage(state, QStringLiteral("Sam"));
        QCOMPARE(text.isEmpty(), !table.has_value());
        if (table)
            QCOMPARE(tableOf(text, {{}, QStringLiteral("Sam"), {}, {}}), table);
    }

    void pitstopOnlyWhileActive()
    {
        auto selector = makeSelector();
        CrewRaceState state;
        // A fresh state has pitstopActive false, so there is no call until it is set.
        QVERIFY(selector.pitstopMessage(state).isEmpty());
        state.pitstopActive = true;
        QCOMPARE(tableOf(selector.pitstopMessage(state)), std::optional(CrewMessageTable::Pitstop));
    }

    void position_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<std::optional<CrewMessageTable>>("table");
        // P1, P2 and P3 have tables of their own, and every higher position shares PositionOther.
        // Positions 0 and -1 give no call, and an unchanged position gives none whatever its
        // value.
        QTest::newRow("P1") << 1 << true << std::optional(CrewMessageTable::Position1);
        QTest::newRow("P2") << 2 << true << std::optional(CrewMessageTable::Position2);
        QTest::newRow("P3") << 3 << true << std::optional(CrewMessageTable::Position3);
        QTest::newRow("P4") << 4 << true << std::optional(CrewMessageTable::PositionOther);
        QTest::newRow("P12") << 12 << true << std::optional(CrewMessageTable::PositionOther);
        QTest::newRow("P0") << 0 << true << std::optional<CrewMessageTable>();
        QTest::newRow("unknown") << -1 << true << std::optional<CrewMessageTable>();
        QTest::newRow("unchanged") << 1 << false << std::optional<CrewMessageTable>();
    }
    void position()
    {
        QFETCH(int, position);
        QFETCH(bool, changed);
        QFETCH(std::optional<CrewMessageTable>, table);
        auto selector = makeSelector();
        CrewRaceState state;
        state.position = position;
        const QString text = selector.positionMessage(state, QStringLiteral("Sam"), changed);
        QCOMPARE(text.isEmpty(), !table.has_value());
        if (table)
            QCOMPARE(tableOf(text, {{}, QStringLiteral("Sam"), {}, QString::number(position)}), table);
    }

    void positionLineCarriesThePosition()
    {
        auto selector = makeSelector();
        CrewRaceState state;
        state.position = 12;
        // The first PositionOther line, with {P} filled as the plain number 12.
        QCOMPARE(selector.positionMessage(state, QStringLiteral("Sam"), true),
                 QStringLiteral("You're in P12 — stay sharp and make the next one yours."));
    }

    void pacing_data()
    {
        QTest::addColumn<int>("paceMode");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<std::optional<CrewMessageTable>>("table");
        // Pace modes 0 to 4 map to the pace tables in the order of crewPaceModeName. Mode 5 has no
        // table, and an unchanged mode gives no call.
        QTest::newRow("single file start") << 0 << true << std::optional(CrewMessageTable::PaceSingleFileStart);
        QTest::newRow("double file restart") << 3 << true << std::optional(CrewMessageTable::PaceDoubleFileRestart);
        QTest::newRow("not pacing") << 4 << true << std::optional(CrewMessageTable::PaceNotPacing);
        QTest::newRow("outside the range") << 5 << true << std::optional<CrewMessageTable>();
        QTest::newRow("unchanged") << 0 << false << std::optional<CrewMessageTable>();
    }
    void pacing()
    {
        QFETCH(int, paceMode);
        QFETCH(bool, changed);
        QFETCH(std::optional<CrewMessageTable>, table);
        auto selector = makeSelector();
        const QString text = selector.pacingMessage(paceMode, changed);
        QCOMPARE(text.isEmpty(), !table.has_value());
        if (table)
            QCOMPARE(tableOf(text), table);
    }

    void incident_data()
    {
        QTest::addColumn<qint64>("previous");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<bool>("called");
        // Only a rise in the count is called; a drop, as at the start of a new session, is silent.
        QTest::newRow("new incidents") << qint64(2) << qint64(4) << true;
        QTest::newRow("unchanged") << qint64(4) << qint64(4) << false;
        QTest::newRow("count drops (new session)") << qint64(6) << qint64(1) << false;
    }
    void incident()
    {
        QFETCH(qint64, previous);
        QFETCH(qint64, current);
        QFETCH(bool, called);
        auto selector = makeSelector();
        CrewRaceState state;
        state.incidentCount = previous;
        const QString text = selector.incidentMessage(state, QStringLiteral("Sam"), current);
        QCOMPARE(!text.isEmpty(), called);
        if (called)
            QCOMPARE(text, QStringLiteral("⚠️ 4 incidents?! You tryna set a world record for screw-ups? Chill."));
    }

    // ---- generateRaceUpdate ----

    // One datagram against a memory: whether it passes the gate, which call wins (from which
    // table), and the memory afterwards.
    void raceUpdate_data()
    {
        // `memory` is the CrewRaceState expected after the call; it is compared field by field
        // because generateRaceUpdate updates `state` in place.
        QTest::addColumn<CrewRaceState>("state");
        QTest::addColumn<RaceUpdateInput>("input");
        QTest::addColumn<bool>("passedGate");
        QTest::addColumn<QString>("label");  // empty: no call
        QTest::addColumn<std::optional<CrewMessageTable>>("table");
        QTest::addColumn<CrewRaceState>("memory");

        {
            CrewRaceState s; // fresh memory: lastPaceMode -1, lastLocation "unknown"
            s.isOnTrack = true;
            RaceUpdateInput in = onTrackInput();
            in.paceMode = 0;
            CrewRaceState after = s;
            after.lastLocation = QStringLiteral("track");
            after.lastPaceMode = 0;
            // Past the gate, lastLapTime takes the input's lap time even when no lap is called;
            // the input's unset value is -1.
            after.lastLapTime = -1.0;
            // Pace 0 differs from the fresh memory's -1 and the car is on track, so the pacing
            // call is made and the mode is stored.
            QTest::newRow("first update on track calls the pace")
                << s << in << true << "Pacing" << std::optional(CrewMessageTable::PaceSingleFileStart) << after;
        }
        {
            CrewRaceState s = onTrackState();
            s.lapHistory = {90.0, 91.0};
            s.lastLapTime = 91.0;
            RaceUpdateInput in = onTrackInput();
            // 89 is below every lap in the history, so it would be a best lap. The flag still
            // wins, yet the history, the last lap and the best lap are all updated.
            in.lapLastLapTime = 89.0;
            in.sessionFlags = 0x8;
            CrewRaceState after = s;
            // The stored flags change here because the flag call won; in the rows where another
            // call wins, the old flags are kept.
            after.sessionFlags = 0x8;
            after.lapHistory = {90.0, 91.0, 89.0};
            after.lastLapTime = 89.0;
            after.bestLapTime = 89.0;
            QTest::newRow("flag beats the lap, the lap is still recorded")
                << s << in << true << "Flag" << std::optional(CrewMessageTable::FlagYellow) << after;
        }
        {
            CrewRaceState s = onTrackState();
            s.lastLapTime = 91.0;
            RaceUpdateInput in = onTrackInput();
            in.lapLastLapTime = 92.0;
            in.sessionFlags = 0x20; // blue: no table
            CrewRaceState after = s;
            // With no earlier laps the history starts at 92, which is also the best lap, and the
            // call comes from the baseline table.
            after.lapHistory = {92.0};
            after.lastLapTime = 92.0;
            after.bestLapTime = 92.0;
            // A flag change that did not win is left to the caller.
            QTest::newRow("unknown flag bit falls through to the lap")
                << s << in << true << "Lap" << std::optional(CrewMessageTable::LapBaseline) << after;
        }
        {
            CrewRaceState s = onTrackState();
            s.sessionFlags = 0x4;
            RaceUpdateInput in = onTrackInput();
            in.sessionFlags = 0xC;
            CrewRaceState after = s;
            after.sessionFlags = 0xC;
            after.lastLapTime = -1.0;
            QTest::newRow("yellow under green is the caution")
                << s << in << true << "Flag" << std::optional(CrewMessageTable::FlagYellow) << after;
        }
        {
            CrewRaceState s = onTrackState();
            s.sessionFlags = 0xC;
            s.incidentCount = 1;
            RaceUpdateInput in = onTrackInput();
            in.sessionFlags = 0x4; // yellow withdrawn
            in.incidentCount = 2;
            CrewRaceState after = s;
            after.incidentCount = 2;
            after.lastLapTime = -1.0;
            QTest::newRow("flag cleared falls through")
                << s << in << true << "Incident" << std::optional(CrewMessageTable::Incident) << after;
        }
        {
            CrewRaceState s = onTrackState();
            // Position 0 differs from the reported 5, so lastUpdatePosition records it, but 0 has
            // no position line and the incident call wins.
            s.position = 0;
            RaceUpdateInput in = onTrackInput();
            in.incidentCount = 3;
            CrewRaceState after = s;
            after.lastUpdatePosition = 0;
            after.incidentCount = 3;
            after.lastLapTime = -1.0;
            QTest::newRow("position to zero lets a lower call win")
                << s << in << true << "Incident" << std::optional(CrewMessageTable::Incident) << after;
        }
        {
            CrewRaceState s = onTrackState();
            s.carLeftRight = 2;
            RaceUpdateInput in = onTrackInput();
            in.carLeftRight = 1; // "clear" alone is no event
            // The expected memory is the input state itself, carLeftRight included, since nothing
            // is written when the gate stays closed.
            QTest::newRow("clear spotter value alone keeps the gate closed")
                << s << in << false << QString() << std::optional<CrewMessageTable>() << s;
        }
        {
            CrewRaceState s = onTrackState();
            s.isInGarage = true;
            s.lastLocation = QStringLiteral("garage");
            RaceUpdateInput in = onTrackInput();
            in.isInGarage = true;
            in.paceMode = 0; // pacing, but in the garage
            QTest::newRow("pacing in the garage keeps the gate closed")
                << s << in << false << QString() << std::optional<CrewMessageTable>() << s;
        }
        {
            CrewRaceState s = onTrackState();
            s.isInGarage = true;
            s.lastLocation = QStringLiteral("garage");
            RaceUpdateInput in = onTrackInput();
            in.isInGarage = true;
            in.paceMode = 0;
            in.incidentCount = 1; // opens the gate
            CrewRaceState after = s;
            // The new pace mode is stored even though no pacing call is made in the garage.
            after.lastPaceMode = 0;
            after.incidentCount = 1;
            after.lastLapTime = -1.0;
            QTest::newRow("pace change in the garage is not called")
                << s << in << true << "Incident" << std::optional(CrewMessageTable::Incident) << after;
        }
        {
            CrewRaceState s = onTrackState();
            s.lastPaceMode = 0;
            RaceUpdateInput in = onTrackInput();
            in.paceMode = 0; // still pacing on track: the gate opens, nothing changed
            CrewRaceState after = s;
            after.lastLapTime = -1.0;
            // The gate passes but no call is made, so the label is empty and there is no table.
            QTest::newRow("pacing on track opens the gate")
                << s << in << true << QString() << std::optional<CrewMessageTable>() << after;
        }
        {
            CrewRaceState s = onTrackState();
            s.lastLapTime = 91.0;
            RaceUpdateInput in = onTrackInput();
            in.lapLastLapTime = 0.0; // differs from the last lap, but 0 is no lap
            // 0 differs from the stored 91, yet the gate stays closed and the memory keeps 91.
            QTest::newRow("lap time 0 is no new lap")
                << s << in << false << QString() << std::optional<CrewMessageTable>() << s;
        }
    }
    void raceUpdate()
    {
        QFETCH(CrewRaceState, state);
        QFETCH(RaceUpdateInput, input);
        QFETCH(bool, passedGate);
        QFETCH(QString, label);
        QFETCH(std::optional<CrewMessageTable>, table);
        QFETCH(CrewRaceState, memory);
        auto selector = makeSelector();
        // `state` is passed by reference and changed in place; the checks below compare it with
        // `memory`.
        const RaceUpdateOutcome outcome = selector.generateRaceUpdate(state, QStringLiteral("Sam"), input);
        QCOMPARE(outcome.passedGate, passedGate);
        QCOMPARE(outcome.call.has_value(), !label.isEmpty());
        if (outcome.call) {
            QCOMPARE(raceCallLabel(outcome.call->category), label);
            // The values the selector fills in: the spoken lap time, the driver name, the new
            // incident count and the position from memory.
            const CrewMessageValues values{formatLapTimeForSpeech(input.lapLastLapTime), QStringLiteral("Sam"),
                                           QString::number(input.incidentCount), QString::number(state.position)};
            QCOMPARE(tableOf(outcome.call->text, values), table);
            // The first console line names the call's label and repeats its text.
            QCOMPARE(outcome.consoleLines.first(), QStringLiteral("🎙 ") + label + QStringLiteral(" update: ") + outcome.call->text);
        }
        if (!passedGate)
            QCOMPARE(outcome.consoleLines, QStringList{QStringLiteral("⏳ No new lap or valid telemetry event — skipping update.")});
        QCOMPARE(state.sessionFlags, memory.sessionFlags);
        QCOMPARE(state.lapHistory, memory.lapHistory);
        QCOMPARE(state.lastLapTime, memory.lastLapTime);
        QCOMPARE(state.bestLapTime, memory.bestLapTime);
        QCOMPARE(state.lastUpdatePosition, memory.lastUpdatePosition);
        QCOMPARE(state.incidentCount, memory.incidentCount);
        QCOMPARE(state.carLeftRight, memory.carLeftRight);
        QCOMPARE(state.lastLocation, memory.lastLocation);
        QCOMPARE(state.lastPaceMode, memory.lastPaceMode);
        QCOMPARE(state.lastPitstopActive, memory.lastPitstopActive);
    }

    void priorityWalk()
    {
        // Everything changes at once: each step removes the winner's trigger and checks the next.
        const QList<RaceCallCategory> expected = {RaceCallCategory::Flags, RaceCallCategory::Pacing,
                                                  RaceCallCategory::Pitstop, RaceCallCategory::TrackState,
                                                  RaceCallCategory::Spotter, RaceCallCategory::LapDelta,
                                                  RaceCallCategory::Position, RaceCallCategory::Incident};
        // Each step makes memory agree with the input for the previous winner. At skip 0 green is
        // raised. From 1 the flags are stored, so pace 4 → 0 wins. From 2 pace 0 is stored and the
        // active pitstop wins. From 3 the pitstop ends and garage → pit road wins. From 4 the car
        // is nowhere while memory says track, so spotter 0 → 2 wins. From 5 the spotter is stored
        // and lap 80 → 90 wins. From 6 the lap is stored and position 4 → 3 wins. At 7 only
        // incidents 0 → 1 remain.
        for (int skip = 0; skip < expected.size(); ++skip) {
            auto selector = makeSelector();
            CrewRaceState state;
            state.isOnTrack = !(skip > 3);
            state.onPitRoad = skip <= 3;
            state.pitstopActive = skip <= 2;
            state.position = 3;
            state.lastUpdatePosition = skip > 6 ? 3 : 4;
            state.lastLocation = skip > 3 ? QStringLiteral("track") : QStringLiteral("garage");
            state.lastPaceMode = skip > 1 ? 0 : 4;
            state.sessionFlags = skip > 0 ? 0x4 : 0;
            state.carLeftRight = skip > 4 ? 2 : 0;
            state.lastLapTime = skip > 5 ? 90.0 : 80.0;
            RaceUpdateInput in;
            in.isOnTrack = state.isOnTrack;
            in.onPitRoad = state.onPitRoad;
            in.pitstopActive = state.pitstopActive;
            in.paceMode = 0;
            in.sessionFlags = 0x4;
            in.carLeftRight = 2;
            in.lapLastLapTime = 90.0;
            in.incidentCount = 1;
            const RaceUpdateOutcome outcome = selector.generateRaceUpdate(state, QStringLiteral("Sam"), in);
            QVERIFY2(outcome.call, qPrintable(QString::number(skip)));
            QCOMPARE(outcome.call->category, expected.at(skip));
        }
    }

    void historyKeepsAHundred()
    {
        auto selector = makeSelector();
        CrewRaceState state = onTrackState();
        // The loop runs 101 laps of 81 to 181 s, each a new time, so every update passes the gate.
        for (int lap = 1; lap <= 101; ++lap) {
            RaceUpdateInput in = onTrackInput();
            in.lapLastLapTime = 80.0 + lap;
            selector.generateRaceUpdate(state, QStringLiteral("Sam"), in);
        }
        // The history keeps only the latest 100 laps, so the first lap, 81, is dropped and 82
        // becomes the oldest.
        QCOMPARE(state.lapHistory.size(), 100);
        QCOMPARE(state.lapHistory.first(), 82.0);
        QCOMPARE(state.lapHistory.last(), 181.0);
        QCOMPARE(state.bestLapTime, 81.0); // the best lap outlives the capped history
    }

    void repeatedLapCountsOnce()
    {
        auto selector = makeSelector();
        CrewRaceState state = onTrackState();
        RaceUpdateInput in = onTrackInput();
        in.lapLastLapTime = 91.0;
        in.incidentCount = 1; // keeps the gate open for the repeat
        selector.generateRaceUpdate(state, QStringLiteral("Sam"), in);
        const RaceUpdateOutcome repeat = selector.generateRaceUpdate(state, QStringLiteral("Sam"), in);
        // The repeat matches the stored last lap of 91, so it is not appended a second time.
        QCOMPARE(state.lapHistory, QList<double>{91.0});
        QVERIFY(!repeat.call); // nothing changed: no trigger holds
    }

    void negativeLapResetsTheLastLap()
    {
        auto selector = makeSelector();
        CrewRaceState state = onTrackState();
        state.lapHistory = {91.0};
        state.lastLapTime = 91.0;
        RaceUpdateInput in = onTrackInput();
        in.lapLastLapTime = -1.0;
        in.incidentCount = 1;
        selector.generateRaceUpdate(state, QStringLiteral("Sam"), in);
        // A negative lap time resets the stored last lap without touching the history.
        QCOMPARE(state.lastLapTime, -1.0);
        QCOMPARE(state.lapHistory, QList<double>{91.0});
        in.lapLastLapTime = 91.0;
        selector.generateRaceUpdate(state, QStringLiteral("Sam"), in);
        // After the reset, 91 differs from the stored -1, so the same time counts as a new lap.
        QCOMPARE(state.lapHistory, (QList<double>{91.0, 91.0}));
    }

    void gateStopsQuietUpdates()
    {
        auto selector = makeSelector();
        CrewRaceState state = onTrackState();
        RaceUpdateInput in = onTrackInput(); // pace 4, nothing new
        in.isOnTrack = false;                // off track: pacing would not count either
        state.position = 6;
        state.lastUpdatePosition = 6;
        // Leaving the track is not itself a gate event: pace 4 is unchanged, position 6 was
        // already reported, and no lap, flag or incident is new.
        const RaceUpdateOutcome outcome = selector.generateRaceUpdate(state, QStringLiteral("Sam"), in);
        QVERIFY(!outcome.passedGate);
        QVERIFY(!outcome.call);
        QCOMPARE(outcome.consoleLines, QStringList{QStringLiteral("⏳ No new lap or valid telemetry event — skipping update.")});
        QCOMPARE(state.lastLocation, QStringLiteral("track")); // untouched past the gate
    }

    void updateBlockHasEightLines()
    {
        auto selector = makeSelector();
        CrewRaceState state = onTrackState();
        state.position = 7;
        RaceUpdateInput in = onTrackInput();
        in.lapLastLapTime = 83.456;
        in.carLeftRight = 3;
        in.incidentCount = 2;
        in.sessionFlags = 0x10004;
        in.pitstopActive = true;
        const RaceUpdateOutcome outcome = selector.generateRaceUpdate(state, QStringLiteral("Sam"), in);
        // mid skips the call line when there is one, leaving the eight-line block.
        const QStringList block = outcome.consoleLines.mid(outcome.call ? 1 : 0);  // one item per line
        // The lap uses formatLapTime, spotter value 3 reads as "Car Right", and the flags are "0x"
        // plus formatSessionFlags, here five digits.
        QCOMPARE(block, QStringList({
            QStringLiteral("📊 Crew Chief Telemetry Update:"),
            QStringLiteral("🏁 Last Lap     → 1:23.456"),
            QStringLiteral("📍 Location     → track"),
            QStringLiteral("🔧 Pitstop      → Active"),
            QStringLiteral("🚦 Spotter      → Car Right"),
            QStringLiteral("⚠️ Incidents    → 2"),
            QStringLiteral("🏳️🌈 Flags        → 0x10004"),
            QStringLiteral("📈 Position     → P7"),
        }));
    }

    void getSpotterMessagesHasEveryKey()
    {
        auto selector = makeSelector();
        CrewRaceState state = onTrackState();
        RaceUpdateInput in = onTrackInput();
        in.sessionFlags = 0x4;
        const auto messages = selector.getSpotterMessages(state, QStringLiteral("Sam"), in, false, false);
        // There is one entry per category, empty when that category has no call, and the keys come
        // back in sorted order.
        QCOMPARE(messages.keys(), QStringList({"flags", "incident", "lapDelta", "pacing", "pitstop", "position",
                                               "spotter", "trackState"}));
        // Flags 0 → 0x4 give a line, and trackState has one although memory already says track;
        // the unchanged pace 4 and incident count give none.
        QVERIFY(!messages.value("flags").isEmpty());
        QVERIFY(!messages.value("trackState").isEmpty());
        QVERIFY(messages.value("pacing").isEmpty());
        QVERIFY(messages.value("incident").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRaceCallSelector)
#include "tst_race_call_selector.moc"
