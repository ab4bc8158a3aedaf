// One call, one line: control characters (and the backslash) in what is logged or printed are
// escaped, so a value from outside never starts a line of its own; a report of several lines keeps
// its own line breaks, one console line per item.

#include "platform/core/console.h"
#include "platform/core/log_line.h"

#include <QtTest>

using namespace gridhawk;

namespace {
QStringList g_printed;
void capture(const QString& line)
{
    g_printed << line;
}
}  // namespace

class TestLogLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("a\\rb");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
        QTest::newRow("escape") << QStringLiteral("a\x1b[2Jb") << QStringLiteral("a\\x1b[2Jb");
        QTest::newRow("nul") << QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b") << QStringLiteral("a\\x00b");
        QTest::newRow("delete") << QStringLiteral("a\x7f") << QStringLiteral("a\\x7f");
        QTest::newRow("next line (C1)") << QStringLiteral("a\u0085b") << QStringLiteral("a\\x85b");
        QTest::newRow("last C1 (U+009F)") << QStringLiteral("a\u009fb") << QStringLiteral("a\\x9fb");
        QTest::newRow("backslash") << QStringLiteral("C:\\race") << QStringLiteral("C:\\\\race");
        // A value's own backslash and "n" stay apart from an escaped line break.
        QTest::newRow("backslash n, not a break") << QStringLiteral("a\\nb") << QStringLiteral("a\\\\nb");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\\u2028b");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QStringLiteral("a\\u2029b");
        QTest::newRow("forged line") << QStringLiteral("x\n[2026-12-15T00:00:00.000] ✅ Account admin signed in")
                                     << QStringLiteral("x\\n[2026-12-15T00:00:00.000] ✅ Account admin signed in");
        // Left as they are: text, emoji, the neighbours of the escaped ranges.
        QTest::newRow("plain") << QStringLiteral("✅ Ok 🏁 C:/race~ é\u00a0\u2027") << QStringLiteral("✅ Ok 🏁 C:/race~ é\u00a0\u2027");
        QTest::newRow("empty") << QString() << QString();
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(oneLogLine(text), line);
        g_printed.clear();
        setConsoleSink(&capture);
        printLine(text);
        setConsoleSink(nullptr);
        QCOMPARE(g_printed, QStringList{line});
    }

    // A report's own lines stay lines; a line break inside one of its values is escaped there.
    void reportKeepsItsLines()
    {
        g_printed.clear();
        setConsoleSink(&capture);
        printLines({QStringLiteral("📡 Snapshot:"), QStringLiteral("🚗 Car → Mazda\n[2026-12-15T00:00:00.000] forged"),
                    QString(), QStringLiteral("🏁 Last")});
        setConsoleSink(nullptr);
        QCOMPARE(g_printed, (QStringList{QStringLiteral("📡 Snapshot:"),
                                         QStringLiteral("🚗 Car → Mazda\\n[2026-12-15T00:00:00.000] forged"), QString(),
                                         QStringLiteral("🏁 Last")}));
    }
};

QTEST_MAIN(TestLogLine)
#include "tst_log_line.moc"
