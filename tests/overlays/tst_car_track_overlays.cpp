// The rules of the Proximity, TireHeat, TireWear, TrackOverlay and FlagStatus overlays, their
// model over a page state, and the flag blink on the injected clock.

#include "app/globals.h"
#include "app/overlays/car_track_overlay_model.h"
#include "app/overlays/car_track_overlays.h"
#include "app/overlays/overlay_row_model.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "tests/support/isolated_telemetry_config.h"
#include "tests/support/manual_clock.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace gridhawk;
using namespace gridhawk::cartrack;

// Checks the rule functions behind the proximity, tyre heat, tyre wear, track condition and flag
// overlays against tables of inputs and expected text, colours and fills, then drives
// CarTrackOverlayModel over a TelemetryPageState. Each test runs in a temporary working directory,
// with a ManualClock installed as the app clock and the page hooks reset to defaults, so blink
// timers move only when a test calls advance. The model tests change state fields and call rebuild
// so the model reads them again. Blink tests count running blinks and sample the phase after each
// clock step.
class TestCarTrackOverlays : public QObject {
    Q_OBJECT
private:
    // Owned here but handed to the app through setAppClock; cleanup uninstalls it before releasing
    // it.
    std::unique_ptr<testing::ManualClock> m_clock;
    // Shared by every test of this object; init points the working directory at it so relative
    // paths used during a test resolve inside it.
    QTemporaryDir m_dir;
    // The working directory from before init, put back by cleanup.
    QString m_previousDir;

private Q_SLOTS:
    void init()
    {
        // Saved before changing it, so cleanup can return to where the runner started.
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_clock = std::make_unique<testing::ManualClock>();
        setAppClock(m_clock.get());
        // Replaces any hooks a previous test installed, so nothing carries over between tests.
        telemetryPageHooks() = TelemetryPageHooks{};
    }
    void cleanup()
    {
        // The app clock is cleared before its owner is reset; the other order would leave the
        // global pointer aimed at a freed clock.
        setAppClock(nullptr);
        m_clock.reset();
        QDir::setCurrent(m_previousDir);
    }

