// Text lengths as users count them: user-perceived characters (grapheme clusters), so a flag, a
// family emoji or a letter with its accent is one; never cut inside one.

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
        QTest::newRow("flags") << QStringLiteral("🇩🇪🇫🇷🇮🇹🇪🇸") << 4 << 12;
        QTest::newRow("flag and family in a title") << QStringLiteral("🇩🇪 Flag wheel 👨‍👩‍👧 base") << 19 << 6;
        QTest::newRow("family first") << QStringLiteral("👨‍👩‍👧ab") << 3 << 10;
        QTest::newRow("accent as a combining mark") << QStringLiteral("e\u0301e\u0301e\u0301e") << 4 << 6;
        QTest::newRow("skin tone and keycap") << QStringLiteral("👍🏽1️⃣🏳️‍🌈x") << 4 << 13;
        QTest::newRow("odd regional indicator") << QStringLiteral("🇩🇪🇫") << 2 << 6;
        // Qt 6.4's own boundary finder splits a flag that follows an emoji.
        QTest::newRow("flag after an emoji") << QStringLiteral("🏁🇩🇪🏁") << 3 << 8;
        QTest::newRow("flags after a family") << QStringLiteral("👨‍👩‍👧🇩🇪🇫🇷🇮") << 4 << 16;
        QTest::newRow("flag after an accent") << QStringLiteral("e\u0301🇩🇪🇫🇷") << 3 << 10;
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
        // At a limit of 3, typing one more flag takes the whole flag out, not its second letter.
        QTest::newRow("flag typed at the limit") << QStringLiteral("ab🇩🇪🇫🇷") << 10 << 3 << 6;
        QTest::newRow("flags pasted in the middle") << QStringLiteral("a🇩🇪🇫🇷bc") << 9 << 3 << 1;
        QTest::newRow("family pasted over the limit") << QStringLiteral("ab👨‍👩‍👧") << 10 << 2 << 2;
        QTest::newRow("family and flag within") << QStringLiteral("👨‍👩‍👧🇩🇪") << 12 << 2 << 12;
        QTest::newRow("flag after an emoji typed at the limit") << QStringLiteral("🏁🇩🇪") << 6 << 1 << 2;
    }
    void typedOverflow()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, max);
        QFETCH(int, start);
        const qsizetype from = typedOverflowStart(text, cursor, max);
        QCOMPARE(from, start);
        // What is left fits and keeps every character it had whole.
        const QString left = text.left(from) + text.mid(cursor);
        QVERIFY(characterCount(left) <= max || from == 0);
        QCOMPARE(text.left(from), leftCharacters(text, characterCount(text.left(from))));
    }

    // Passwords keep counting code points, as the shared server's password rule does.
    void passwordLengthCountsCodePoints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("codePoints");
        QTest::newRow("letters") << QStringLiteral("abcdef") << 6;
        QTest::newRow("three emoji") << QStringLiteral("🏁🏎🏁") << 3;
        QTest::newRow("a family is five") << QStringLiteral("👨‍👩‍👧") << 5;
        QTest::newRow("lone surrogate") << QString(QChar(0xD83C)) + QStringLiteral("a") << 2;
    }
    void passwordLengthCountsCodePoints()
    {
        QFETCH(QString, text);
        QFETCH(int, codePoints);
        QCOMPARE(codePointCount(text), codePoints);
    }
};

QTEST_MAIN(TestTextLength)
#include "tst_text_length.moc"
