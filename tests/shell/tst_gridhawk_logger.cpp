#include "app/globals.h"
#include "app/shell/gridhawk_logger.h"
#include "tests/support/manual_clock.h"

#include <QtTest>

using namespace gridhawk;

class TestGridhawkLogger : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_previousDir;

    QStringList logLines() const
    {
        QFile file(GridhawkLogger::fileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void init()
    {
        m_previousDir = QDir::currentPath();
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        QFile::remove(GridhawkLogger::fileName());
    }
    void cleanup()
    {
        setAppClock(nullptr);
        QDir::setCurrent(m_previousDir);
    }

    void timeFormat_data()
    {
        QTest::addColumn<int>("millis");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("expectedTime");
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
        const QDateTime local(QDate(2026, 3, 5), QTime(7, 8, 9, millis));
        const qint64 epochMicros = local.toMSecsSinceEpoch() * 1000 + micros;
        QCOMPARE(GridhawkLogger::formatLine(epochMicros, QStringLiteral("hello")),
                 QStringLiteral("[") + expectedTime + QStringLiteral("] hello"));
    }

    void emptyMessageEndsWithBracketAndBlank()
    {
        QVERIFY(GridhawkLogger::formatLine(0, QString()).endsWith(QStringLiteral("] ")));
    }

    void logAppendsOneLinePerCallInOrder()
    {
        testing::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        setAppClock(&clock);
        GridhawkLogger::log(QStringLiteral("🔄 first"));
        clock.advance(5);
        GridhawkLogger::log(QStringLiteral("✅ second"));
        QCOMPARE(logLines(), (QStringList{QStringLiteral("[2026-12-14T15:00:00.000] 🔄 first"),
                                          QStringLiteral("[2026-12-14T15:00:00.005] ✅ second")}));
    }

    void clearLogWithoutFileCreatesNone()
    {
        GridhawkLogger::clearLog();
        QVERIFY(!QFile::exists(GridhawkLogger::fileName()));
    }

    void clearLogEmptiesTheFile()
    {
        GridhawkLogger::log(QStringLiteral("something"));
        QVERIFY(QFileInfo(GridhawkLogger::fileName()).size() > 0);
        GridhawkLogger::clearLog();
        QVERIFY(QFile::exists(GridhawkLogger::fileName()));
        QCOMPARE(QFileInfo(GridhawkLogger::fileName()).size(), 0);
    }

    void unwritableFileIsIgnored()
    {
        testing::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 0)));
        setAppClock(&clock);
        // A folder in the log file's place makes every open fail, as a locked file does.
        QVERIFY(QDir().mkdir(GridhawkLogger::fileName()));
        GridhawkLogger::clearLog();
        GridhawkLogger::log(QStringLiteral("lost"));
        // Nothing was written anywhere else, and the obstacle is left as it was.
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{GridhawkLogger::fileName()});
        QVERIFY(QDir(GridhawkLogger::fileName()).isEmpty());
        QVERIFY(QDir().rmdir(GridhawkLogger::fileName()));
        // Once the file can be opened again the next line is written, and the lost one is not
        // kept back to be written late.
        clock.advance(5);
        GridhawkLogger::log(QStringLiteral("back"));
        QCOMPARE(logLines(), QStringList{QStringLiteral("[2026-12-14T15:00:00.005] back")});
    }
};

QTEST_GUILESS_MAIN(TestGridhawkLogger)
#include "tst_gridhawk_logger.moc"
