/*
 * Drives the race-computation functions through Qt data-driven tests: fuel estimation, tire lap
 * counting and peaks, wear and age factors, focus score, position gaps and short car names. Most
 * checks come in pairs. A _data slot builds named rows of inputs and expected results, and the
 * matching slot fetches each row, replays it into a fresh tracking struct and compares. Fuel and
 * tire rows feed a list of steps in order, so each row checks the state after its last step.
 * Floating results are compared within a tolerance because many expected values are written as
 * formulas.
 */
#include "app/telemetry/race_computations.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace gridhawk;

namespace {

// One reading for updateFuelEstimation: lap text as "current/total", whether the car is in the
// pit, the fuel level (a percentage, as the messages print it) and the last lap time in seconds,
// where -1 means no lap yet.
struct FuelStep {
    QString laps;
    bool inPit;
    double fuel;
    double lapTime;
};

// One reading for updateTireTracking: the completed lap's time, the four corner temperatures, and
// signed lateral and longitudinal G whose absolute values feed the peaks.
struct TireStep {
    QString laps;
    double lastLapTime;
    TireTemps temps;
    double latG;
    double longG;
};

// Sets only name, position (kept as text, as standings carry it) and car; every other field keeps
// its default.
DriverStanding driver(const QString& name, const QString& position, const QString& car = QStringLiteral("Car"))
{
    DriverStanding d;
    d.name = name;
    d.position = position;
    d.car = car;
    return d;
}

}  // namespace

// Registering the step lists as metatypes lets QTest::addColumn and QFETCH carry them as column
// types.
Q_DECLARE_METATYPE(QList<FuelStep>)
Q_DECLARE_METATYPE(QList<TireStep>)

