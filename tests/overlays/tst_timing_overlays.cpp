// The rules of the Standings, TrackProgress, LiveDelta and SectorTracker overlays, and what their
// model makes of a page state.

#include "app/overlays/overlay_layout.h"
#include "app/overlays/overlay_row_model.h"
#include "app/overlays/timing_overlay_model.h"
#include "app/overlays/timing_overlays.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/memory_settings_store.h"

#include <QSignalSpy>
#include <QtTest>

using namespace gridhawk;
using namespace gridhawk::timing;

namespace {

// Builds a standing with fixed values: best lap 92.5 s, no last lap (-1), licence B, not in the
// pit. The car is "Car of " plus the name, so two entries can be told apart by car.
DriverStanding driver(const QString& name, const QString& position, const QString& lapDistPct = QStringLiteral("0.5"))
{
    DriverStanding d;
    d.name = name;
    d.car = QStringLiteral("Car of ") + name;
    d.position = position;
    d.bestLapTime = QStringLiteral("92.5");
    d.licenseClass = QStringLiteral("B");
    d.iRating = QStringLiteral("2100");
    d.lastLapTime = QStringLiteral("-1");
    d.lapDistPct = lapDistPct;
    d.inPit = QStringLiteral("false");
    return d;
}

// Lists the names in order, so sorted output can be compared as plain strings.
QStringList names(const Standings& list)
{
    QStringList out;
    for (const DriverStanding& d : list)
        out << d.name;
    return out;
}

}  // namespace