    // Only codes 2 to 6 light a side: 2 and 3 make one side active, while 4, 5 and 6 give warning
    // and add ⚠️ to that side's label. N/A, 0, 1 and the unknown 7 leave both sides idle.
    void proximity_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("leftLabel");
        QTest::addColumn<QString>("rightLabel");
        QTest::newRow("N/A is clear") << "N/A" << "idle" << "idle" << "LEFT" << "RIGHT";
        QTest::newRow("0") << "0" << "idle" << "idle" << "LEFT" << "RIGHT";
        QTest::newRow("1 clear") << "1" << "idle" << "idle" << "LEFT" << "RIGHT";
        QTest::newRow("2 car left") << "2" << "active" << "idle" << "LEFT" << "RIGHT";
        QTest::newRow("3 car right") << "3" << "idle" << "active" << "LEFT" << "RIGHT";
        QTest::newRow("4 both sides") << "4" << "warning" << "warning" << "LEFT ⚠️" << "RIGHT ⚠️";
        QTest::newRow("5 two left") << "5" << "warning" << "idle" << "LEFT ⚠️" << "RIGHT";
        QTest::newRow("6 two right") << "6" << "idle" << "warning" << "LEFT" << "RIGHT ⚠️";
        QTest::newRow("7 unknown") << "7" << "idle" << "idle" << "LEFT" << "RIGHT";
    }
    void proximity()
    {
        QFETCH(QString, code);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, leftLabel);
        QFETCH(QString, rightLabel);
        // proximitySides maps the code text to a look per side; lookName gives the name compared,
        // and proximityLabel adds the mark only for warning.
        const ProximitySides sides = proximitySides(code);
        QCOMPARE(lookName(sides.left), left);
        QCOMPARE(lookName(sides.right), right);
        QCOMPARE(proximityLabel(QStringLiteral("LEFT"), sides.left), leftLabel);
        QCOMPARE(proximityLabel(QStringLiteral("RIGHT"), sides.right), rightLabel);
    }

    // Bands expected: below 150 COLD in blue, from 150 to under 225 OPTIMAL in green, 225 and up
    // HOT in red. Fill is the temperature over 300, capped at 1: 150 gives 0.5, 412 gives 1.0.
    void tyreHeat_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<double>("fill");
        QTest::newRow("0 empty") << 0.0 << "0.0°F" << "COLD" << colour::kBlueAccent << 0.0;
        QTest::newRow("149.9 cold") << 149.9 << "149.9°F" << "COLD" << colour::kBlueAccent << 149.9 / 300;
        QTest::newRow("150 optimal") << 150.0 << "150.0°F" << "OPTIMAL" << colour::kGreenAccent << 0.5;
        QTest::newRow("224.9 optimal") << 224.9 << "224.9°F" << "OPTIMAL" << colour::kGreenAccent << 224.9 / 300;
        QTest::newRow("225 hot") << 225.0 << "225.0°F" << "HOT" << colour::kRedAccent << 0.75;
        QTest::newRow("300 full") << 300.0 << "300.0°F" << "HOT" << colour::kRedAccent << 1.0;
        QTest::newRow("over 300 full") << 412.0 << "412.0°F" << "HOT" << colour::kRedAccent << 1.0;
    }
    void tyreHeat()
    {
        QFETCH(double, temperature);
        QFETCH(QString, value);
        QFETCH(QString, word);
        QFETCH(QString, colour);
        QFETCH(double, fill);
        const TyreRow row = tyreHeatRow(temperature);
        QCOMPARE(row.value, value);
        QCOMPARE(row.word, word);
        QCOMPARE(row.colour, colour);
        // QCOMPARE on doubles compares fuzzily, so 149.9 / 300 worked out here matches the row's
        // fill despite rounding.
        QCOMPARE(row.fill, fill);
    }

    // The shown percent is rounded, but the word follows the raw fraction: 0.7499 reads 75% yet is
    // WORN because FRESH needs 0.75, and 0.3999 reads 40% yet is DANGER because WORN needs 0.4.
    // Values outside 0 to 1 clamp.
    void tyreWear_data()
    {
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("colour");
        QTest::newRow("new") << 1.0 << "100%" << "FRESH" << colour::kGreenAccent;
        QTest::newRow("0.75 fresh") << 0.75 << "75%" << "FRESH" << colour::kGreenAccent;
        QTest::newRow("0.7499 worn") << 0.7499 << "75%" << "WORN" << colour::kOrangeAccent;
        QTest::newRow("0.4 worn") << 0.4 << "40%" << "WORN" << colour::kOrangeAccent;
        QTest::newRow("0.3999 danger") << 0.3999 << "40%" << "DANGER" << colour::kRedAccent;
        QTest::newRow("below 0 clamps") << -0.2 << "0%" << "DANGER" << colour::kRedAccent;
        QTest::newRow("above 1 clamps") << 1.3 << "100%" << "FRESH" << colour::kGreenAccent;
    }
    void tyreWear()
    {
        QFETCH(double, remaining);
        QFETCH(QString, value);
        QFETCH(QString, word);
        QFETCH(QString, colour);
        const TyreRow row = tyreWearRow(remaining);
        QCOMPARE(row.value, value);
        QCOMPARE(row.word, word);
        QCOMPARE(row.colour, colour);
        // The fill is expected to be the remaining fraction clamped to 0..1, so -0.2 gives 0 and
        // 1.3 gives 1.
        QCOMPARE(row.fill, std::clamp(remaining, 0.0, 1.0));
    }

    void wearFooter()
    {
        // A laps text ending in 32767 gives the practice footer and ignores the lap counts passed;
        // any other text shows the front count, then the rear.
        QCOMPARE(tyreWearFooter(QStringLiteral("3/32767"), 2, 1), QStringLiteral("🧮 Practice Session — Inactive"));
        QCOMPARE(tyreWearFooter(QStringLiteral("5/20"), 4, 2), QStringLiteral("🧮 Laps: Front 4 / Rear 2"));
    }

    // 0.5 rounds up to Dry while 0.49 stays Unknown; negative and NaN inputs fall back to Unknown
    // too.
    void wetness_data()
    {
        QTest::addColumn<double>("wetness");
        QTest::addColumn<QString>("name");
        QTest::newRow("0 unknown") << 0.0 << "Unknown";
        QTest::newRow("0.5 rounds up to dry") << 0.5 << "Dry";
        QTest::newRow("0.49 unknown") << 0.49 << "Unknown";
        QTest::newRow("2.5 very lightly wet") << 2.5 << "Very Lightly Wet";
        QTest::newRow("4 lightly wet") << 4.0 << "Lightly Wet";
        QTest::newRow("5 moderately wet") << 5.0 << "Moderately Wet";
        QTest::newRow("7.8 extremely wet") << 7.8 << "Extremely Wet";
        QTest::newRow("-3 unknown") << -3.0 << "Unknown";
        QTest::newRow("NaN unknown") << std::numeric_limits<double>::quiet_NaN() << "Unknown";
    }
    void wetness()
    {
        QFETCH(double, wetness);
        QFETCH(QString, name);
        QCOMPARE(getWetnessString(wetness), name);
    }

    void conditionTexts()
    {
        // Celsius to Fahrenheit with one decimal: 20 becomes 68.0 and 36.5 becomes 36.5 × 1.8 + 32
        // = 97.7.
        QCOMPARE(fahrenheitText(20), QStringLiteral("68.0°F"));
        QCOMPARE(fahrenheitText(-40), QStringLiteral("-40.0°F"));
        QCOMPARE(fahrenheitText(36.5), QStringLiteral("97.7°F"));
        QCOMPARE(humidityText(48.4), QStringLiteral("48%"));
        // Speed keeps one decimal (3.25 shows 3.3) and direction is rounded to whole degrees
        // (270.4 shows 270).
        QCOMPARE(windText(3.25, 270.4), QStringLiteral("3.3 mph • 270°"));
        QCOMPARE(skiesText(0), QStringLiteral("Clear"));
        QCOMPARE(skiesText(1), QStringLiteral("Partly Cloudy"));
        QCOMPARE(skiesText(2), QStringLiteral("Mostly Cloudy"));
        QCOMPARE(skiesText(3), QStringLiteral("Overcast"));
        // Only sky codes 0 to 3 have names; 5 and -1 both give Unknown.
        QCOMPARE(skiesText(5), QStringLiteral("Unknown"));
        QCOMPARE(skiesText(-1), QStringLiteral("Unknown"));
    }

    // A text may name several flags separated by commas, and the rows fix the precedence: One Lap
    // To Green beats Green, Black beats Disqualify, Repair beats Furled, and Checkered with White
    // or Green takes the second colour. Caution, None and empty text stay grey.
    void flagColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("one lap to green") << "One Lap To Green" << colour::kGreen700;
        QTest::newRow("green held") << "Green Held" << colour::kGreen400;
        QTest::newRow("green") << "Green" << colour::kGreenAccent;
        QTest::newRow("caution") << "Caution" << colour::kGrey600;
        QTest::newRow("none") << "None" << colour::kGrey600;
        QTest::newRow("empty") << "" << colour::kGrey600;
        // Upper case, as the overlay hands it over.
        QTest::newRow("checkered alone is not red") << "CHECKERED" << colour::kWhite70;
        QTest::newRow("checkered and white") << "CHECKERED, WHITE" << colour::kWhite;
        QTest::newRow("checkered and green") << "CHECKERED, GREEN" << colour::kGreenAccent;
        QTest::newRow("yellow and blue") << "Yellow, Blue" << colour::kAmberAccent;
        QTest::newRow("yellow waving") << "Yellow Waving" << colour::kAmberAccent;
        QTest::newRow("caution waving") << "Caution, Caution Waving" << colour::kGrey600;
        QTest::newRow("red") << "Red" << colour::kRedAccent;
        QTest::newRow("blue") << "Blue" << colour::kBlueAccent;
        QTest::newRow("black") << "Black" << colour::kBlack;
        QTest::newRow("disqualify") << "Black, Disqualify" << colour::kBlack;
        QTest::newRow("disqualify alone") << "Disqualify" << colour::kDeepOrange;
        QTest::newRow("debris") << "Debris" << colour::kBrown;
        QTest::newRow("crossed") << "Crossed" << colour::kPurpleAccent;
        QTest::newRow("random waving") << "Random Waving" << colour::kIndigoAccent;
        QTest::newRow("repair before furled") << "Furled, Repair" << colour::kCyan;
        QTest::newRow("furled") << "Furled" << colour::kTeal;
        QTest::newRow("10 to go") << "10 To Go" << colour::kDeepPurple;
        QTest::newRow("5 to go") << "5 To Go" << colour::kDeepPurpleAccent;
        QTest::newRow("one lap to green wins over green") << "Green, One Lap To Green" << colour::kGreen700;
    }
    void flagColour()
    {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        // getFlagColor returns the colour name, compared as a string against the palette constant.
        QCOMPARE(getFlagColor(text), colour);
    }

    // ---- the model over a page state ----

    void modelRows()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.carLeftRight = QStringLiteral("5");
        state.tireTempLF = 149.9;
        state.tireTempRR = 230;
        state.trackName = QStringLiteral("Road Atlanta");
        state.trackTemp = 20;
        state.airTemp = 24;
        state.humidity = 48;
        state.windSpeed = 3.2;
        state.windDirection = 100.4;
        state.skies = 1;
        state.trackWetness = 7.8;
        state.wetDeclared = true;
        CarTrackOverlayModel model;
        // No rebuild is called before the checks, so the model is expected to read the state as
        // soon as it is attached.
        model.setPageState(&state);

        // Code 5 gives a warning on the left only, as in the proximity table.
        QCOMPARE(model.proximityLeft(), QStringLiteral("warning"));
        QCOMPARE(model.proximityLeftLabel(), QStringLiteral("LEFT ⚠️"));
        QCOMPARE(model.proximityRight(), QStringLiteral("idle"));
        // Heat rows run LF first and RR fourth; 149.9 reads COLD and 230 reads HOT by the heat
        // bands.
        const OverlayRowModel& heat = *model.heatRows();
        QCOMPARE(heat.count(), 4);
        QCOMPARE(heat.value(0, QStringLiteral("label")).toString(), QStringLiteral("LF"));
        QCOMPARE(heat.value(0, QStringLiteral("word")).toString(), QStringLiteral("COLD"));
        QCOMPARE(heat.value(3, QStringLiteral("label")).toString(), QStringLiteral("RR"));
        QCOMPARE(heat.value(3, QStringLiteral("value")).toString(), QStringLiteral("230.0°F"));
        QCOMPARE(heat.value(3, QStringLiteral("word")).toString(), QStringLiteral("HOT"));

        QStringList conditions;
        // Joining label and value lets one comparison check every condition row and their order:
        // track 20 gives 68.0°F, air 24 gives 75.2°F, wind 3.2 at 100.4 gives "3.2 mph • 100°".
        for (int i = 0; i < model.conditionRows()->count(); ++i)
            conditions << model.conditionRows()->value(i, QStringLiteral("label")).toString() + QLatin1Char('=') +
                    model.conditionRows()->value(i, QStringLiteral("value")).toString();
        QCOMPARE(conditions, (QStringList{"Track Temp=68.0°F", "Air Temp=75.2°F", "Humidity=48%",
                                          "Wind=3.2 mph • 100°", "Skies=Partly Cloudy", "Wetness=Extremely Wet",
                                          "Declared Wet=Yes"}));
        QCOMPARE(model.trackName(), QStringLiteral("Road Atlanta"));
    }

    void wearRowsAndResetButtons()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.lapsRemaining = QStringLiteral("9/20");
        CarTrackOverlayModel model;
        model.setPageState(&state);
        // No laps on an axle: its tyres are new.
        QCOMPARE(model.wearRows()->value(0, QStringLiteral("value")).toString(), QStringLiteral("100%"));
        QCOMPARE(model.wearRows()->value(0, QStringLiteral("word")).toString(), QStringLiteral("FRESH"));

        state.tires.frontTireLaps = 130;
        state.tires.rearTireLaps = 130;
        state.tires.peakTempLF = state.tires.peakTempRF = state.tires.peakTempLR = state.tires.peakTempRR = 230;
        // Tyre fields are plain data, so rebuild is what makes the model recompute its wear rows
        // and footer.
        state.rebuild();
        QCOMPARE(model.wearFooter(), QStringLiteral("🧮 Laps: Front 130 / Rear 130"));
        // With 130 laps and peak 230 on every tyre, the front row is expected at DANGER while the
        // rear row at index 2 is only WORN.
        QCOMPARE(model.wearRows()->value(0, QStringLiteral("word")).toString(), QStringLiteral("DANGER"));
        QCOMPARE(model.wearRows()->value(2, QStringLiteral("word")).toString(), QStringLiteral("WORN"));

        // The spy is attached before both resets so each notice is counted in order.
        QSignalSpy notices(&state, &TelemetryPageState::snackBarRequested);
        // "front" zeroes only the front laps: row 0 returns to 100% while the rear row stays WORN.
        model.resetTireWear(QStringLiteral("front"));
        QCOMPARE(state.frontTireLaps(), 0);
        QCOMPARE(state.rearTireLaps(), 130);
        QCOMPARE(model.wearRows()->value(0, QStringLiteral("value")).toString(), QStringLiteral("100%"));
        QCOMPARE(model.wearRows()->value(2, QStringLiteral("word")).toString(), QStringLiteral("WORN"));
        QCOMPARE(model.wearFooter(), QStringLiteral("🧮 Laps: Front 0 / Rear 130"));
        // "all" zeroes the rear laps as well and sends a second notice.
        model.resetTireWear(QStringLiteral("all"));
        QCOMPARE(state.rearTireLaps(), 0);
        QCOMPARE(notices.count(), 2);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("🔁 FRONT tires reset!"));
        QCOMPARE(notices.at(1).at(0).toString(), QStringLiteral("🔁 ALL tires reset!"));
    }

    // A changed flag text dims the overlay three times over 1.2 s, then it stays bright.
    void flagBlinks()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.flagText = QStringLiteral("Green");
        CarTrackOverlayModel model;
        model.setPageState(&state);
        // Attaching the model records the flag text in upper case and starts one blink for it.
        QCOMPARE(state.lastFlagText, QStringLiteral("GREEN"));
        QCOMPARE(model.flagText(), QStringLiteral("GREEN"));
        QCOMPARE(model.flagColour(), colour::kGreenAccent);
        QCOMPARE(model.runningBlinks(), 1);
        // The first sample is taken at the blink's start, then seven steps of one interval follow:
        // off and on three times, then it stays on.
        QList<bool> phases{model.flagBlinkOn()};
        for (int tick = 0; tick < 7; ++tick) {
            m_clock->advance(CarTrackOverlayModel::kBlinkIntervalMs);
            phases << model.flagBlinkOn();
        }
        QCOMPARE(phases, (QList<bool>{false, true, false, true, false, true, true, true}));
        QCOMPARE(model.runningBlinks(), 0);
        // With the phase on and no blink left the opacity is 0.65.
        QCOMPARE(model.flagOpacity(), 0.65);

        // The same text again (in any case) starts nothing.
        state.flagText = QStringLiteral("GREEN");
        state.rebuild();
        QCOMPARE(model.runningBlinks(), 0);
        QVERIFY(model.flagBlinkOn());

        state.flagText = QStringLiteral("Yellow, Caution");
        // A different text starts a new blink, which begins in its off phase, where the test
        // expects opacity 0.10.
        state.rebuild();
        QCOMPARE(model.runningBlinks(), 1);
        QCOMPARE(model.flagOpacity(), 0.10);
        QCOMPARE(model.flagColour(), colour::kAmberAccent);
    }

    void flagBlinkStopsWhenThePageCloses()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        // The page is opened first so that closing it below has a running blink to stop.
        state.open();
        state.flagText = QStringLiteral("Checkered");
        CarTrackOverlayModel model;
        model.setPageState(&state);
        m_clock->advance(CarTrackOverlayModel::kBlinkIntervalMs);
        QCOMPARE(model.runningBlinks(), 1);
        // The phase one interval in is kept to show that later clock steps leave it untouched once
        // the page is closed.
        const bool phase = state.flagBlinkOn;
        // Attached before close, so any stateChanged from closing or from the timers afterwards
        // would be counted; none is expected.
        QSignalSpy rebuilds(&state, &TelemetryPageState::stateChanged);
        state.close();
        QCOMPARE(model.runningBlinks(), 0);
        m_clock->advance(5 * CarTrackOverlayModel::kBlinkIntervalMs);
        QCOMPARE(state.flagBlinkOn, phase);
        QCOMPARE(rebuilds.count(), 0);
        // A rebuild after closing starts no new blink either.
        state.flagText = QStringLiteral("Green");
        state.rebuild();
        QCOMPARE(model.runningBlinks(), 0);
    }

    void flagChangeDuringABlinkStartsASecondTimer()
    {
        TelemetryPageState state(testing::isolatedTelemetryConfig());
        state.flagText = QStringLiteral("Green");
        CarTrackOverlayModel model;
        model.setPageState(&state);
        // The text changes 300 ms into the first blink; a second timer is started instead of
        // restarting the first.
        m_clock->advance(300);
        state.flagText = QStringLiteral("White");
        state.rebuild();
        QCOMPARE(model.runningBlinks(), 2);
        // 2000 ms reaches past the end of both blinks, the later one having begun at 300 ms, so
        // both have ended and the phase rests on.
        m_clock->advance(2000);
        QCOMPARE(model.runningBlinks(), 0);
        QVERIFY(model.flagBlinkOn());
    }
};

QTEST_MAIN(TestCarTrackOverlays)
#include "tst_car_track_overlays.moc"