class TestRaceComputations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fuelEstimation_data()
    {
        QTest::addColumn<QList<FuelStep>>("steps");
        QTest::addColumn<QVariant>("estimate");  // invalid: none
        QTest::addColumn<int>("samples");
        QTest::addColumn<QVariant>("referenceLap");
        QTest::addColumn<QString>("lastMessage");
        const QString none;
        // 60 falling to 57.5 is 2.5 used over a 90 s lap, and 57.5 / 2.5 = 23.0 laps. The first
        // reading only sets the reference, so there is one sample and the reference ends at lap 4.
        QTest::newRow("worked example") << QList<FuelStep>{{"3/20", false, 60, 90}, {"4/20", false, 57.5, 90}}
                                        << QVariant(23.0) << 1 << QVariant(4)
                                        << QStringLiteral("✅ Fuel Estimation: Used 2.50% in 90.0s → 23.0 laps remaining (Sample 1)");
        // A repeated lap number is no new lap, so the 57.0 reading leaves the estimate, the count
        // and the lap-4 reference alone. That final call returns no message, so the expected last
        // message is empty.
        QTest::newRow("same lap twice adds no sample")
            << QList<FuelStep>{{"3/20", false, 60, 90}, {"4/20", false, 57.5, 90}, {"4/20", false, 57.0, 90}}
            << QVariant(23.0) << 1 << QVariant(4) << none;
        // A rise of 35 is a negative delta. It is rejected with a warning but still moves the
        // reference to lap 4, so the next lap measures from the refuelled level.
        QTest::newRow("refuel is ignored and becomes the reference")
            << QList<FuelStep>{{"3/20", false, 60, 90}, {"4/20", false, 95, 90}} << QVariant() << 0 << QVariant(4)
            << QStringLiteral("⚠️ Ignored fuel delta: -35 (bad data or refuel)");
        // 29.9 s is under the 30 s minimum, so the reading sets nothing, not even the reference;
        // the next two rows show the same for -1 and for N/A.
        QTest::newRow("lap under 30 s ignored") << QList<FuelStep>{{"3/20", false, 60, 29.9}} << QVariant() << 0
                                                << QVariant() << none;
        QTest::newRow("no lap yet ignored") << QList<FuelStep>{{"3/20", false, 60, -1}} << QVariant() << 0 << QVariant()
                                            << none;
        QTest::newRow("N/A ignored") << QList<FuelStep>{{"N/A", false, 60, 90}} << QVariant() << 0 << QVariant() << none;
        // With 32767 as the lap total, readings neither sample nor set a reference.
        QTest::newRow("unlimited session ignored")
            << QList<FuelStep>{{"3/32767", false, 60, 90}, {"4/32767", false, 57.5, 90}} << QVariant() << 0
            << QVariant() << none;
        // Entering the pit drops the estimate, the sample count and the reference together, so the
        // run after the stop starts over.
        QTest::newRow("pit clears estimate and count")
            << QList<FuelStep>{{"3/20", false, 60, 90}, {"4/20", false, 57.5, 90}, {"5/20", true, 90, 90}}
            << QVariant() << 0 << QVariant() << none;
        // Usage of exactly 0.1 and exactly 20 are both rejected while 0.25 and 19.5 are accepted,
        // so usage must lie strictly between the two bounds. A rejected delta still advances the
        // reference.
        QTest::newRow("used exactly 0.1 is ignored")
            << QList<FuelStep>{{"3/20", false, 0.1, 90}, {"4/20", false, 0, 90}} << QVariant() << 0 << QVariant(4)
            << QStringLiteral("⚠️ Ignored fuel delta: 0.1 (bad data or refuel)");
        // 0.25 used with 50 left gives 50 / 0.25 = 200 laps.
        QTest::newRow("used 0.25 is a sample")
            << QList<FuelStep>{{"3/20", false, 50.25, 90}, {"4/20", false, 50, 90}} << QVariant(200.0) << 1
            << QVariant(4) << QStringLiteral("✅ Fuel Estimation: Used 0.25% in 90.0s → 200.0 laps remaining (Sample 1)");
        QTest::newRow("used exactly 20 is ignored")
            << QList<FuelStep>{{"3/20", false, 60, 90}, {"4/20", false, 40, 90}} << QVariant() << 0 << QVariant(4)
            << QStringLiteral("⚠️ Ignored fuel delta: 20 (bad data or refuel)");
        // 40.5 / 19.5 ≈ 2.077: the message rounds it to 2.1, while the stored estimate keeps full
        // precision.
        QTest::newRow("used 19.5 is a sample")
            << QList<FuelStep>{{"3/20", false, 60, 90}, {"4/20", false, 40.5, 90}} << QVariant(40.5 / 19.5) << 1
            << QVariant(4) << QStringLiteral("✅ Fuel Estimation: Used 19.50% in 90.0s → 2.1 laps remaining (Sample 1)");
        // 30 s exactly is accepted, so the lap-time minimum is inclusive.
        QTest::newRow("a lap of exactly 30 s counts")
            << QList<FuelStep>{{"3/20", false, 60, 30}, {"4/20", false, 57.5, 30}} << QVariant(23.0) << 1 << QVariant(4)
            << QStringLiteral("✅ Fuel Estimation: Used 2.50% in 30.0s → 23.0 laps remaining (Sample 1)");
        // Not finite is no reading: no sample, no reference, nothing printed.
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinite lap time is no lap")
            << QList<FuelStep>{{"3/20", false, 60, inf}, {"4/20", false, 57.5, inf}} << QVariant() << 0 << QVariant()
            << none;
        // The NaN reading at lap 4 is skipped entirely, so lap 5's 57.5 is measured against lap
        // 3's 60. That gives the same 2.5 used and 23.0 laps as the worked example, with the
        // reference now at lap 5.
        QTest::newRow("fuel not a number is no reading")
            << QList<FuelStep>{{"3/20", false, 60, 90}, {"4/20", false, nan, 90}, {"5/20", false, 57.5, 90}}
            << QVariant(23.0) << 1 << QVariant(5)
            << QStringLiteral("✅ Fuel Estimation: Used 2.50% in 90.0s → 23.0 laps remaining (Sample 1)");
        // Lap 2 after lap 9 only becomes the new reference, so the rise from 60 to 98 forms no
        // sample. Lap 3 then compares 98 with 95.5: 2.5 used, and 95.5 / 2.5 = 38.2.
        QTest::newRow("lap number going back starts a new reference")
            << QList<FuelStep>{{"9/20", false, 60, 90}, {"2/20", false, 98, 90}, {"3/20", false, 95.5, 90}}
            << QVariant(38.2) << 1 << QVariant(3)
            << QStringLiteral("✅ Fuel Estimation: Used 2.50% in 90.0s → 38.2 laps remaining (Sample 1)");
    }
    // Replays every step into one FuelTracking and keeps only the final call's message, so earlier
    // samples or warnings show only through the state. An invalid estimate or reference QVariant
    // means the optional must be empty. The estimate is a quotient, so it is compared within 1e-9.
    void fuelEstimation()
    {
        QFETCH(QList<FuelStep>, steps);
        QFETCH(QVariant, estimate);
        QFETCH(int, samples);
        QFETCH(QVariant, referenceLap);
        QFETCH(QString, lastMessage);
        FuelTracking fuel;
        std::optional<QString> message;
        for (const FuelStep& s : steps)
            message = updateFuelEstimation(fuel, s.laps, s.inPit, s.fuel, s.lapTime);
        QCOMPARE(fuel.fuelLapsEstimate.has_value(), estimate.isValid());
        if (estimate.isValid())
            QVERIFY(std::abs(*fuel.fuelLapsEstimate - estimate.toDouble()) < 1e-9);
        QCOMPARE(fuel.fuelSampleCount, samples);
        QCOMPARE(fuel.lastFuelLap.has_value(), referenceLap.isValid());
        if (referenceLap.isValid())
            QCOMPARE(*fuel.lastFuelLap, referenceLap.toInt());
        QCOMPARE(message.value_or(QString()), lastMessage);
    }

    // One scripted run through a single TireTracking. A lap counts only when the lap number moves
    // on and a completed lap time is present. Peaks are running maxima of each corner's
    // temperature and of the absolute G values. The run ends with per-axle resets and the reset
    // notice.
    void tireTracking()
    {
        TireTracking t;
        const TireTemps temps{180, 190, 170, 175};
        // No lap completed yet.
        updateTireTracking(t, QStringLiteral("1/20"), -1, 1, temps, 1.2, -0.8);
        QCOMPARE(t.frontTireLaps, 0);
        // First completed lap counts and raises the peaks (absolute G).
        updateTireTracking(t, QStringLiteral("2/20"), 91.0, 2, temps, -1.4, -0.9);
        QCOMPARE(t.frontTireLaps, 1);
        QCOMPARE(t.rearTireLaps, 1);
        QCOMPARE(t.peakTempRF, 190.0);
        QCOMPARE(t.frontPeakLatG, 1.4);
        // rearPeakLongG of 0.9 from -0.9 shows the rear axle takes the same G readings as the
        // front.
        QCOMPARE(t.rearPeakLongG, 0.9);
        // Same last lap again: nothing.
        updateTireTracking(t, QStringLiteral("2/20"), 91.0, 2, {250, 250, 250, 250}, 3, 3);
        QCOMPARE(t.frontTireLaps, 1);
        QCOMPARE(t.peakTempLF, 180.0);
        // New lap time but same lap number: nothing counted.
        updateTireTracking(t, QStringLiteral("2/20"), 90.5, 2, temps, 0, 0);
        QCOMPARE(t.frontTireLaps, 1);
        // Next lap.
        updateTireTracking(t, QStringLiteral("3/20"), 90.7, 3, {200, 150, 150, 150}, 0.2, 0.1);
        QCOMPARE(t.frontTireLaps, 2);
        QCOMPARE(t.peakTempLF, 200.0);
        QCOMPARE(t.peakTempRF, 190.0);
        QCOMPARE(t.frontPeakLatG, 1.4);

        // Front reset keeps the markers, so counting resumes at the next lap.
        QVERIFY(resetTireWear(t, QStringLiteral("front")));
        QCOMPARE(t.frontTireLaps, 0);
        QCOMPARE(t.peakTempLF, 0.0);
        QCOMPARE(t.rearTireLaps, 2);
        QCOMPARE(*t.lastTrackedLap, 3);
        updateTireTracking(t, QStringLiteral("4/20"), 90.9, 4, temps, 0, 0);
        QCOMPARE(t.frontTireLaps, 1);
        // The rear was not reset, so it goes from 2 to 3 while the front restarts at 1.
        QCOMPARE(t.rearTireLaps, 3);

        // A new session on the same page (lap number back to 2) goes on counting.
        updateTireTracking(t, QStringLiteral("2/10"), 95.0, 2, temps, 0, 0);
        // A lower lap number also counts as a new lap here, and lastTrackedLap follows it down to
        // 2.
        QCOMPARE(t.frontTireLaps, 2);
        QCOMPARE(*t.lastTrackedLap, 2);

        // "all" clears both axles' counts and peaks. resetTireWear returns true for "front" and
        // "all" and false for an unrecognised name such as "middle".
        QVERIFY(resetTireWear(t, QStringLiteral("all")));
        QCOMPARE(t.rearTireLaps, 0);
        QCOMPARE(t.rearPeakLatG, 0.0);
        QVERIFY(!resetTireWear(t, QStringLiteral("middle")));
        // The notice for "front" shows the axle name upper-cased as FRONT.
        QCOMPARE(tireResetNotice(QStringLiteral("front")), QStringLiteral("🔁 FRONT tires reset!"));
    }

    // A lap total of 32767 switches tire counting off. lapNumberOrZero still parses the current
    // lap, returns 0 when there is no number, and allows blanks around it: " 7 /20" gives 7.
    void tireTrackingIgnoresUnlimitedSessions()
    {
        TireTracking t;
        updateTireTracking(t, QStringLiteral("5/32767"), 91.0, 5, {200, 200, 200, 200}, 1, 1);
        QCOMPARE(t.frontTireLaps, 0);
        QCOMPARE(lapNumberOrZero(QStringLiteral("5/32767")), 5);
        QCOMPARE(lapNumberOrZero(QStringLiteral("N/A")), 0);
        QCOMPARE(lapNumberOrZero(QStringLiteral(" 7 /20")), 7);
    }

    // Completed laps in order; the laps counted, the lap last counted, each corner's peak and the
    // axles' peak G (front lateral, front longitudinal, rear lateral, rear longitudinal).
    void tireTrackingSteps_data()
    {
        QTest::addColumn<QList<TireStep>>("steps");
        QTest::addColumn<int>("laps");
        QTest::addColumn<int>("lastTrackedLap");
        QTest::addColumn<QList<double>>("peakTemps");  // LF, RF, LR, RR
        QTest::addColumn<QList<double>>("peakG");
        // Temperatures peak per corner across laps: LF takes 185 from lap 3, RF takes 192 from lap
        // 2. G peaks are absolute and both axles get them, so the list repeats |-1.4| = 1.4 and
        // |-1.1| = 1.1.
        QTest::newRow("each corner keeps its own peak")
            << QList<TireStep>{{"2/20", 91.0, {181, 192, 173, 164}, -1.4, 0.9},
                               {"3/20", 90.5, {185, 190, 170, 168}, 0.2, -1.1}}
            << 2 << 3 << QList<double>{185, 192, 173, 168} << QList<double>{1.4, 1.1, 1.4, 1.1};
        // With no lap tracked yet, lap 0 is a new lap, so it counts and lastTrackedLap becomes 0.
        QTest::newRow("lap 0 on a fresh page counts")
            << QList<TireStep>{{"0/20", 91.0, {181, 192, 173, 164}, 1.0, 0.5}} << 1 << 0
            << QList<double>{181, 192, 173, 164} << QList<double>{1.0, 0.5, 1.0, 0.5};
        // N/A parses to lap 0. After a counted lap 5, lap 0 is not a new lap, so neither the count
        // nor the 200-degree and 2.0 G readings are taken.
        QTest::newRow("lap 0 after a counted lap does not count")
            << QList<TireStep>{{"5/20", 91.0, {181, 192, 173, 164}, 1.0, 0.5},
                               {"N/A", 92.0, {200, 200, 200, 200}, 2.0, 2.0}}
            << 1 << 5 << QList<double>{181, 192, 173, 164} << QList<double>{1.0, 0.5, 1.0, 0.5};
        // Lap 0 of the new session is skipped like N/A, and lap 1 then counts. The result is two
        // laps, last lap 1, and peaks from the lap-1 reading, which are 1 degree and 0.1 G above
        // lap 9's.
        QTest::newRow("a new session counts from its lap 1")
            << QList<TireStep>{{"9/20", 91.0, {181, 192, 173, 164}, 1.0, 0.5},
                               {"0/10", 92.0, {200, 200, 200, 200}, 2.0, 2.0},
                               {"1/10", 93.0, {182, 193, 174, 165}, 1.1, 0.6}}
            << 2 << 1 << QList<double>{182, 193, 174, 165} << QList<double>{1.1, 0.6, 1.1, 0.6};
        // Not finite is no reading: an infinite lap time completes no lap, and an infinite or NaN
        // temperature or G never becomes a peak.
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The lap-5 step is rejected entirely: the count stays 1, the marker stays 4 and its
        // 200-degree temperatures never become peaks.
        QTest::newRow("infinite lap time completes no lap")
            << QList<TireStep>{{"4/20", 91.0, {181, 192, 173, 164}, 1.0, 0.5},
                               {"5/20", inf, {200, 200, 200, 200}, 2.0, 2.0}}
            << 1 << 4 << QList<double>{181, 192, 173, 164} << QList<double>{1.0, 0.5, 1.0, 0.5};
        // The lap still counts and the finite RR 170 becomes a peak, while inf, NaN and -inf leave
        // the earlier peaks in place.
        QTest::newRow("non-finite temperatures and G are no reading")
            << QList<TireStep>{{"4/20", 91.0, {181, 192, 173, 164}, 1.0, 0.5},
                               {"5/20", 92.0, {inf, nan, -inf, 170}, inf, nan}}
            << 2 << 5 << QList<double>{181, 192, 173, 170} << QList<double>{1.0, 0.5, 1.0, 0.5};
        // The lap number decides, not the lap time: 92.0 on lap 4 again is no new lap.
        QTest::newRow("same lap number with a new lap time does not count")
            << QList<TireStep>{{"4/20", 91.0, {181, 192, 173, 164}, 1.0, 0.5},
                               {"4/20", 92.0, {200, 200, 200, 200}, 2.0, 2.0}}
            << 1 << 4 << QList<double>{181, 192, 173, 164} << QList<double>{1.0, 0.5, 1.0, 0.5};
    }
    // Each step's lap number comes from lapNumberOrZero of its own lap text. No row resets an
    // axle, so front and rear counts must match. Peaks are copied readings, so they are compared
    // exactly.
    void tireTrackingSteps()
    {
        QFETCH(QList<TireStep>, steps);
        QFETCH(int, laps);
        QFETCH(int, lastTrackedLap);
        QFETCH(QList<double>, peakTemps);
        QFETCH(QList<double>, peakG);
        TireTracking t;
        for (const TireStep& s : steps)
            updateTireTracking(t, s.laps, s.lastLapTime, lapNumberOrZero(s.laps), s.temps, s.latG, s.longG);
        QCOMPARE(t.frontTireLaps, laps);
        QCOMPARE(t.rearTireLaps, laps);
        QCOMPARE(t.lastTrackedLap, std::optional<int>(lastTrackedLap));
        QCOMPARE((QList<double>{t.peakTempLF, t.peakTempRF, t.peakTempLR, t.peakTempRR}), peakTemps);
        QCOMPARE((QList<double>{t.frontPeakLatG, t.frontPeakLongG, t.rearPeakLatG, t.rearPeakLongG}), peakG);
    }

    // Expected remaining tread is 1 - laps × axle rate × temperature factor × G factor × age
    // factor × 0.935. The axle rate is 0.0058 front and 0.005 rear, the age factor is 1 - ln(laps
    // + 1) × 0.015, and the result is held at 0.
    void wear_data()
    {
        QTest::addColumn<bool>("isFront");
        QTest::addColumn<int>("laps");
        QTest::addColumn<double>("peakTemp");
        QTest::addColumn<QList<double>>("peakG");  // front lateral, front longitudinal, rear lateral, rear longitudinal
        QTest::addColumn<double>("expected");
        // all() gives every peak the same G, so the axle's G factor is that value, subject to its
        // clamps.
        const auto all = [](double g) { return QList<double>{g, g, g, g}; };
        // 10 front laps at 1.0 G: only the temperature factor t changes.
        const auto front10 = [](double t) { return 1 - 10 * 0.0058 * t * 1.0 * (1 - std::log(11.0) * 0.015) * 0.935; };
        QTest::newRow("no laps") << true << 0 << 250.0 << all(1.0) << 1.0;
        // Rear at 150 degrees takes temperature factor 0.9: 10 × 0.005 × 0.9 × 1.0 × (1 - ln 11 ×
        // 0.015) × 0.935 ≈ 0.0406, which leaves about 0.959.
        QTest::newRow("worked example rear") << false << 10 << 150.0 << all(1.0)
                                             << 1 - 10 * 0.005 * 0.9 * 1.0 * (1 - std::log(11.0) * 0.015) * 0.935;
        // 230 degrees takes factor 1.1, and 4.0 G is capped at 1.5.
        QTest::newRow("front hot, G clamped to 1.5")
            << true << 20 << 230.0 << all(4.0) << 1 - 20 * 0.0058 * 1.1 * 1.5 * (1 - std::log(21.0) * 0.015) * 0.935;
        // G of 0 is raised to the 0.9 floor, and 200 degrees gives 1.05.
        QTest::newRow("temperature 200 band") << true << 5 << 200.0 << all(0.0)
                                              << 1 - 5 * 0.0058 * 1.05 * 0.9 * (1 - std::log(6.0) * 0.015) * 0.935;
        // 100000 laps would drive the formula far below 0; the result is held at 0.
        QTest::newRow("wear stops at 0") << false << 100000 << 180.0 << all(1.0) << 0.0;
        // Temperature bands by their edges: under 170 gives 0.9, 170 up to under 200 gives 1.0,
        // 200 up to under 220 gives 1.05, and 220 up gives 1.1. Each lower edge is inclusive.
        QTest::newRow("just under 170") << true << 10 << 169.5 << all(1.0) << front10(0.9);
        QTest::newRow("exactly 170") << true << 10 << 170.0 << all(1.0) << front10(1.0);
        QTest::newRow("just under 200") << true << 10 << 199.5 << all(1.0) << front10(1.0);
        QTest::newRow("exactly 200") << true << 10 << 200.0 << all(1.0) << front10(1.05);
        QTest::newRow("just under 220") << true << 10 << 219.5 << all(1.0) << front10(1.05);
        QTest::newRow("exactly 220") << true << 10 << 220.0 << all(1.0) << front10(1.1);
        // Front peaks average 1.1, rear peaks 1.3: each axle reads its own.
        const QList<double> axles{1.2, 1.0, 1.4, 1.2};
        QTest::newRow("front reads the front peaks")
            << true << 10 << 180.0 << axles << 1 - 10 * 0.0058 * 1.0 * 1.1 * (1 - std::log(11.0) * 0.015) * 0.935;
        QTest::newRow("rear reads the rear peaks")
            << false << 10 << 180.0 << axles << 1 - 10 * 0.005 * 1.0 * 1.3 * (1 - std::log(11.0) * 0.015) * 0.935;
        // Rear peaks 0.8 and 0.9 average 0.85, which is raised to the 0.9 floor; the front's 2.0
        // values play no part.
        QTest::newRow("G factor floor 0.9") << false << 10 << 180.0 << QList<double>{2.0, 2.0, 0.8, 0.9}
                                            << 1 - 10 * 0.005 * 1.0 * 0.9 * (1 - std::log(11.0) * 0.015) * 0.935;
    }
    // Only the four G peaks are set on the struct. Laps and peak temperature are passed as
    // arguments, and the struct's temperature peaks are left as constructed.
    void wear()
    {
        QFETCH(bool, isFront);
        QFETCH(int, laps);
        QFETCH(double, peakTemp);
        QFETCH(QList<double>, peakG);
        QFETCH(double, expected);
        TireTracking t;
        t.frontPeakLatG = peakG.at(0);
        t.frontPeakLongG = peakG.at(1);
        t.rearPeakLatG = peakG.at(2);
        t.rearPeakLongG = peakG.at(3);
        QVERIFY(std::abs(estimatedWear(t, isFront, laps, peakTemp) - expected) < 1e-12);
    }

    // The age factor reaches its floor of 0.85 once ln(laps + 1) passes 10 (laps 22026); the
    // remaining tread is 0 long before that, so the floor is checked on the factor itself.
    void ageFactor_data()
    {
        QTest::addColumn<int>("laps");
        QTest::addColumn<double>("factor");
        QTest::newRow("no laps") << 0 << 1.0;
        QTest::newRow("10 laps") << 10 << 1 - std::log(11.0) * 0.015;
        // e^10 ≈ 22026.47 lies between 22026 and 22027. So 22025 laps gives ln 22026, just under
        // 10, and a factor just above 0.85. At 22026 laps the factor would dip below 0.85 and is
        // clamped.
        QTest::newRow("last lap above the floor") << 22025 << 1 - std::log(22026.0) * 0.015;
        QTest::newRow("first lap on the floor") << 22026 << 0.85;
        QTest::newRow("far past the floor") << 100000 << 0.85;
        // -1 laps would make ln(laps + 1) equal ln 0; the factor is still held at the 1.0 ceiling.
        QTest::newRow("ceiling") << -1 << 1.0;
    }
    void ageFactor()
    {
        QFETCH(int, laps);
        QFETCH(double, factor);
        QVERIFY(std::abs(tireAgeFactor(laps) - factor) < 1e-12);
    }

    // A row with no usable comparison gives the neutral 85: in the pit, speed under 5, last lap
    // missing or not finite, or best lap 0 or not finite. Otherwise the score is 40 + 0.3 × (100 -
    // 20 × |last - best|) plus a bonus.
    void focusScore_data()
    {
        QTest::addColumn<bool>("inPit");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("best");
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("score");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("in pit") << true << 100.0 << 90.0 << 90.0 << 85.0;
        // 4.9 is below the speed threshold, while 5.0 further down already counts as racing.
        QTest::newRow("slow") << false << 4.9 << 90.0 << 90.0 << 85.0;
        QTest::newRow("no last lap") << false << 100.0 << 90.0 << -1.0 << 85.0;
        QTest::newRow("last NaN") << false << 100.0 << 90.0 << nan << 85.0;
        QTest::newRow("no best lap") << false << 100.0 << 0.0 << 90.0 << 85.0;
        // A lap time that is not finite is no lap time (inf - inf would make the score NaN).
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("last and best infinite") << false << 100.0 << inf << inf << 85.0;
        QTest::newRow("last infinite") << false << 100.0 << 90.0 << inf << 85.0;
        QTest::newRow("best infinite") << false << 100.0 << inf << 90.0 << 85.0;
        QTest::newRow("best NaN") << false << 100.0 << nan << 90.0 << 85.0;
        // Bonuses in these rows: +10 for 1 s and 0.02 s faster, +5 for equal laps and for exactly
        // 0.01 s faster, +2 for 0.1 s and 0.2 s slower, and none from 0.25 s slower. Equal laps
        // give 40 + 30 + 5 = 75.
        QTest::newRow("equal laps") << false << 100.0 << 90.0 << 90.0 << 75.0;
        // 0.5 s slower: 100 - 20 × 0.5 = 90, and 40 + 27 = 67 with no bonus.
        QTest::newRow("half a second slower") << false << 100.0 << 90.0 << 90.5 << 67.0;
        // 1 s faster: 40 + 0.3 × 80 + 10 = 74.
        QTest::newRow("one second faster") << false << 100.0 << 90.0 << 89.0 << 74.0;
        QTest::newRow("0.2 s slower") << false << 100.0 << 90.0 << 90.2 << 40 + 0.3 * 96 + 2;
        // 30 s off would make the term 100 - 600; the expected 40 shows the term held at 0, with
        // no bonus.
        QTest::newRow("far off") << false << 100.0 << 90.0 << 120.0 << 40.0;
        QTest::newRow("speed 5 is racing") << false << 5.0 << 90.0 << 90.0 << 75.0;
        // Band edges: lap pairs whose difference is the edge exactly in binary (0.02 - 0.01 is
        // 0.01, 0.2 - 0.1 is 0.1, 0.5 - 0.25 is 0.25).
        QTest::newRow("0.02 s faster: +10") << false << 100.0 << 0.04 << 0.02 << 40 + 0.3 * 99.6 + 10;
        QTest::newRow("exactly 0.01 s faster: +5") << false << 100.0 << 0.02 << 0.01 << 40 + 0.3 * 99.8 + 5;
        QTest::newRow("exactly 0.1 s slower: +2") << false << 100.0 << 0.1 << 0.2 << 40 + 0.3 * 98 + 2;
        QTest::newRow("exactly 0.25 s slower: no bonus") << false << 100.0 << 0.25 << 0.5 << 40 + 0.3 * 95;
    }
    // The expected values are computed in floating point, so each score is compared within 1e-9.
    void focusScore()
    {
        QFETCH(bool, inPit);
        QFETCH(double, speed);
        QFETCH(double, best);
        QFETCH(double, last);
        QFETCH(double, score);
        QVERIFY(std::abs(calculateFocusScore(inPit, speed, best, last) - score) < 1e-9);
    }

    // The player is found by name, and their position text must parse to a positive number. Ahead
    // and behind are the drivers one place above and below by position, not by list order, and
    // either is empty at the ends of the field.
    void gaps_data()
    {
        QTest::addColumn<Standings>("standings");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("ahead");
        QTest::addColumn<QString>("behind");
        const Standings field{driver("A", "1"), driver("Me", "2"), driver("C", "3")};
        QTest::newRow("middle") << field << true << "A" << "C";
        QTest::newRow("leader has no one ahead")
            << Standings{driver("Me", "1"), driver("B", "2")} << true << QString() << "B";
        QTest::newRow("last has no one behind") << Standings{driver("A", "1"), driver("Me", "2")} << true << "A"
                                                << QString();
        // An empty position or a position of 0 gives the player no place, so there is no gap at
        // all.
        QTest::newRow("no position key") << Standings{driver("A", "1"), driver("Me", "")} << false << QString()
                                         << QString();
        QTest::newRow("position zero") << Standings{driver("Me", "0"), driver("A", "1")} << false << QString()
                                       << QString();
        QTest::newRow("player missing") << Standings{driver("A", "1")} << false << QString() << QString();
        // Of the two entries named Me, the first one (position 3) is used. B at 2 is ahead and D
        // at 4 is behind, even though the list is unsorted.
        QTest::newRow("first match wins")
            << Standings{driver("Me", "3"), driver("Me", "1"), driver("B", "2"), driver("D", "4")} << true << "B"
            << "D";
    }
    // Neighbours are compared only when a gap was found; a missing neighbour is compared as an
    // empty name.
    void gaps()
    {
        QFETCH(Standings, standings);
        QFETCH(bool, found);
        QFETCH(QString, ahead);
        QFETCH(QString, behind);
        const std::optional<RacePositionGap> gap = getTrueGapByRacePosition(standings, QStringLiteral("Me"));
        QCOMPARE(gap.has_value(), found);
        if (!found)
            return;
        QCOMPARE(gap->ahead ? gap->ahead->name : QString(), ahead);
        QCOMPARE(gap->behind ? gap->behind->name : QString(), behind);
    }

    // Split on single spaces, a name of three or more parts loses its first part and the rest is
    // rejoined; shorter names pass unchanged. "Ford  GT" splits into Ford, an empty part and GT,
    // which gives " GT".
    void carNames_data()
    {
        QTest::addColumn<QString>("car");
        QTest::addColumn<QString>("shortName");
        QTest::newRow("four words") << "Porsche 911 GT3 R" << "911 GT3 R";
        QTest::newRow("three words") << "Mazda MX-5 Cup" << "MX-5 Cup";
        QTest::newRow("two words") << "Skip Barber" << "Skip Barber";
        QTest::newRow("one word") << "Dallara" << "Dallara";
        QTest::newRow("double blank") << "Ford  GT" << " GT";
        QTest::newRow("empty") << "" << "";
    }
    // Each row puts the player after another driver with a different car, so picking the wrong
    // entry would fail. A name that matches no one yields "Unknown Car".
    void carNames()
    {
        QFETCH(QString, car);
        QFETCH(QString, shortName);
        const Standings standings{driver("Other", "1", "Other Car Name X"), driver("Me", "2", car)};
        QCOMPARE(getCarNameForPlayer(standings, QStringLiteral("Me")), shortName);
        QCOMPARE(getCarNameForPlayer(standings, QStringLiteral("Nobody")), QStringLiteral("Unknown Car"));
    }
};

// No widgets are involved, so the tests run under a core application.
QTEST_GUILESS_MAIN(TestRaceComputations)
#include "tst_race_computations.moc"
