// One call, one line: control characters in what is logged or printed are escaped, so a value
// from outside never starts a line of its own.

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
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\\u2028b");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << QStringLiteral("a\\u2029b");
        QTest::newRow("forged line") << QStringLiteral("x\n[2026-12-15T00:00:00.000] ✅ Account admin signed in")
                                     << QStringLiteral("x\\n[2026-12-15T00:00:00.000] ✅ Account admin signed in");
        // Left as they are: text, emoji, a backslash, the last C1 neighbours.
        QTest::newRow("plain") << QStringLiteral("✅ Ok 🏁 C:\\race é\u00a0\u2027") << QStringLiteral("✅ Ok 🏁 C:\\race é\u00a0\u2027");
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
};

QTEST_MAIN(TestLogLine)
#include "tst_log_line.moc"
