// Tables of the driver, visor and trophy overlay rules: mood and bar cut-offs, focus colours and
// words, lap and G texts, the leader line, the mascot rules in order, the visor table, the trophy
// curves and the confetti burst.

#include "app/overlays/card_overlay_rules.h"
#include "app/overlays/confetti.h"
#include "app/overlays/driver_overlay_rules.h"
#include "tests/support/screen_checks.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Registers Standings with the meta-type system so it can be a QTest data column in leader_data().
Q_DECLARE_METATYPE(gridhawk::Standings)

using namespace gridhawk;
using namespace gridhawk::driver;

namespace {

// Builds a field of count drivers named "Driver 1" onward, with positions as the strings "1"
// onward and every other field left at its default; a count of 0 gives an empty list.
Standings field(int count)
{
    Standings s;
    for (int i = 1; i <= count; ++i) {
        DriverStanding d;
        d.name = QStringLiteral("Driver %1").arg(i);
        d.position = QString::number(i);
        s << d;
    }
    return s;
}

}  // namespace

class TestDriverOverlayRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void playerLicense()
    {
        Standings s = field(3);
        s[1].licenseClass = QStringLiteral("A 3.50");
        s[1].iRating = QStringLiteral("2450");
        // A second "Driver 2" entry with another iRating is appended, and the lookup still returns
        // the first entry's 2450.
        DriverStanding twin = s[1];
        twin.iRating = QStringLiteral("9999");
        s << twin;
        QCOMPARE(getPlayerLicenseData(s, QStringLiteral("Driver 2")), (PlayerLicense{"A 3.50", "2450"}));
        // An unmatched name and an empty list both give the Unknown / "0" pair.
        QCOMPARE(getPlayerLicenseData(s, QStringLiteral("Nobody")), (PlayerLicense{"Unknown", "0"}));
        QCOMPARE(getPlayerLicenseData({}, QStringLiteral("Driver 2")), (PlayerLicense{"Unknown", "0"}));
    }

    // Only a bare class letter or Pro, after trimming spaces, picks a colour. A class with a
    // number attached, such as "A 3.50", falls to white like Unknown.
    void licenceColours_data()
    {
        QTest::addColumn<QString>("licence");
        QTest::addColumn<QString>("colour");
        QTest::newRow("R") << "R" << colour::kRed;
        QTest::newRow("D") << "D" << colour::kOrange;
        QTest::newRow("C") << "C" << colour::kYellow;
        QTest::newRow("B trimmed") << " B " << colour::kGreen;
        QTest::newRow("A") << "A" << colour::kBlue;
        QTest::newRow("Pro") << "Pro" << colour::kPurple;
        QTest::newRow("class with rating") << "A 3.50" << colour::kWhite;
        QTest::newRow("Unknown") << "Unknown" << colour::kWhite;
    }
    void licenceColours()
    {
        QFETCH(QString, licence);
        QFETCH(QString, colour);
        QCOMPARE(licenceColour(licence), colour);
    }

    // The bar fill is 80 times position over entries, capped at 80: P1 of 20 is 0.05 x 80 = 4, P33
    // of 100 is 26.4, and P3 of 2 would be 120 but stops at 80. The rows put a ratio of 0.10 in
    // Dominating, 0.15 in Happy, 0.33 in Neutral, 0.5 in Struggling, and 0.75 and beyond in
    // Frustrated.
    void moodAndBar_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("mood");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("colour");
        // Without a position (0, or the -1 the feed sends for none) the card waits over an empty grey bar.
        QTest::newRow("P0 of 20 waits, empty bar") << qint64(0) << 20 << "🏁 Waiting..." << 0.0 << colour::kGrey;
        QTest::newRow("no position (-1) waits") << qint64(-1) << 20 << "🏁 Waiting..." << 0.0 << colour::kGrey;
        QTest::newRow("a lower negative waits") << std::numeric_limits<qint64>::min() << 20 << "🏁 Waiting..." << 0.0
                                                << colour::kGrey;
        QTest::newRow("P1 of 20 dominates") << qint64(1) << 20 << "🏆 Dominating" << 4.0 << colour::kBlueAccent;
        QTest::newRow("P2 of 20 (0.10)") << qint64(2) << 20 << "🏆 Dominating" << 8.0 << colour::kBlueAccent;
        QTest::newRow("P3 of 20 (0.15) is happy") << qint64(3) << 20 << "😃 Happy" << 12.0 << colour::kGreenAccent;
        QTest::newRow("P33 of 100 (0.33) neutral") << qint64(33) << 100 << "😐 Neutral" << 26.4 << colour::kYellowAccent;
        QTest::newRow("P10 of 20 (0.5) struggling") << qint64(10) << 20 << "😬 Struggling" << 40.0 << colour::kOrangeAccent;
        QTest::newRow("P15 of 20 (0.75) frustrated") << qint64(15) << 20 << "😡 Frustrated" << 60.0 << colour::kRedAccent;
        // A one-car field is Frustrated by its ratio of 1 yet keeps the grey colour.
        QTest::newRow("P1 of 1 frustrated, grey") << qint64(1) << 1 << "😡 Frustrated" << 80.0 << colour::kGrey;
        QTest::newRow("P3 of 2: a full bar, never past its track") << qint64(3) << 2 << "😡 Frustrated" << 80.0
                                                                 << colour::kRedAccent;
        QTest::newRow("P2 of 2 fills the track") << qint64(2) << 2 << "😡 Frustrated" << 80.0 << colour::kRedAccent;
        // A position past the 32-bit range still caps the fill at 80.
        QTest::newRow("far past the field") << qint64(9000000000) << 20 << "😡 Frustrated" << 80.0 << colour::kRedAccent;
        // Zero entries leave no ratio to take, so the card waits as it does with no position.
        QTest::newRow("no entries: no ratio") << qint64(3) << 0 << "🏁 Waiting..." << 0.0 << colour::kGrey;
    }
    void moodAndBar()
    {
        QFETCH(qint64, position);
        QFETCH(int, entries);
        QFETCH(QString, mood);
        QFETCH(double, fill);
        QFETCH(QString, colour);
        QCOMPARE(moodWord(position, entries), mood);
        QCOMPARE(positionBarFill(position, entries), fill);
        QCOMPARE(positionBarColour(position, entries), colour);
    }

    // Colour and word use separate cut-offs. The colour is green from 85, yellow from 65, orange
    // from 45 and red below that; the word is FOCUSED IN from 75, LOSING FOCUS from 60 and
    // DISTRACTED below. The not-racing speed differs too: the colour shows blue at 4 but races at
    // 4.5, while the word still says NOT RACING at 4.5 and stops at 5.
    void focus_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("word");
        QTest::newRow("85 at speed") << 120.0 << 85.0 << colour::kGreenAccent << "FOCUSED IN";
        QTest::newRow("84.9") << 120.0 << 84.9 << colour::kYellow << "FOCUSED IN";
        QTest::newRow("75") << 120.0 << 75.0 << colour::kYellow << "FOCUSED IN";
        QTest::newRow("74.9") << 120.0 << 74.9 << colour::kYellow << "LOSING FOCUS";
        QTest::newRow("65") << 120.0 << 65.0 << colour::kYellow << "LOSING FOCUS";
        QTest::newRow("64.9") << 120.0 << 64.9 << colour::kOrangeAccent << "LOSING FOCUS";
        QTest::newRow("60") << 120.0 << 60.0 << colour::kOrangeAccent << "LOSING FOCUS";
        QTest::newRow("59.9") << 120.0 << 59.9 << colour::kOrangeAccent << "DISTRACTED";
        QTest::newRow("45") << 120.0 << 45.0 << colour::kOrangeAccent << "DISTRACTED";
        QTest::newRow("44.9") << 120.0 << 44.9 << colour::kRedAccent << "DISTRACTED";
        QTest::newRow("speed 4") << 4.0 << 85.0 << colour::kBlueAccent << "NOT RACING";
        QTest::newRow("speed 4.5: colour races, word does not") << 4.5 << 85.0 << colour::kGreenAccent << "NOT RACING";
        QTest::newRow("speed 5") << 5.0 << 40.0 << colour::kRedAccent << "DISTRACTED";
    }
    void focus()
    {
        QFETCH(double, speed);
        QFETCH(double, score);
        QFETCH(QString, colour);
        QFETCH(QString, word);
        QCOMPARE(focusColour(speed, score), colour);
        QCOMPARE(focusStateWord(speed, score), word);
    }

    void focusDiameter()
    {
        // The rows fit a straight line of 40 plus 0.8 times the score, for example 40 + 0.8 x 80 =
        // 104.
        QCOMPARE(focusInnerDiameter(0), 40.0);
        QCOMPARE(focusInnerDiameter(40), 72.0);
        QCOMPARE(focusInnerDiameter(80), 104.0);
        QCOMPARE(focusInnerDiameter(100), 120.0);
    }

    // Minutes are not wrapped into hours, so 86400 s prints as 1440 minutes. That day is the
    // longest time shown; anything above it, zero, a negative or NaN gives N/A.
    void lapTimes_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("65.123") << 65.123 << "1:05.123";
        QTest::newRow("under a minute") << 5.5 << "0:05.500";
        QTest::newRow("two minutes") << 125.0 << "2:05.000";
        // Rounding to milliseconds happens before the split: 59.9996 rounds to 60.000, which
        // carries into the minute.
        QTest::newRow("rounds up into the next minute") << 59.9996 << "1:00.000";
        QTest::newRow("zero") << 0.0 << "N/A";
        QTest::newRow("negative") << -1.0 << "N/A";
        QTest::newRow("NaN") << std::nan("") << "N/A";
        QTest::newRow("a day, the longest lap") << 86400.0 << "1440:00.000";
        QTest::newRow("just past a day") << 86400.001 << "N/A";
        QTest::newRow("1e20 does not wrap") << 1e20 << "N/A";
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << "N/A";
    }
    void lapTimes()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(lapTimeText(seconds), text);
    }

    // The leader is the entry whose position string is exactly "1"; "01" does not count, which
    // gives Unknown with dashes. Its lastLapTime text is parsed as seconds, so "92.5" prints
    // 1:32.500, while -1, text that does not parse, inf and 1e20 all print N/A.
    void leader_data()
    {
        QTest::addColumn<Standings>("standings");
        QTest::addColumn<QString>("line");
        Standings s = field(3);
        s[0].name = QStringLiteral("Max");
        s[0].licenseClass = QStringLiteral("Pro");
        s[0].iRating = QStringLiteral("7100");
        s[0].lastLapTime = QStringLiteral("92.5");
        QTest::newRow("leader with a lap") << s << "👑 Leader: Max (Pro / 7100 iR) — 🕓 Current: 1:32.500";
        Standings noLap = s;
        noLap[0].lastLapTime = QStringLiteral("-1");
        QTest::newRow("leader without a lap") << noLap << "👑 Leader: Max (Pro / 7100 iR) — 🕓 Current: N/A";
        Standings garbled = s;
        garbled[0].lastLapTime = QStringLiteral("fast");
        QTest::newRow("time that does not parse") << garbled << "👑 Leader: Max (Pro / 7100 iR) — 🕓 Current: N/A";
        Standings infinite = s;
        infinite[0].lastLapTime = QStringLiteral("inf");
        QTest::newRow("infinite time is no lap") << infinite << "👑 Leader: Max (Pro / 7100 iR) — 🕓 Current: N/A";
        Standings noLeader = s;
        noLeader[0].position = QStringLiteral("01");
        Standings huge = s;
        huge[0].lastLapTime = QStringLiteral("1e20");
        QTest::newRow("time of 1e20 s is no lap") << huge << "👑 Leader: Max (Pro / 7100 iR) — 🕓 Current: N/A";
        QTest::newRow("no position exactly 1") << noLeader << "👑 Leader: Unknown (- / - iR) — 🕓 Current: N/A";
    }
    void leader()
    {
        QFETCH(Standings, standings);
        QFETCH(QString, line);
        QCOMPARE(leaderLine(standings), line);
    }

    // The box shows the reading only above speed 10, with its sign and two decimals, and shows
    // "--" beyond 99.99 in either direction. The bar value is the size of the reading capped at
    // 2.5 and ignores speed, so -0.8 while parked gives 0.8.
    void gForces_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("box");
        QTest::addColumn<double>("bar");
        QTest::newRow("speed 10 hides") << 10.0 << 1.234 << "--" << 1.234;
        QTest::newRow("speed 11 shows") << 11.0 << 1.234 << "1.23 G" << 1.234;
        QTest::newRow("sign kept, bar full") << 80.0 << -3.1 << "-3.10 G" << 2.5;
        QTest::newRow("bar clamps at 2.5") << 80.0 << 2.6 << "2.60 G" << 2.5;
        QTest::newRow("parked still shows the bar") << 0.0 << -0.8 << "--" << 0.8;
        QTest::newRow("largest reading") << 80.0 << 99.99 << "99.99 G" << 2.5;
        QTest::newRow("largest reading below zero") << 80.0 << -99.99 << "-99.99 G" << 2.5;
        QTest::newRow("past the largest reading") << 80.0 << 99.991 << "--" << 2.5;
        QTest::newRow("1e300 is no reading") << 80.0 << 1e300 << "--" << 2.5;
        QTest::newRow("-1e300 is no reading") << 80.0 << -1e300 << "--" << 2.5;
    }
    void gForces()
    {
        QFETCH(double, speed);
        QFETCH(double, value);
        QFETCH(QString, box);
        QFETCH(double, bar);
        QCOMPARE(gForceBoxText(speed, value), box);
        QCOMPARE(gForceBarValue(value), bar);
    }

    // Below racing speed the text is NOT RACING whatever the pedal. Otherwise the rows put 0.75 in
    // hard braking, 0.4 to 0.74 in moderate, 0.1 in light and 0.09 in none.
    void braking_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("brake");
        QTest::addColumn<QString>("state");
        QTest::newRow("speed 4, full brake") << 4.0 << 1.0 << "NOT RACING";
        QTest::newRow("0.75") << 50.0 << 0.75 << "💥 HARD BRAKING";
        QTest::newRow("0.74") << 50.0 << 0.74 << "⚡ MODERATE BRAKE";
        QTest::newRow("0.4") << 50.0 << 0.4 << "⚡ MODERATE BRAKE";
        QTest::newRow("0.1") << 50.0 << 0.1 << "👌 LIGHT BRAKE";
        QTest::newRow("0.09") << 50.0 << 0.09 << "🧊 NO BRAKE";
    }
    void braking()
    {
        QFETCH(double, speed);
        QFETCH(double, brake);
        QFETCH(QString, state);
        QCOMPARE(brakingState(speed, brake), state);
    }

    // The rows fix the order in which the rules are tried. More than five incidents beats empty
    // fuel, and fuel under 5 beats being parked. Then speed 0 outside the pits is Bored. Otherwise
    // the delta decides: under -0.5 is Happy, up to 1.5 is Chill, and above that is Worried. In
    // the pits at speed 0 the parked rule is skipped.
    void mascot_data()
    {
        QTest::addColumn<qint64>("incidents");
        QTest::addColumn<double>("fuel");
        QTest::addColumn<double>("speed");
        QTest::addColumn<bool>("inPit");
        QTest::addColumn<double>("delta");
        QTest::addColumn<QString>("mood");
        QTest::addColumn<QString>("status");
        QTest::newRow("6 incidents, no fuel: angry") << qint64(6) << 0.0 << 100.0 << false << -2.0 << "Angry" << "TOO MANY WRECKS!";
        QTest::newRow("5 incidents, fuel 4.9, parked: hungry") << qint64(5) << 4.9 << 0.0 << false << 0.0 << "Hungry" << "NEED FUEL!";
        QTest::newRow("fuel 5 moving, fast") << qint64(0) << 5.0 << 90.0 << false << -0.51 << "Happy" << "YOU'RE FAST!";
        QTest::newRow("delta -0.5 is chill") << qint64(0) << 50.0 << 90.0 << false << -0.5 << "Chill" << "ALL GOOD.";
        QTest::newRow("delta 1.5 is chill") << qint64(0) << 50.0 << 90.0 << false << 1.5 << "Chill" << "ALL GOOD.";
        QTest::newRow("delta 1.51 worried") << qint64(0) << 50.0 << 90.0 << false << 1.51 << "Worried" << "DELTA BAD!";
        QTest::newRow("in the pits, fast") << qint64(0) << 50.0 << 0.0 << true << -1.0 << "Happy" << "YOU'RE FAST!";
        QTest::newRow("parked: bored") << qint64(0) << 50.0 << 0.0 << false << -1.0 << "Bored" << "WAITING...";
    }
    void mascot()
    {
        QFETCH(qint64, incidents);
        QFETCH(double, fuel);
        QFETCH(double, speed);
        QFETCH(bool, inPit);
        QFETCH(double, delta);
        QFETCH(QString, mood);
        QFETCH(QString, status);
        const MascotMood m = mascotMood(incidents, fuel, speed, inPit, delta);
        QCOMPARE(m.name, mood);
        QCOMPARE(m.status, status);
        // Every mood's sprite is its name lowercased, between assets/simagotchi_ and .png.
        QCOMPARE(m.sprite, QStringLiteral("assets/simagotchi_") + mood.toLower() + QStringLiteral(".png"));
    }

    void spriteFrames()
    {
        // The frame name drops the assets/ folder and the .png, then adds _frame_ and the number.
        // An action other than wave, sleep or dance has no sprite.
        QCOMPARE(spriteFrameAsset(QStringLiteral("assets/simagotchi_happy.png"), 3), QStringLiteral("simagotchi_happy_frame_3.png"));
        QCOMPARE(spriteFrameAsset(QStringLiteral("assets/simagotchi_dance.png"), 0), QStringLiteral("simagotchi_dance_frame_0.png"));
        QCOMPARE(mascotActionSprite(QStringLiteral("wave")), QStringLiteral("assets/simagotchi_wave.png"));
        QCOMPARE(mascotActionSprite(QStringLiteral("sleep")), QStringLiteral("assets/simagotchi_sleep.png"));
        QCOMPARE(mascotActionSprite(QStringLiteral("dance")), QStringLiteral("assets/simagotchi_dance.png"));
        QCOMPARE(mascotActionSprite(QStringLiteral("jump")), QString());
    }

    // Every visor button's label stands out from its button as the screen sweep measures text.
    void visorLabelsAreLegible()
    {
        for (const auto& option : cards::visorOptions()) {
            const QColor label(cards::visorLabelColour(option.buttonColour));
            // Each option's label colour is derived from its button colour and must reach at least
            // 4.5:1 against it. The failure message names the option, both colours and the ratio
            // to two decimals.
            const double ratio = testing::contrast(label, QColor(option.buttonColour));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                                  .arg(option.label, label.name(), option.buttonColour).arg(ratio, 0, 'f', 2)));
        }
    }

    void visorTable()
    {
        const auto& options = cards::visorOptions();
        QStringList values;
        for (const auto& o : options)
            values << o.value;
        // The nine values, in the order the buttons are listed.
        QCOMPARE(values, (QStringList{"clear", "tinted", "cracked", "night", "dirty", "glare", "thermal", "polarized", "glitch"}));
        // visorTint gives nothing for clear, for an unknown name and for an empty string; the
        // other options carry a colour, an opacity and a blend mode.
        QVERIFY(!cards::visorTint(QStringLiteral("clear")));
        QVERIFY(!cards::visorTint(QStringLiteral("amber")));
        QVERIFY(!cards::visorTint(QString()));
        const auto glare = cards::visorTint(QStringLiteral("glare"));
        QVERIFY(glare);
        QCOMPARE(glare->colour, QStringLiteral("#FFD740"));
        QCOMPARE(glare->opacity, 0.12);
        QCOMPARE(glare->blendMode, cards::BlendMode::Screen);
        const auto thermal = cards::visorTint(QStringLiteral("thermal"));
        QCOMPARE(thermal->colour, QStringLiteral("#311B92"));
        QCOMPARE(thermal->blendMode, cards::BlendMode::HardLight);
        QCOMPARE(cards::visorTint(QStringLiteral("polarized"))->blendMode, cards::BlendMode::Multiply);
        QCOMPARE(cards::visorTint(QStringLiteral("glitch"))->blendMode, cards::BlendMode::Difference);
        QCOMPARE(cards::visorTint(QStringLiteral("tinted"))->opacity, 0.35);
        QCOMPARE(cards::visorDisplayName(QStringLiteral("clear")), QStringLiteral("Clear"));
        QCOMPARE(cards::visorDisplayName(QStringLiteral("polarized")), QStringLiteral("Polarized"));
    }

    void trophyCurves()
    {
        // Shake starts and ends at rest; grow ends at 1.2 after overshooting.
        QVERIFY(std::abs(cards::trophyShakeOffset(0)) < 0.05);
        // Checked within 1e-9 rather than exactly, so rounding in the curve does not fail the
        // test.
        QVERIFY(std::abs(cards::trophyShakeOffset(1)) < 1e-9);
        QCOMPARE(cards::trophyScale(0), 1.0);
        QCOMPARE(cards::trophyScale(1), 1.2);
        QVERIFY(std::abs(cards::elasticInOut(0.5) - 0.5) < 1e-9);
        // Sampling 101 points from 0 to 1 in steps of 0.01 finds the overshoot peak of the ease
        // and the largest shake.
        double peak = 0;
        double maxShake = 0;
        for (int i = 0; i <= 100; ++i) {
            peak = std::max(peak, cards::easeOutBack(i / 100.0));
            maxShake = std::max(maxShake, std::abs(cards::trophyShakeOffset(i / 100.0)));
        }
        // The ease overshoots 1 by 5 to 15 percent before settling; the shake swings by more than
        // 4 and at most 8.
        QVERIFY2(peak > 1.05 && peak < 1.15, qPrintable(QString::number(peak)));
        QVERIFY(maxShake > 4 && maxShake <= 8);
        // The ease-out-back curve at the middle of its Bezier: x(0.5) = 0.310625 gives y(0.5) = 0.935.
        QVERIFY(std::abs(cards::easeOutBack(0.310625) - 0.935) < 1e-6);
    }

    void confettiBurst()
    {
        ConfettiBurst burst(42);
        QVERIFY(!burst.active());
        burst.play();
        burst.stepFrame();
        // The first frame of a play always emits one full emission.
        QCOMPARE(burst.particles().size(), 30);
        QCOMPARE(burst.emissionCount(), 1);
        const ConfettiSettings& s = burst.settings();
        // Each particle takes one of the settings' colours and a size from 20 to 30 wide, always
        // twice its height.
        for (const ConfettiParticle& p : burst.particles()) {
            QVERIFY(s.colours.contains(p.colour));
            QVERIFY(p.size.width() >= 20 && p.size.width() <= 30);
            QVERIFY(p.size.height() >= 10 && p.size.height() <= 15);
            QCOMPARE(p.size.width(), 2 * p.size.height());
        }
        for (int frame = 0; frame < 61; ++frame)  // the play time: 1 s at 60 frames a second
            burst.stepFrame();
        // Counts the emissions made during the play time, so the fall afterwards can be checked to
        // add none.
        const int emittedInPlay = burst.emissionCount();
        QVERIFY(!burst.emitting());
        // After the play time nothing more is emitted and every particle finishes its fall.
        for (int i = 0; i < 60 * 20 && burst.active(); ++i)
            burst.stepFrame();
        // The fall loop runs at most 1200 frames, 20 s at 60 a second, and stops as soon as the
        // burst is inactive.
        QCOMPARE(burst.emissionCount(), emittedInPlay);
        QVERIFY(!burst.active());
        // A new play emits again.
        burst.play();
        burst.stepFrame();
        // play() starts a new play time, so its first frame emits once more.
        QCOMPARE(burst.emissionCount(), emittedInPlay + 1);
    }
};

QTEST_GUILESS_MAIN(TestDriverOverlayRules)
#include "tst_driver_overlay_rules.moc"
