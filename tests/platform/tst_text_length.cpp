// Text lengths as the back ends count them: characters (code points), so an emoji is one.

#include "platform/core/text_length.h"

#include <QtTest>

using namespace gridhawk;

class TestTextLength : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void counts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("firstThree");  // UTF-16 units of the first three characters
        QTest::newRow("letters") << QStringLiteral("abcd") << 4 << 3;
        QTest::newRow("emoji") << QStringLiteral("🏁🏎🏁🏎") << 4 << 6;
        QTest::newRow("mixed") << QStringLiteral("a🏁b") << 3 << 4;
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83C)) + QStringLiteral("ab") << 3 << 3;
        QTest::newRow("lone low surrogate") << QStringLiteral("a") + QString(QChar(0xDFC1)) << 2 << 2;
        QTest::newRow("empty") << QString() << 0 << 0;
    }
    void counts()
    {
        QFETCH(QString, text);
        QFETCH(int, characters);
        QFETCH(int, firstThree);
        QCOMPARE(characterCount(text), characters);
        QCOMPARE(leftCharacters(text, 3), text.left(firstThree));
    }

    // A field over its limit removes what was typed last, before the cursor, never half an emoji.
    void typedOverflow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("start");
        QTest::newRow("within") << QStringLiteral("🏁🏁") << 4 << 2 << 4;
        QTest::newRow("one emoji over at the end") << QStringLiteral("🏁🏁🏎") << 6 << 2 << 4;
        QTest::newRow("two emoji pasted in the middle") << QStringLiteral("ab🏁🏁c") << 6 << 3 << 2;
        QTest::newRow("emoji typed in the middle") << QStringLiteral("ab🏎c") << 4 << 3 << 2;
        QTest::newRow("nothing before the cursor") << QStringLiteral("abc") << 0 << 2 << 0;
    }
    void typedOverflow()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, max);
        QFETCH(int, start);
        QCOMPARE(typedOverflowStart(text, cursor, max), start);
    }
};

QTEST_MAIN(TestTextLength)
#include "tst_text_length.moc"
