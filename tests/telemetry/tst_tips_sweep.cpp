/*
 * Checks tips::sweepColour against a table of times in milliseconds and the hex colour expected at
 * each. The rows trace one 2500 ms cycle: white at 0, blue at 600, red at 1200, and white again
 * from 1800 through 2499. The rows between those stops expect blended colours.
 */
#include "app/telemetry/tips_sweep.h"

#include <QtTest>

using namespace gridhawk;

class TestTipsSweep : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colourThroughARun_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("colour");
        QTest::newRow("start: white") << 0 << QStringLiteral("#ffffff");
        QTest::newRow("half way to blue") << 300 << QStringLiteral("#a1c4ff");
        QTest::newRow("a step short of blue") << 500 << QStringLiteral("#639dff");
        QTest::newRow("blue") << 600 << QStringLiteral("#448aff");
        QTest::newRow("half way to red") << 900 << QStringLiteral("#a26ea8");
        QTest::newRow("red") << 1200 << QStringLiteral("#ff5252");
        QTest::newRow("white again") << 1800 << QStringLiteral("#ffffff");
        QTest::newRow("resting") << 2000 << QStringLiteral("#ffffff");
        QTest::newRow("last moment of the rest") << 2499 << QStringLiteral("#ffffff");
        // A time past the cycle (3100) and one before zero (-1900, which is -1900 + 2500 = 600)
        // both expect blue, so the cycle repeats in both directions of time.
        QTest::newRow("next run") << 2500 + 600 << QStringLiteral("#448aff");
        QTest::newRow("before the start") << -1900 << QStringLiteral("#448aff");
    }
    void colourThroughARun()
    {
        QFETCH(int, ms);
        QFETCH(QString, colour);
        QCOMPARE(tips::sweepColour(ms), colour);
    }
};

QTEST_GUILESS_MAIN(TestTipsSweep)
#include "tst_tips_sweep.moc"