class TestTimingOverlays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void licenceColour_data()
    {
        QTest::addColumn<QString>("licence");
        QTest::addColumn<QString>("colour");
        QTest::newRow("R") << "R" << colour::kRed;
        QTest::newRow("D") << "D" << colour::kOrange;
        QTest::newRow("C") << "C" << colour::kYellow;
        QTest::newRow("B") << "B" << colour::kGreen;
        // Surrounding spaces are trimmed before matching; only the exact capital letters and "Pro"
        // get a colour.
        QTest::newRow("A, trimmed") << " A " << colour::kBlue;
        QTest::newRow("Pro") << "Pro" << colour::kPurple;
        // Any text after the letter, and any lower-case letter, falls back to white.
        QTest::newRow("with a rating after it") << "A 3.50" << colour::kWhite;
        QTest::newRow("lower case") << "b" << colour::kWhite;
        QTest::newRow("Unknown") << "Unknown" << colour::kWhite;
        QTest::newRow("empty") << "" << colour::kWhite;
    }
    void licenceColour()
    {
        QFETCH(QString, licence);
        QFETCH(QString, colour);
        QCOMPARE(getLicenseColor(licence), colour);
    }

    void standingsSort()
    {
        DriverStanding noPosition = driver(QStringLiteral("none"), QString());
        // The positions "0", "x" and the empty string do not count as places; the input is in no
        // order.
        const Standings field = {driver(QStringLiteral("three"), QStringLiteral("3")),
                                 driver(QStringLiteral("one"), QStringLiteral("1")),
                                 driver(QStringLiteral("zero"), QStringLiteral("0")),
                                 driver(QStringLiteral("x"), QStringLiteral("x")), noPosition};
        // "nobody" matches no driver, so no row is moved to the top.
        const QStringList sorted = names(sortedStandings(field, QStringLiteral("nobody")));
        QCOMPARE(sorted.mid(0, 2), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
        // Entries without a usable position come after the placed ones, in no fixed order, so they
        // are compared as a set.
        QCOMPARE(QSet<QString>(sorted.begin() + 2, sorted.end()),
                 (QSet<QString>{QStringLiteral("zero"), QStringLiteral("x"), QStringLiteral("none")}));
    }

    void playerFirst()
    {
        Standings field;
        // The field is built from P10 down to P1, so the sort cannot pass by keeping the input
        // order.
        for (int p = 10; p >= 1; --p)
            field << driver(QStringLiteral("D%1").arg(p), QString::number(p));
        QCOMPARE(names(sortedStandings(field, QStringLiteral("D5"))),
                 (QStringList{"D5", "D1", "D2", "D3", "D4", "D6", "D7", "D8", "D9", "D10"}));
        // Two entries of the player's name: one row, the one listed last after sorting.
        Standings twice = field;
        // This duplicate sits at position 12, so it sorts after D10 and is the one that survives
        // and goes first; the P5 entry is dropped, which keeps the count at 10.
        DriverStanding again = driver(QStringLiteral("D5"), QStringLiteral("12"));
        again.car = QStringLiteral("second");
        twice << again;
        const Standings sorted = sortedStandings(twice, QStringLiteral("D5"));
        QCOMPARE(sorted.size(), 10);
        QCOMPARE(sorted.first().car, QStringLiteral("second"));
        // When the player's name is not in the field, the order is the plain position order.
        QCOMPARE(names(sortedStandings(field, QStringLiteral("Someone else"))).first(), QStringLiteral("D1"));
    }

    void standingsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("16 characters whole") << "Abcdefghijklmnop" << "Abcdefghijklmnop";
        QTest::newRow("17 characters cut") << "Abcdefghijklmnopq" << "Abcdefghijklmnop...";
        QTest::newRow("short") << "Sam" << "Sam";
        // An emoji is one character and is never cut in half.
        QTest::newRow("emoji counts once") << "🏎️Abcdefghijklmn" << "🏎️Abcdefghijklmn";
        // Fifteen letters plus the two-unit car emoji make 16 characters; "Z" is the 17th and is
        // cut, leaving the emoji whole.
        QTest::newRow("emoji at the cut") << "Abcdefghijklmno🏎Z" << "Abcdefghijklmno🏎...";
    }
    void standingsName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(timing::standingsName(name), shown);
    }

    void lapTimeBox_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("text");
        // 65.123 s is 1 minute and 5.123 s; seconds are zero-padded to two digits.
        QTest::newRow("minutes and seconds") << "65.123" << "1:05.123";
        // The fourth decimal is dropped, not rounded up, so 92.3459 shows .345.
        QTest::newRow("truncated, not rounded") << "92.3459" << "1:32.345";
        QTest::newRow("-1 is none") << "-1" << "⏱ N/A";
        QTest::newRow("-1.000 is none") << "-1.000" << "⏱ N/A";
        QTest::newRow("empty") << "" << "⏱ N/A";
        QTest::newRow("not a number") << "abc" << "⏱ N/A";
        // A standing's lap time that is not finite is no lap time.
        QTest::newRow("infinite") << "inf" << "⏱ N/A";
        QTest::newRow("NaN") << "nan" << "⏱ N/A";
        // 86400 s is exactly 1440 minutes and is still shown; 86400.001 is past the limit and
        // reads N/A.
        QTest::newRow("a day, the longest lap") << "86400" << "1440:00.000";
        QTest::newRow("just past a day") << "86400.001" << "⏱ N/A";
        QTest::newRow("1e20 is no lap") << "1e20" << "⏱ N/A";
        QTest::newRow("a day below zero") << "-86400.001" << "⏱ N/A";
    }
    void lapTimeBox()
    {
        QFETCH(QString, seconds);
        QFETCH(QString, text);
        QCOMPARE(lapTimeBoxText(seconds), text);
    }

    void gapBars_data()
    {
        QTest::addColumn<bool>("ahead");
        QTest::addColumn<double>("player");
        QTest::addColumn<QString>("other");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("pulse");
        QTest::addColumn<QString>("colour");
        // 0.02 − 0.95 wraps past the line to 0.07, i.e. 7%. Across all rows, t fits percent / 10
        // capped at 1.
        QTest::newRow("ahead across the line, 7 %") << true << 0.95 << "0.02" << 7.0 << 0.7 << false << "#C2633E";
        // 1% and the level 0% pulse; 5% and above do not.
        QTest::newRow("ahead close, 1 %, pulses") << true << 0.95 << "0.96" << 1.0 << 0.1 << true << "#5DA44D";
        // The colour blends from #4CAF50 at t = 0 to #F44336 at t = 1. At t = 0.7 the red channel
        // is 76 + 0.7·168 ≈ 194, i.e. C2.
        QTest::newRow("ahead far, red") << true << 0.10 << "0.60" << 50.0 << 1.0 << false << "#F44336";
        QTest::newRow("ahead level") << true << 0.5 << "0.5" << 0.0 << 0.0 << true << "#4CAF50";
        // "?" is read as 0, so 0 − 0.95 wraps to 0.05, i.e. 5%.
        QTest::newRow("ahead unparsable counts as 0") << true << 0.95 << "?" << 5.0 << 0.5 << false << "#A07943";
        // The car behind is measured backwards: a close car is green and pulses, a far one is red.
        QTest::newRow("behind 5 %") << false << 0.95 << "0.90" << 5.0 << 0.5 << false << "#A07943";
        QTest::newRow("behind close, 1 %, pulses") << false << 0.95 << "0.94" << 1.0 << 0.1 << true << "#5DA44D";
        QTest::newRow("behind across the line") << false << 0.02 << "0.97" << 5.0 << 0.5 << false << "#A07943";
        QTest::newRow("behind far") << false << 0.60 << "0.10" << 50.0 << 1.0 << false << "#F44336";
        // 0.95 − 0.96 wraps to 0.99, so a car just ahead on the track counts as almost a lap
        // behind.
        QTest::newRow("behind a whole lap less one %") << false << 0.95 << "0.96" << 99.0 << 1.0 << false << "#F44336";
    }
    void gapBars()
    {
        QFETCH(bool, ahead);
        QFETCH(double, player);
        QFETCH(QString, other);
        QFETCH(double, percent);
        QFETCH(double, t);
        QFETCH(bool, pulse);
        QFETCH(QString, colour);
        DriverStanding car = driver(QStringLiteral("Alpha Bravo"), QStringLiteral("4"), other);
        const GapBar bar = gapBar(ahead ? GapSide::Ahead : GapSide::Behind, player, car);
        QVERIFY(bar.present);
        QVERIFY2(qAbs(bar.percent - percent) < 1e-6, qPrintable(QString::number(bar.percent)));
        QVERIFY2(qAbs(bar.t - t) < 1e-6, qPrintable(QString::number(bar.t)));
        QCOMPARE(bar.pulse, pulse);
        QCOMPARE(bar.colour, colour);
        // The text is "P", the position, a space, and the last word of the name.
        QCOMPARE(bar.text, QStringLiteral("P4 Bravo"));
    }

    void gapBarWithoutCar()
    {
        // No car, or a default standing, gives no bar.
        QVERIFY(!gapBar(GapSide::Ahead, 0.5, std::nullopt).present);
        QVERIFY(!gapBar(GapSide::Behind, 0.5, DriverStanding{}).present);
        DriverStanding nameless = driver(QString(), QStringLiteral("2"));
        // A standing with a position but no name still yields text, with the trailing space kept.
        QCOMPARE(gapBar(GapSide::Ahead, 0.5, nameless).text, QStringLiteral("P2 "));
    }

    void bubbles_data()
    {
        QTest::addColumn<QString>("lapDistPct");
        QTest::addColumn<double>("left");
        // The lap fraction is scaled across 960 px: 0.5 gives 480. The result is clamped to
        // 0..960.
        QTest::newRow("half") << "0.5" << 480.0;
        QTest::newRow("past the end") << "1.4" << 960.0;
        QTest::newRow("below zero") << "-0.2" << 0.0;
        QTest::newRow("unparsable") << "n/a" << 0.0;
        QTest::newRow("missing") << "" << 0.0;
        // Unparsable, empty and non-finite readings all place the bubble at 0.
        QTest::newRow("infinite is no reading") << "inf" << 0.0;
        QTest::newRow("NaN is no reading") << "nan" << 0.0;
    }
    void bubbles()
    {
        QFETCH(QString, lapDistPct);
        QFETCH(double, left);
        QCOMPARE(bubbleLeft(lapDistPct), left);
    }

    void bubbleFill_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("inPit");
        QTest::addColumn<QString>("fill");
        // The pit flag is matched in any case and overrides the position, so even P1 shows the pit
        // colour.
        QTest::newRow("in pit, any case") << "1" << "TRUE" << colour::kPurpleAccent;
        // By position: above 10 is cyan, 6 to 10 is pink, and 5 or below, or no position, is red.
        QTest::newRow("P11 cyan") << "11" << "false" << colour::kCyanAccent100;
        QTest::newRow("P10 pink") << "10" << "false" << colour::kPinkAccent100;
        QTest::newRow("P6 pink") << "6" << "false" << colour::kPinkAccent100;
        QTest::newRow("P5 red") << "5" << "false" << colour::kRedAccent100;
        QTest::newRow("missing red") << "" << "" << colour::kRedAccent100;
    }
    void bubbleFill()
    {
        QFETCH(QString, position);
        QFETCH(QString, inPit);
        QFETCH(QString, fill);
        DriverStanding d = driver(QStringLiteral("a"), position);
        d.inPit = inPit;
        QCOMPARE(timing::bubbleFill(d), fill);
    }

    void bubbleShortName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortName");
        QTest::newRow("two words") << "Alpha Bravo" << "Bravo";
        // The last word of the name is kept, cut to 7 characters.
        QTest::newRow("one long word") << "Quicksilver" << "Quicksi";
        QTest::newRow("long last word") << "Sam Quicksilver" << "Quicksi";
        QTest::newRow("seven letters") << "Charlie" << "Charlie";
        QTest::newRow("empty") << "" << "";
    }
    void bubbleShortName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shortName);
        QCOMPARE(timing::bubbleShortName(name), shortName);
    }

    void liveDelta_data()
    {
        QTest::addColumn<double>("delta");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("text");
        QTest::newRow("level") << 0.0 << colour::kWhite << 0.0 << "+0.000s";
        // Negative zero is treated as level, so it shows "+0.000s" rather than a minus sign.
        QTest::newRow("negative zero") << -0.0 << colour::kWhite << 0.0 << "+0.000s";
        // The fill is |delta| / 1.5 capped at 1: 2 s caps at 1, 0.75 s gives 0.5 and 0.25 s gives
        // 1/6.
        QTest::newRow("two seconds lost fills") << 2.0 << colour::kRed << 1.0 << "+2.000s";
        QTest::newRow("0.75 gained, half") << -0.75 << colour::kGreen << 0.5 << "-0.750s";
        QTest::newRow("quarter gained") << -0.25 << colour::kGreen << 0.25 / 1.5 << "-0.250s";
    }
    void liveDelta()
    {
        QFETCH(double, delta);
        QFETCH(QString, colour);
        QFETCH(double, fill);
        QFETCH(QString, text);
        QCOMPARE(deltaColour(delta), colour);
        QCOMPARE(deltaFill(delta), fill);
        QCOMPARE(deltaText(delta), text);
    }

    void sectorBoxes_data()
    {
        QTest::addColumn<bool>("isBest");
        QTest::addColumn<double>("difference");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("text");
        // A best sector shows the star and the bare difference, with no sign.
        QTest::newRow("best") << true << 0.0 << "★" << colour::kPurpleAccent << "0.000s";
        // Differences up to 0.01 s either way are level and show "±"; 0.011 s is the first that
        // counts as faster or slower.
        QTest::newRow("0.004 slower") << false << 0.004 << "—" << colour::kGrey << "±0.004s";
        QTest::newRow("0.3 faster") << false << -0.3 << "▼" << colour::kGreenAccent << "-0.300s";
        QTest::newRow("0.3 slower") << false << 0.3 << "▲" << colour::kRedAccent << "+0.300s";
        QTest::newRow("0.01 slower is level") << false << 0.01 << "—" << colour::kGrey << "±0.010s";
        QTest::newRow("0.01 faster is level") << false << -0.01 << "—" << colour::kGrey << "±0.010s";
        QTest::newRow("0.011 faster") << false << -0.011 << "▼" << colour::kGreenAccent << "-0.011s";
    }
    void sectorBoxes()
    {
        QFETCH(bool, isBest);
        QFETCH(double, difference);
        QFETCH(QString, icon);
        QFETCH(QString, colour);
        QFETCH(QString, text);
        const SectorBox box = buildSectorBox(isBest, difference);
        QCOMPARE(box.icon, icon);
        QCOMPARE(box.colour, colour);
        QCOMPARE(box.text, text);
    }

    // ---- the model over a page state ----

    void modelStandingsWithPlayer()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.driverName = QStringLiteral("Sam Rivera");
        state.trackName = QStringLiteral("Road Atlanta");
        state.lapsRemaining = QStringLiteral("5/20");
        DriverStanding ahead = driver(QStringLiteral("Alex Moreno"), QStringLiteral("3"), QStringLiteral("0.96"));
        DriverStanding me = driver(QStringLiteral("Sam Rivera"), QStringLiteral("4"), QStringLiteral("0.95"));
        me.car = QString();
        me.licenseClass = QStringLiteral("A");
        DriverStanding behind = driver(QStringLiteral("Kim Lee"), QStringLiteral("5"), QStringLiteral("0.90"));
        // The standings are given out of order, with the player at P4 among them.
        state.standings = {behind, ahead, me, driver(QStringLiteral("Lead Er"), QStringLiteral("1"))};
        TimingOverlayModel model;
        model.setPageState(&state);

        const OverlayRowModel& rows = *model.standingsRows();
        QCOMPARE(rows.count(), 4);
        QCOMPARE(rows.value(0, QStringLiteral("name")).toString(), QStringLiteral("Sam Rivera"));
        QCOMPARE(rows.value(0, QStringLiteral("isPlayer")).toBool(), true);
        // The position text keeps a trailing space after the number.
        QCOMPARE(rows.value(0, QStringLiteral("position")).toString(), QStringLiteral("P4 "));
        // An empty car shows as "Unknown Car" in the row, while carLine below uses the empty
        // value.
        QCOMPARE(rows.value(0, QStringLiteral("car")).toString(), QStringLiteral("Unknown Car"));
        QCOMPARE(rows.value(0, QStringLiteral("licenseColour")).toString(), colour::kBlue);
        // driver()'s 92.5 s best lap shows as 1:32.500.
        QCOMPARE(rows.value(0, QStringLiteral("bestText")).toString(), QStringLiteral("1:32.500"));
        QCOMPARE(rows.value(0, QStringLiteral("lastText")).toString(), QStringLiteral("⏱ N/A"));
        QCOMPARE(rows.value(1, QStringLiteral("name")).toString(), QStringLiteral("Lead Er"));
        QCOMPARE(rows.value(1, QStringLiteral("isPlayer")).toBool(), false);
        QCOMPARE(model.trackLine(), QStringLiteral("🛣️ Road Atlanta"));
        QCOMPARE(model.lapsLine(), QStringLiteral("Laps Remaining: 5/20"));
        // The first row is the player's, whose car is empty here.
        QCOMPARE(model.carLine(), QStringLiteral("🏆 Car: "));
        // Moreno at 0.96 against the player's 0.95 is 1% ahead, which pulses, as in the gapBars
        // rows.
        QCOMPARE(model.gapAhead().value(QStringLiteral("text")).toString(), QStringLiteral("P3 Moreno"));
        QCOMPARE(model.gapAhead().value(QStringLiteral("pulse")).toBool(), true);
        QCOMPARE(model.gapBehind().value(QStringLiteral("text")).toString(), QStringLiteral("P5 Lee"));
        // Lee at 0.90 is 5% behind the player's 0.95, too far to pulse.
        QVERIFY(qAbs(model.gapBehind().value(QStringLiteral("percent")).toDouble() - 5) < 1e-6);
        QCOMPARE(model.gapBehind().value(QStringLiteral("pulse")).toBool(), false);
    }

    void modelStandingsWithoutPlayer()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.driverName = QStringLiteral("Not Racing");
        state.standings = {driver(QStringLiteral("Second"), QStringLiteral("2")),
                           driver(QStringLiteral("First"), QStringLiteral("1"))};
        TimingOverlayModel model;
        model.setPageState(&state);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(model.standingsRows()->value(i, QStringLiteral("isPlayer")).toBool(), false);
        // With no player row, carLine takes the first sorted row, "First".
        QCOMPARE(model.carLine(), QStringLiteral("🏆 Car: Car of First"));
        QCOMPARE(model.gapAhead().value(QStringLiteral("present")).toBool(), false);
        QCOMPARE(model.gapBehind().value(QStringLiteral("present")).toBool(), false);

        // An emptied field after rebuild leaves no rows, the "Unknown" car line and the waiting
        // flag set.
        state.standings.clear();
        state.rebuild();
        QCOMPARE(model.standingsRows()->count(), 0);
        QCOMPARE(model.carLine(), QStringLiteral("🏆 Car: Unknown"));
        QVERIFY(model.waitingForDrivers());
    }

    void modelBubblesPlayerLast()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.driverName = QStringLiteral("Me");
        state.standings = {driver(QStringLiteral("Me"), QStringLiteral("2"), QStringLiteral("0.25")),
                           driver(QStringLiteral("Other Car"), QString(), QStringLiteral("1.4"))};
        TimingOverlayModel model;
        model.setPageState(&state);
        const OverlayRowModel& bubbles = *model.bubbles();
        QCOMPARE(bubbles.count(), 2);
        // The player's bubble is listed last, so the other car comes first; its short name is the
        // last word of "Other Car".
        QCOMPARE(bubbles.value(0, QStringLiteral("shortName")).toString(), QStringLiteral("Car"));
        // The entry carries an empty position: it reads empty, not "?".
        QCOMPARE(bubbles.value(0, QStringLiteral("position")).toString(), QString());
        QCOMPARE(bubbles.value(1, QStringLiteral("position")).toString(), QStringLiteral("2"));
        // The 1.4 lap fraction clamps to the 960 px edge, while the player's 0.25 gives 240.
        QCOMPARE(bubbles.value(0, QStringLiteral("bubbleX")).toDouble(), 960.0);
        QCOMPARE(bubbles.value(1, QStringLiteral("isPlayer")).toBool(), true);
        QCOMPARE(bubbles.value(1, QStringLiteral("bubbleX")).toDouble(), 240.0);
        QVERIFY(!model.waitingForDrivers());
    }

    void modelSectors()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.sector1 = 30.0;
        state.bestSector1 = 30.0;
        state.sector2 = 31.304;
        state.bestSector2 = 31.3;
        state.sector3 = 29.5;
        state.bestSector3 = 29.8;
        TimingOverlayModel model;
        model.setPageState(&state);
        // With the sector times set but no best lap time set, the sectors are not ready and no
        // boxes are built.
        QVERIFY(!model.sectorsReady());
        QCOMPARE(model.sectorBoxes()->count(), 0);
        state.bestLapTime = 91.1;
        state.rebuild();
        QVERIFY(model.sectorsReady());
        const OverlayRowModel& boxes = *model.sectorBoxes();
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(boxes.value(0, QStringLiteral("icon")).toString(), QStringLiteral("★"));
        QCOMPARE(boxes.value(0, QStringLiteral("value")).toString(), QStringLiteral("0.000s"));
        // 31.304 − 31.3 is 0.004 s, inside the level band, so it shows "±0.004s".
        QCOMPARE(boxes.value(1, QStringLiteral("value")).toString(), QStringLiteral("±0.004s"));
        QCOMPARE(boxes.value(2, QStringLiteral("label")).toString(), QStringLiteral("S3"));
        // 29.5 − 29.8 is −0.3 s, a faster sector.
        QCOMPARE(boxes.value(2, QStringLiteral("value")).toString(), QStringLiteral("-0.300s"));
    }

    void modelSkipsHiddenOverlays()
    {
        testing::MemorySettingsStore store;
        // The layout has no parent and keeps its settings in the in-memory store.
        OverlayLayout layout(nullptr, &store);
        layout.setOverlayVisible(QStringLiteral("Standings"), false);
        layout.setOverlayVisible(QStringLiteral("LiveDelta"), true);
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        TimingOverlayModel model;
        model.setLayout(&layout);
        model.setPageState(&state);
        state.standings = {driver(QStringLiteral("A"), QStringLiteral("1"))};
        state.liveDelta = 0.5;
        state.rebuild();
        // Standings is hidden, so rebuild leaves its rows empty, while the shown LiveDelta still
        // updates.
        QCOMPARE(model.standingsRows()->count(), 0);
        QCOMPARE(model.deltaText(), QStringLiteral("+0.500s"));
        // Shown again, it catches up at once.
        layout.setOverlayVisible(QStringLiteral("Standings"), true);
        // Showing the overlay again refills the rows without another rebuild.
        QCOMPARE(model.standingsRows()->count(), 1);
    }

    // The rows of a list change one by one: unchanged rows send nothing, so their delegates stay.
    void rowModelChangesOnlyWhatDiffers()
    {
        // Roles are numbered from Qt::UserRole in the order of these names; the checks below show
        // "b" as Qt::UserRole + 1.
        OverlayRowModel rows({QStringLiteral("a"), QStringLiteral("b")});
        QSignalSpy changed(&rows, &OverlayRowModel::dataChanged);
        QSignalSpy inserted(&rows, &OverlayRowModel::rowsInserted);
        QSignalSpy removed(&rows, &OverlayRowModel::rowsRemoved);
        rows.setRows({{1, QStringLiteral("x")}, {2, QStringLiteral("y")}});
        // Filling an empty model sends one insertion for both rows and no change signals.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 0);
        rows.setRows({{1, QStringLiteral("x")}, {2, QStringLiteral("z")}});
        QCOMPARE(changed.count(), 1);
        // Only row 1's "b" value differed, so one dataChanged names just that row and just that
        // role.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{Qt::UserRole + 1});
        rows.setRows({{1, QStringLiteral("x")}});
        // A shorter list removes the trailing row, and the unchanged first row sends no change
        // signal.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.data(rows.index(0), Qt::UserRole + 1).toString(), QStringLiteral("x"));
    }
};

QTEST_MAIN(TestTimingOverlays)
#include "tst_timing_overlays.moc"
