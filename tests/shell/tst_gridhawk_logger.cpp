/*
 * Checks a logger that appends time-stamped lines to a file in the working directory. When the
 * next line would pass a byte limit read from the app config, the logger first moves the file's
 * content to an older file. Each test runs in the shared temporary directory with both log files
 * removed and a cleared config installed through setAppConfig; where stamps are compared, a manual
 * clock is also installed through setAppClock, and cleanup uninstalls both and restores the
 * directory. Helpers read a file back as lines and build expected lines of equal length, so byte
 * limits can be set in whole lines. The cases cover stamp formatting, reports, clearing,
 * unwritable files, rotation edges, the limit's default and a rotation that cannot move the file.
 */
#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "platform/core/app_config.h"
#include "tests/support/manual_clock.h"

#include <QtTest>

using namespace gridhawk;

class TestGridhawkLogger : public QObject {
    Q_OBJECT
private:
    // One directory serves every test of the object, so init deletes the two log files instead of
    // relying on a fresh folder.
    QTemporaryDir m_dir;
    // Restored in cleanup so the runner and later tests do not stay inside the temporary
    // directory.
    QString m_previousDir;
    // Installed as the app config in init; tests set "log.maxBytes" on it to drive rotation.
    AppConfig m_config;

    static QStringList linesOf(const QString& fileName)
    {
        QFile file(fileName);
        // A missing file reads as no lines, which the rotation cases rely on when no older file
        // was made.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        // Dropping the final newline keeps "a\nb\n" as two lines instead of three with an empty
        // last one, and an empty file gives an empty list rather than one empty string.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // This const overload reads the current file; the two-argument overload below writes lines
    // instead.
    QStringList logLines() const { return linesOf(GridhawkLogger::fileName()); }
    QStringList olderLines() const { return linesOf(GridhawkLogger::olderFileName()); }

    // Lines of one length ("[<time>] line 1" ... "line 9"), so limits can be set in whole lines.
    static QString message(int n) { return QStringLiteral("line %1").arg(n); }
    // Carries the manual clock's start time, so it matches only lines logged before the clock is
    // advanced.
    static QString expectedLine(int n) { return QStringLiteral("[2026-12-14T15:00:00.000] ") + message(n); }
    static qint64 lineBytes() { return expectedLine(1).toUtf8().size() + 1; }
    static QStringList expectedLines(int first, int last)
    {
        QStringList lines;
        for (int n = first; n <= last; ++n)
            lines << expectedLine(n);
        return lines;
    }
    void logLines(int first, int last)
    {
        for (int n = first; n <= last; ++n)
            GridhawkLogger::log(message(n));
    }

private Q_SLOTS:
    void init()
    {
        m_previousDir = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QFile::remove(GridhawkLogger::fileName());
        QFile::remove(GridhawkLogger::olderFileName());
        // Clearing leaves "log.maxBytes" unset, so each test starts from the default limit unless
        // it sets one.
        m_config.clear();
        setAppConfig(&m_config);
    }
    void cleanup()
    {
        // The manual clocks are locals of the test functions, so the global pointer must not reach
        // into the next test.
        setAppConfig(nullptr);
        setAppClock(nullptr);
        QDir::setCurrent(m_previousDir);
    }

    void timeFormat_data()
    {
        QTest::addColumn<int>("millis");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expectedTime");
        // Milliseconds always print with three digits; six digits appear only when microseconds
        // are nonzero, as the last two rows show.
        QTest::newRow("whole second") << 0 << 0 << QStringLiteral("2026-03-05T07:08:09.000");
        QTest::newRow("milliseconds") << 42 << 0 << QStringLiteral("2026-03-05T07:08:09.042");
        QTest::newRow("microseconds") << 42 << 7 << QStringLiteral("2026-03-05T07:08:09.042007");
        QTest::newRow("micro only") << 0 << 120 << QStringLiteral("2026-03-05T07:08:09.000120");
    }
    void timeFormat()
    {
        QFETCH(int, millis);
        QFETCH(int, micros);
        QFETCH(QString, expectedTime);
        // Building the instant from local time keeps the expected text the same in any time zone,
        // as formatLine prints local time; for 42 ms and 7 µs the value is the milliseconds times
        // 1000 plus 7, printed as ".042007".
        const QDateTime local(QDate(2026, 3, 5), QTime(7, 8, 9, millis));
        const qint64 epochMicros = local.toMSecsSinceEpoch() * 1000 + micros;
        QCOMPARE(GridhawkLogger::formatLine(epochMicros, QStringLiteral("hello")),
                 QStringLiteral("[") + expectedTime + QStringLiteral("] hello"));
    }

    void emptyMessageEndsWithBracketAndBlank()
    {
        // Only the ending is checked, so the zone-dependent stamp for instant zero does not
        // matter.
        QVERIFY(GridhawkLogger::formatLine(0, QString()).endsWith(QStringLiteral("] ")));
    }

    void logAppendsOneLinePerCallInOrder()
    {
        testing::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        setAppClock(&clock);
        GridhawkLogger::log(QStringLiteral("🔄 first"));
        // Advancing 5 ms shows in the second line's stamp as ".005".
        clock.advance(5);
        GridhawkLogger::log(QStringLiteral("✅ second"));
        QCOMPARE(logLines(), (QStringList{QStringLiteral("[2026-12-14T15:00:00.000] 🔄 first"),
                                          QStringLiteral("[2026-12-14T15:00:00.005] ✅ second")}));
    }

    // A report of several lines: one time-stamped line of the file per item, and a line break
    // inside an item (a value from outside) escaped within its line.
    void reportIsOneLinePerItem()
    {
        testing::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        setAppClock(&clock);
        // The second item holds a line break followed by text shaped like a stamp; the expected
        // output has a literal backslash-n there, so reading the file back cannot show it as a
        // separate entry. Both items share one stamp.
        GridhawkLogger::log(QStringList{QStringLiteral("📡 Snapshot:"),
                                        QStringLiteral("🚗 Car → Mazda\n[2026-12-15T00:00:00.000] forged")});
        QCOMPARE(logLines(), (QStringList{QStringLiteral("[2026-12-14T15:00:00.000] 📡 Snapshot:"),
                                          QStringLiteral("[2026-12-14T15:00:00.000] 🚗 Car → Mazda\\n[2026-12-15T00:00:00.000] forged")}));
    }

    void clearLogWithoutFileCreatesNone()
    {
        // Clearing a log that does not exist must not create an empty file.
        GridhawkLogger::clearLog();
        QVERIFY(!QFile::exists(GridhawkLogger::fileName()));
    }

    void clearLogEmptiesTheFile()
    {
        GridhawkLogger::log(QStringLiteral("something"));
        QVERIFY(QFileInfo(GridhawkLogger::fileName()).size() > 0);
        GridhawkLogger::clearLog();
        QVERIFY(QFile::exists(GridhawkLogger::fileName()));
        // Clearing truncates to zero bytes but keeps the file.
        QCOMPARE(QFileInfo(GridhawkLogger::fileName()).size(), 0);
    }

    void unwritableFileIsIgnored()
    {
        testing::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        setAppClock(&clock);
        // A folder in the log file's place makes every open fail, as a locked file does; a tiny
        // limit shows that rotation does not move it either.
        m_config.set(QStringLiteral("log.maxBytes"), 1);
        QVERIFY(QDir().mkdir(GridhawkLogger::fileName()));
        GridhawkLogger::clearLog();
        GridhawkLogger::log(QStringLiteral("lost"));
        // Nothing was written anywhere else, and the obstacle is left as it was.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{GridhawkLogger::fileName()});
        QVERIFY(QDir(GridhawkLogger::fileName()).isEmpty());
        // rmdir succeeds only on an empty folder, so this also confirms nothing was written inside
        // it.
        QVERIFY(QDir().rmdir(GridhawkLogger::fileName()));
        // Once the file can be opened again the next line is written, and the lost one is not
        // kept back to be written late.
        clock.advance(5);
        GridhawkLogger::log(QStringLiteral("back"));
        // Only "back" is in the file, stamped with the advanced clock.
        QCOMPARE(logLines(), QStringList{QStringLiteral("[2026-12-14T15:00:00.005] back")});
    }

    void rotationBoundary_data()
    {
        QTest::addColumn<qint64>("limitBytesOver");  // limit = 3 lines + this
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("olderCount");
        // With 33-byte lines a 99-byte limit holds three lines exactly, and the fourth would make
        // 132, so the first three move out; at 98 bytes the third line would reach 99, so two
        // rotate; at 100 the fourth still overflows.
        QTest::newRow("exactly at the limit") << qint64(0) << 3 << 0;
        QTest::newRow("one line past the limit") << qint64(0) << 4 << 3;
        QTest::newRow("one byte short of the third line") << qint64(-1) << 3 << 2;
        QTest::newRow("room for one more byte only") << qint64(1) << 4 << 3;
    }
    void rotationBoundary()
    {
        QFETCH(qint64, limitBytesOver);
        QFETCH(int, written);
        QFETCH(int, olderCount);
        testing::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        setAppClock(&clock);
        m_config.set(QStringLiteral("log.maxBytes"), 3 * lineBytes() + limitBytesOver);

        logLines(1, written);

        QCOMPARE(QFile::exists(GridhawkLogger::olderFileName()), olderCount > 0);
        QCOMPARE(olderLines(), expectedLines(1, olderCount));
        QCOMPARE(logLines(), expectedLines(olderCount + 1, written));
        // While lines are shorter than the limit, the current file never exceeds it after a write.
        QVERIFY(QFileInfo(GridhawkLogger::fileName()).size() <= 3 * lineBytes() + limitBytesOver);
    }

    void rotationKeepsTheNewestLinesInOrder()
    {
        // Seven lines through a three-line limit rotate twice: the second rotation replaces the
        // first older file, and the two files together hold the newest lines with none missing.
        testing::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        setAppClock(&clock);
        m_config.set(QStringLiteral("log.maxBytes"), 3 * lineBytes());
        logLines(1, 7);
        QCOMPARE(olderLines(), expectedLines(4, 6));
        QCOMPARE(logLines(), expectedLines(7, 7));
    }

    void lineLongerThanTheLimitIsWrittenWhole()
    {
        // Ten bytes is shorter than any stamped line.
        m_config.set(QStringLiteral("log.maxBytes"), 10);
        const QString longMessage(40, QLatin1Char('x'));
        GridhawkLogger::log(longMessage);
        // An empty current file is not rotated even when its one line overflows the limit, so the
        // line is written whole rather than split or dropped.
        QVERIFY(!QFile::exists(GridhawkLogger::olderFileName()));
        QCOMPARE(logLines().size(), 1);
        QVERIFY(logLines().constFirst().endsWith(QStringLiteral("] ") + longMessage));

        // The next line finds content over the limit and rotates the long line into the older
        // file.
        GridhawkLogger::log(QStringLiteral("next"));
        QCOMPARE(olderLines().size(), 1);
        QVERIFY(olderLines().constFirst().endsWith(longMessage));
        QCOMPARE(logLines().size(), 1);
        QVERIFY(logLines().constFirst().endsWith(QStringLiteral("] next")));
    }

    void limitDefaultsTo20MB_data()
    {
        QTest::addColumn<QVariant>("configured");
        QTest::addColumn<qint64>("expected");
        // Unset, zero and negative values fall back to 20,000,000 bytes, a decimal figure.
        QTest::newRow("unset") << QVariant() << qint64(20000000);
        QTest::newRow("zero") << QVariant(0) << qint64(20000000);
        QTest::newRow("negative") << QVariant(-5) << qint64(20000000);
        // A config read from JSON holds numbers as doubles, and a whole double is accepted.
        QTest::newRow("number from JSON") << QVariant(1048576.0) << qint64(1048576);
        // Five billion does not fit a 32-bit int, so the value must be read as 64-bit.
        QTest::newRow("beyond 32 bits") << QVariant(qint64(5000000000)) << qint64(5000000000);
    }
    void limitDefaultsTo20MB()
    {
        QFETCH(QVariant, configured);
        QFETCH(qint64, expected);
        if (configured.isValid())
            m_config.set(QStringLiteral("log.maxBytes"), configured);
        QCOMPARE(GridhawkLogger::maxBytes(), expected);
    }

    void olderFileThatCannotBeReplacedLosesNoLine()
    {
        // A folder in the older file's place makes the move fail: the lines stay in the current
        // file rather than being dropped.
        testing::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        setAppClock(&clock);
        m_config.set(QStringLiteral("log.maxBytes"), 2 * lineBytes());
        QDir().mkdir(GridhawkLogger::olderFileName());
        // Both rotations fail on the folder, and each line is still appended, so the current file
        // ends past the limit with all four lines.
        logLines(1, 4);
        QCOMPARE(logLines(), expectedLines(1, 4));
        QVERIFY(QFileInfo(GridhawkLogger::olderFileName()).isDir());
        // Removing the folder matters because the temporary directory is shared and init only
        // removes files.
        QDir().rmdir(GridhawkLogger::olderFileName());
    }
};

// Runs with a core application only, as the logger needs no GUI.
QTEST_GUILESS_MAIN(TestGridhawkLogger)
#include "tst_gridhawk_logger.moc"
