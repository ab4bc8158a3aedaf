/*
 * Checks the gauge rules through data-driven rows: rev lights, the RPM box colour, the fuel bar
 * and status line, pedal smoothing and pedal texts. It then drives DrivingOverlayModel to check
 * that the model applies the same rules and emits pedalsChanged only when a smoothed bar moves.
 * Each _data slot fills a table, and the matching slot fetches and compares its rows one at a
 * time. The smoothing rows and the model tests count time in kPedalStepMs, one record at 60 Hz, so
 * a steps column multiplies into milliseconds.
 */
#include "app/overlays/driving_gauges.h"
#include "app/overlays/driving_overlay_model.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace gridhawk;
using namespace gridhawk::gauges;

// Lets std::optional<double> be a QTest data column for the fuel estimate.
Q_DECLARE_METATYPE(std::optional<double>)

class TestDrivingGauges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Twelve lights over the redline give one light per 750 rpm at 9000. The count is rounded
    // down, so 749 lights none and 8999 lights 11, and it is then held between 0 and 12. A redline
    // of 0 lights nothing.
    void revLightsLit_data()
    {
        QTest::addColumn<double>("rpm");
        QTest::addColumn<double>("redline");
        QTest::addColumn<int>("lit");
        QTest::newRow("0 rpm") << 0.0 << 9000.0 << 0;
        QTest::newRow("just under one light") << 749.0 << 9000.0 << 0;
        QTest::newRow("one light") << 750.0 << 9000.0 << 1;
        QTest::newRow("half") << 4500.0 << 9000.0 << 6;
        QTest::newRow("one below redline") << 8999.0 << 9000.0 << 11;
        QTest::newRow("at redline") << 9000.0 << 9000.0 << 12;
        QTest::newRow("over redline clamps") << 12000.0 << 9000.0 << 12;
        QTest::newRow("negative clamps") << -100.0 << 9000.0 << 0;
        QTest::newRow("no redline yet") << 5000.0 << 0.0 << 0;
    }
    void revLightsLit()
    {
        QFETCH(double, rpm);
        QFETCH(double, redline);
        QFETCH(int, lit);
        QCOMPARE(gauges::revLightsLit(rpm, redline), lit);
    }

    // Lights 0 to 3 are green, 4 to 6 yellow, 7 to 9 orange, and 10 and 11 red; unlit lights are
    // grey 800.
    void revLightColours_data()
    {
        QTest::addColumn<int>("lit");
        QTest::addColumn<bool>("flash");
        QTest::addColumn<QStringList>("colours");
        const QString g = colour::kGreenAccent, y = colour::kYellowAccent, o = colour::kOrangeAccent,
                      r = colour::kRedAccent, u = colour::kGrey800, b = colour::kBlack;
        QTest::newRow("none lit") << 0 << false << QStringList{u, u, u, u, u, u, u, u, u, u, u, u};
        QTest::newRow("all lit") << 12 << false << QStringList{g, g, g, g, y, y, y, o, o, o, r, r};
        QTest::newRow("five lit") << 5 << false << QStringList{g, g, g, g, y, u, u, u, u, u, u, u};
        QTest::newRow("all lit, flash on") << 12 << true << QStringList{g, g, g, g, y, y, y, o, o, o, b, b};
        // The flash blacks the last two even when they are not lit (grey 800 alternates with black).
        QTest::newRow("eleven lit, flash on") << 11 << true << QStringList{g, g, g, g, y, y, y, o, o, o, b, b};
        QTest::newRow("eight lit, flash on") << 8 << true << QStringList{g, g, g, g, y, y, y, o, u, u, b, b};
        QTest::newRow("eleven lit, flash off") << 11 << false << QStringList{g, g, g, g, y, y, y, o, o, o, r, u};
    }
    void revLightColours()
    {
        QFETCH(int, lit);
        QFETCH(bool, flash);
        QFETCH(QStringList, colours);
        QStringList actual;
        for (int i = 0; i < kRevLightCount; ++i)
            actual << revLightColour(i, lit, flash);
        QCOMPARE(actual, colours);
    }

    // Against a 9000 redline, 8100 (0.9) is red accent and 8099 is orange, 4500 (0.5) is yellow
    // and 4499 is green accent. The orange cut-off lies between 0.5 and 0.75.
    void rpmBoxColour_data()
    {
        QTest::addColumn<double>("rpm");
        QTest::addColumn<QString>("colour");
        QTest::newRow("0.9 red accent") << 8100.0 << colour::kRedAccent;
        QTest::newRow("just under 0.9 orange") << 8099.0 << colour::kOrange;
        QTest::newRow("0.75 orange") << 6750.0 << colour::kOrange;
        QTest::newRow("0.5 yellow") << 4500.0 << colour::kYellow;
        QTest::newRow("below half green accent") << 4499.0 << colour::kGreenAccent;
    }
    void rpmBoxColour()
    {
        QFETCH(double, rpm);
        QFETCH(QString, colour);
        QCOMPARE(gauges::rpmBoxColour(rpm, 9000), colour);
    }

    // Segments are the percent divided by 10, rounded down and held between 0 and 10, so 60.1
    // lights 6 and 5 lights none. The colour is green accent 400 above 60, orange accent above 30
    // and red accent at 30 or below. The text keeps one decimal and is not clamped, so 130 and -2
    // print as given.
    void fuelBar_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("segments");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("text");
        QTest::newRow("100") << 100.0 << 10 << colour::kGreenAccent400 << "100.0%";
        QTest::newRow("60.1 green accent 400") << 60.1 << 6 << colour::kGreenAccent400 << "60.1%";
        QTest::newRow("60 orange accent") << 60.0 << 6 << colour::kOrangeAccent << "60.0%";
        QTest::newRow("70 lights seven") << 70.0 << 7 << colour::kGreenAccent400 << "70.0%";
        QTest::newRow("30.5 orange accent") << 30.5 << 3 << colour::kOrangeAccent << "30.5%";
        QTest::newRow("30 red accent") << 30.0 << 3 << colour::kRedAccent << "30.0%";
        QTest::newRow("5 lights none") << 5.0 << 0 << colour::kRedAccent << "5.0%";
        QTest::newRow("over 100 clamps") << 130.0 << 10 << colour::kGreenAccent400 << "130.0%";
        QTest::newRow("below 0 clamps") << -2.0 << 0 << colour::kRedAccent << "-2.0%";
    }
    void fuelBar()
    {
        QFETCH(double, percent);
        QFETCH(int, segments);
        QFETCH(QString, colour);
        QFETCH(QString, text);
        QCOMPARE(fuelSegmentsLit(percent), segments);
        QCOMPARE(fuelBarColour(percent), colour);
        QCOMPARE(percentText(percent), text);
    }

    // A lap total of 32767 gives the practice line even with an estimate and nine samples. With no
    // estimate, or with fewer than three samples, the line asks for more laps. Otherwise an
    // estimate of 2.0 or less reads as low fuel, and the count prints with one decimal, so 2.01
    // shows 2.0 but is not low.
    void fuelStatus_data()
    {
        QTest::addColumn<QString>("laps");
        QTest::addColumn<std::optional<double>>("estimate");
        QTest::addColumn<int>("samples");
        QTest::addColumn<QString>("line");
        const std::optional<double> none;
        QTest::newRow("practice beats estimate") << "5/32767" << std::optional<double>(12.0) << 9
                                                 << "🧪 Practice Session – Inactive";
        QTest::newRow("no estimate") << "3/20" << none << 5 << "🥵 Run at least 4 valid laps...";
        QTest::newRow("two samples") << "3/20" << std::optional<double>(8.0) << 2 << "🥵 Run at least 4 valid laps...";
        QTest::newRow("estimate") << "7/20" << std::optional<double>(8.26) << 3 << "⛽ Est. 8.3 Laps Remaining";
        QTest::newRow("just over two") << "7/20" << std::optional<double>(2.01) << 3 << "⛽ Est. 2.0 Laps Remaining";
        QTest::newRow("exactly two is low") << "7/20" << std::optional<double>(2.0) << 3
                                            << "🟥 Low Fuel – 2.0 Laps Remaining";
        QTest::newRow("low") << "17/20" << std::optional<double>(0.44) << 12 << "🟥 Low Fuel – 0.4 Laps Remaining";
    }
    void fuelStatus()
    {
        QFETCH(QString, laps);
        QFETCH(std::optional<double>, estimate);
        QFETCH(int, samples);
        QFETCH(QString, line);
        QCOMPARE(fuelStatusLine(laps, estimate, samples), line);
    }

    // One row per rule of the smoothing; a step is the time of one record at 60 Hz.
    void smoothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("raw");
        QTest::addColumn<double>("steps");
        QTest::addColumn<double>("next");
        // Each step keeps 0.77 of the gap for the throttle and 0.85 for the brake: next = raw -
        // (raw - previous) x k^steps. So 0.5 to 1 over one step gives 1 - 0.5 x 0.77 = 0.615, and
        // half a step uses k^0.5. A zero or negative time leaves the value where it was, but a
        // reading of 0 or below empties the bar at once. Readings above 1 are held at 1.
        QTest::newRow("throttle from 0") << "LIVE THROTTLE" << 0.0 << 1.0 << 1.0 << 0.23;
        QTest::newRow("throttle 0.5 to 1") << "LIVE THROTTLE" << 0.5 << 1.0 << 1.0 << 0.615;
        QTest::newRow("throttle two steps at once") << "LIVE THROTTLE" << 0.0 << 1.0 << 2.0 << 1 - 0.77 * 0.77;
        QTest::newRow("throttle half a step") << "LIVE THROTTLE" << 0.0 << 1.0 << 0.5 << 1 - std::sqrt(0.77);
        QTest::newRow("no time, no move") << "LIVE THROTTLE" << 0.3 << 1.0 << 0.0 << 0.3;
        QTest::newRow("time going back, no move") << "LIVE THROTTLE" << 0.3 << 1.0 << -3.0 << 0.3;
        QTest::newRow("throttle released empties at once") << "LIVE THROTTLE" << 0.8 << 0.0 << 0.0 << 0.0;
        QTest::newRow("throttle over 1 clamps") << "LIVE THROTTLE" << 0.0 << 1.7 << 1.0 << 0.23;
        QTest::newRow("throttle below 0 empties") << "LIVE THROTTLE" << 0.5 << -0.2 << 1.0 << 0.0;
        // 0.0006 x 0.77 = 0.000462 is left: under 0.0005, drawn on the reading itself.
        QTest::newRow("throttle lands on the reading") << "LIVE THROTTLE" << 0.7994 << 0.8 << 1.0 << 0.8;
        // 0.0007 x 0.77 = 0.000539 is left: still on its way.
        QTest::newRow("throttle just short of landing") << "LIVE THROTTLE" << 0.7993 << 0.8 << 1.0 << 0.8 - 0.0007 * 0.77;
        QTest::newRow("easing off lands from above") << "LIVE THROTTLE" << 0.5006 << 0.5 << 1.0 << 0.5;
        // 600 steps leave 0.7 x 0.77^600, far inside the landing gap, so the bar lands exactly on
        // 0.8.
        QTest::newRow("a long wait reaches the reading") << "LIVE THROTTLE" << 0.1 << 0.8 << 600.0 << 0.8;
        QTest::newRow("brake from 0") << "LIVE BRAKE" << 0.0 << 1.0 << 1.0 << 0.15;
        QTest::newRow("brake easing off") << "LIVE BRAKE" << 0.6 << 0.2 << 1.0 << 0.54;
        QTest::newRow("brake three steps at once") << "LIVE BRAKE" << 0.0 << 1.0 << 3.0 << 1 - 0.85 * 0.85 * 0.85;
        QTest::newRow("brake released") << "LIVE BRAKE" << 0.9 << 0.0 << 0.0 << 0.0;
        // A title other than the throttle or brake passes the reading through unchanged.
        QTest::newRow("other title unsmoothed") << "LIVE CLUTCH" << 0.1 << 0.7 << 0.0 << 0.7;
    }
    void smoothing()
    {
        QFETCH(QString, title);
        QFETCH(double, previous);
        QFETCH(double, raw);
        QFETCH(double, steps);
        QFETCH(double, next);
        // pedalForTitle picks the pedal from the overlay title, and the steps become milliseconds
        // through kPedalStepMs. On failure the message prints 15 significant digits.
        const double smoothed = smoothPedal(pedalForTitle(title), previous, raw, steps * kPedalStepMs);
        QVERIFY2(qAbs(smoothed - next) < 1e-12, qPrintable(QString::number(smoothed, 'g', 15)));
    }

    // Segments are tenths rounded down, except that 10 needs a value above 0.9: 0.9 lights 9 and
    // 0.9001 lights 10. Both status lines switch above 0.05 and again above 0.6.
    void pedalDisplay_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("segments");
        QTest::addColumn<QString>("throttleLine");
        QTest::addColumn<QString>("brakeLine");
        QTest::newRow("0") << 0.0 << 0 << "🛑 Throttle Released" << "🚫 No Brake Applied";
        QTest::newRow("0.05 still released") << 0.05 << 0 << "🛑 Throttle Released" << "🚫 No Brake Applied";
        QTest::newRow("0.051 moderate") << 0.051 << 0 << "🌀 Moderate Acceleration" << "🟠 Light Braking";
        QTest::newRow("0.6 still moderate") << 0.6 << 6 << "🌀 Moderate Acceleration" << "🟠 Light Braking";
        QTest::newRow("0.61 full") << 0.61 << 6 << "🚀 Full Throttle" << "🟥 Heavy Braking";
        QTest::newRow("0.9 nine segments") << 0.9 << 9 << "🚀 Full Throttle" << "🟥 Heavy Braking";
        QTest::newRow("above 0.9 all ten") << 0.9001 << 10 << "🚀 Full Throttle" << "🟥 Heavy Braking";
    }
    void pedalDisplay()
    {
        QFETCH(double, value);
        QFETCH(int, segments);
        QFETCH(QString, throttleLine);
        QFETCH(QString, brakeLine);
        QCOMPARE(pedalSegmentsLit(value), segments);
        QCOMPARE(pedalStatusLine(Pedal::Throttle, value), throttleLine);
        QCOMPARE(pedalStatusLine(Pedal::Brake, value), brakeLine);
    }

    void heldThrottleReachesTenSegmentsOnlyPastNinety()
    {
        DrivingOverlayModel model;
        model.setThrottle(1.0);
        int ticks = 0;
        // The cap of 100 ticks keeps the loop finite if the bar never fills. Each tick also checks
        // that ten segments appear exactly when the value passes 0.9.
        while (model.throttleSegmentsLit() < 10 && ticks < 100) {
            model.smoothPedals(true, true, kPedalStepMs);
            ++ticks;
            if (model.throttleSegmentsLit() == 10)
                QVERIFY(model.smoothedThrottle() > 0.9);
            else
                QVERIFY(model.smoothedThrottle() <= 0.9);
        }
        // 1 - 0.77^n > 0.9 first at n = 9.
        QCOMPARE(ticks, 9);
        QCOMPARE(model.throttleStatus(), QStringLiteral("🚀 Full Throttle"));
    }

    // Only a shown pedal's bar moves, and the overlays hear of it only when a bar moved: the page
    // steps the smoothing with every rebuild, and a settled bar must not redraw.
    void modelSmoothsShownPedalsAndSignalsOnlyMoves()
    {
        DrivingOverlayModel model;
        QSignalSpy pedals(&model, &DrivingOverlayModel::pedalsChanged);
        model.setThrottle(1.0);
        model.setBrake(1.0);
        QCOMPARE(model.smoothedThrottle(), 0.0);  // nothing moves between steps
        model.smoothPedals(true, false, kPedalStepMs);
        QCOMPARE(model.smoothedThrottle(), 0.23);
        QCOMPARE(model.smoothedBrake(), 0.0);  // hidden brake overlay keeps its value
        model.smoothPedals(false, true, kPedalStepMs);
        QCOMPARE(model.smoothedThrottle(), 0.23);  // hidden throttle overlay resumes from 0.23 later
        QCOMPARE(model.smoothedBrake(), 0.15);
        // First both overlays are hidden, then no time passes. Neither step moves a bar, so only
        // the two earlier steps have signalled.
        model.smoothPedals(false, false, kPedalStepMs);
        model.smoothPedals(true, true, 0);
        QCOMPARE(pedals.count(), 2);
        model.setBrake(0.0);
        // The brake reading of 0 empties its bar at once, and the throttle moves on to 0.407,
        // which gives one more signal.
        model.smoothPedals(true, true, kPedalStepMs);
        QCOMPARE(pedals.count(), 3);
        QCOMPARE(model.brakePercentText(), QStringLiteral("0.0%"));
        QCOMPARE(model.brakeStatus(), QStringLiteral("🚫 No Brake Applied"));
        QCOMPARE(model.throttlePercentText(), QStringLiteral("40.7%"));  // 0.23 + 0.77 x 0.23

        model.setThrottle(0.8);
        // 1000 ms is about 60 steps, which leaves a gap far under the 0.0005 landing limit. The
        // throttle therefore lands on 0.8 exactly and lights 8 segments.
        model.smoothPedals(true, true, 1000);
        QCOMPARE(model.smoothedThrottle(), 0.8);
        QCOMPARE(model.throttleSegmentsLit(), 8);
        QCOMPARE(pedals.count(), 4);
        // The throttle already sits on its reading, so another 100 ms moves nothing and sends no
        // signal.
        model.smoothPedals(true, true, 100);
        QCOMPARE(pedals.count(), 4);
    }

    void modelSpeedAndFuel()
    {
        DrivingOverlayModel model;
        // A fresh model lights no rev lights, shows all ten fuel segments and asks for more laps.
        QCOMPARE(model.revLightsLit(), 0);
        QCOMPARE(model.fuelSegmentsLit(), 10);
        QCOMPARE(model.fuelStatus(), QStringLiteral("🥵 Run at least 4 valid laps..."));
        model.setRpm(9000);
        model.setShiftLightFlashOn(true);
        model.setSpeed(143);
        QCOMPARE(model.revLightsLit(), 12);
        // With the flash on, light 11 is black while light 9 keeps its orange.
        QCOMPARE(model.revLightColours().at(11), colour::kBlack);
        QCOMPARE(model.revLightColours().at(9), colour::kOrangeAccent);
        QCOMPARE(model.rpmGlowColour(), colour::kRedAccent);
        QCOMPARE(model.rpmText(), QStringLiteral("9000 RPM"));
        QCOMPARE(model.speedText(), QStringLiteral("143 MPH"));
        model.setFuelPercent(25.04);
        model.setLapsRemaining(QStringLiteral("12/30"));
        model.setFuelSampleCount(4);
        // As a double, 3.55 is a little under 3.55, so one decimal prints 3.5.
        model.setFuelLapsEstimate(QVariant(3.55));
        QCOMPARE(model.fuelText(), QStringLiteral("25.0%"));
        // 25.04 is at or below 30, so the colour is red accent, and it rounds down to 2 segments.
        QCOMPARE(model.fuelColour(), colour::kRedAccent);
        QCOMPARE(model.fuelSegmentsLit(), 2);
        QCOMPARE(model.fuelStatus(), QStringLiteral("⛽ Est. 3.5 Laps Remaining"));
        // An empty QVariant clears the estimate, and the line asks for laps again.
        model.setFuelLapsEstimate(QVariant());
        QCOMPARE(model.fuelStatus(), QStringLiteral("🥵 Run at least 4 valid laps..."));
    }
};

QTEST_GUILESS_MAIN(TestDrivingGauges)
#include "tst_driving_gauges.moc"
