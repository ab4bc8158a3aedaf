// Text lengths as users count them: user-perceived characters (grapheme clusters), so a flag, a
// family emoji or a letter with its accent is one; never cut inside one.

#include "platform/core/text_length.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace gridhawk;
using namespace Qt::Literals::StringLiterals;

namespace {

// Pieces random texts are made of: the scripts and emoji sequences where counting goes wrong
// most easily, each piece on its own or run into the pieces around it.
const QStringList& textPieces()
{
    static const QStringList pieces = {
        // letters, spaces, line ends
        u"a"_s, u"Z"_s, u" "_s, u"7"_s, u"\r"_s, u"\n"_s,
        // Devanagari: consonants, virama, nukta, vowel signs, signs, joiners
        u"क"_s, u"ष"_s, u"न"_s, u"स"_s, u"त"_s, u"\u094D"_s, u"\u093C"_s, u"ि"_s, u"ी"_s, u"े"_s, u"ो"_s,
        u"ं"_s, u"ँ"_s, u"अ"_s, u"\u200D"_s, u"\u200C"_s,
        // Bengali
        u"ক"_s, u"ষ"_s, u"র"_s, u"\u09CD"_s, u"া"_s, u"ি"_s, u"ে"_s, u"ঁ"_s, u"\u09BC"_s,
        // Thai
        u"ก"_s, u"ข"_s, u"\u0E31"_s, u"\u0E34"_s, u"\u0E48"_s, u"\u0E49"_s, u"\u0E33"_s, u"เ"_s,
        // Hangul: leading, vowel and trailing jamo, syllables
        u"\u1100"_s, u"\u1101"_s, u"\u1161"_s, u"\u1162"_s, u"\u11A8"_s, u"\u11A9"_s, u"가"_s, u"각"_s, u"한"_s,
        // emoji, skin tone modifiers, variation selectors, keycap
        u"😀"_s, u"👍"_s, u"👨"_s, u"👩"_s, u"👧"_s, u"🏁"_s, u"🏎"_s, u"❤"_s, u"☺"_s, u"🏃"_s,
        u"🏻"_s, u"🏽"_s, u"🏿"_s, u"\uFE0F"_s, u"\uFE0E"_s, u"\u20E3"_s, u"#"_s,
        u"👨\u200D👩\u200D👧"_s, u"🏳\uFE0F\u200D🌈"_s, u"👍🏽"_s,
        // regional indicators, one by one and as flags, and a subdivision flag's tags
        u"🇩"_s, u"🇪"_s, u"🇫"_s, u"🇷"_s, u"🇩🇪"_s, u"🏴"_s, u"\U000E0067"_s, u"\U000E0062"_s, u"\U000E007F"_s,
        // combining marks, also after emoji
        u"\u0301"_s, u"\u0308"_s, u"\u0336"_s, u"\u20DD"_s, u"😀\u0301"_s, u"🏁\u0308\u0301"_s,
    };
    return pieces;
}

QString randomText(QRandomGenerator& random)
{
    const QStringList& pieces = textPieces();
    QString text;
    const int count = random.bounded(1, 13);
    for (int i = 0; i < count; ++i)
        text += pieces.at(random.bounded(int(pieces.size())));
    return text;
}

// The server's count of each text: Intl.Segmenter's graphemes, as its rules count them.
QList<int> serverCounts(const QStringList& texts)
{
    const char script[] = "const g = new Intl.Segmenter('en', { granularity: 'grapheme' });"
                          "let input = ''; process.stdin.setEncoding('utf8');"
                          "process.stdin.on('data', (d) => (input += d));"
                          "process.stdin.on('end', () => process.stdout.write(JSON.stringify("
                          "JSON.parse(input).map((t) => [...g.segment(t)].length))));";
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral("-e"), QString::fromLatin1(script)});
    if (!node.waitForStarted())
        return {};
    node.write(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
    node.closeWriteChannel();
    if (!node.waitForFinished(120000))
        return {};
    QList<int> counts;
    for (const QJsonValue& count : QJsonDocument::fromJson(node.readAllStandardOutput()).array())
        counts << count.toInt();
    return counts;
}

QString codePoints(const QString& text)
{
    QStringList hex;
    for (const char32_t c : text.toUcs4())
        hex << QString::number(c, 16).toUpper();
    return hex.join(u' ');
}

}  // namespace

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
        // Counted as the shared server's segmenter counts them; Qt 6.4's finder broke inside an
        // emoji after Devanagari or Bengali.
        QTest::newRow("emoji after Devanagari") << QStringLiteral("क😀") << 2 << 3;
        QTest::newRow("greeting and emoji") << QStringLiteral("नमस्ते 😀") << 5 << 6;
        QTest::newRow("emoji after a Bengali conjunct") << QStringLiteral("ক্ষ😀a") << 3 << 6;
        QTest::newRow("virama, emoji, virama") << QStringLiteral("क्😀क्😀") << 4 << 6;
        // A conjunct holds across any extending mark, as in the server's Unicode, but not a ZWNJ.
        QTest::newRow("conjunct across a variation selector") << QStringLiteral("स\uFE0F्कa") << 2 << 5;
        QTest::newRow("conjunct across a tag") << QStringLiteral("स्\U000E0062नa") << 2 << 6;
        QTest::newRow("conjunct across a candrabindu") << QStringLiteral("ক্\u0981ষa") << 2 << 5;
        QTest::newRow("two viramas") << QStringLiteral("क््कa") << 2 << 5;
        QTest::newRow("no conjunct across ZWNJ") << QStringLiteral("क्\u200Cषa") << 3 << 5;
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
        // A listing title at its 35 and a bug report name at its 100: within, nothing is cut.
        const QString conjunctEmoji = QStringLiteral("क्😀");
        QTest::newRow("title at its limit after Devanagari") << QString(33, u'a') + conjunctEmoji << 37 << 35 << 37;
        QTest::newRow("name at its limit after Devanagari") << QString(98, u'a') + conjunctEmoji << 102 << 100 << 102;
        // One over: the whole emoji goes, not its second half.
        QTest::newRow("emoji after Devanagari over the limit") << QString(34, u'a') + conjunctEmoji << 38 << 35 << 36;
        QTest::newRow("conjunct and emoji pasted over") << QStringLiteral("ab") + conjunctEmoji + conjunctEmoji << 10 << 3 << 4;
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

    // Random texts from the scripts and emoji sequences above, counted here and by the shared
    // server's segmenter: the counts are the same for every one.
    void countsAsTheServerDoes()
    {
        QRandomGenerator random(45017);
        QStringList texts;
        for (int i = 0; i < 20000; ++i)
            texts << randomText(random);
        const QList<int> server = serverCounts(texts);
        QCOMPARE(server.size(), texts.size());
        QStringList disagreements;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (characterCount(texts.at(i)) != server.at(i))
                disagreements << QStringLiteral("%1: here %2, server %3").arg(codePoints(texts.at(i))).arg(characterCount(texts.at(i))).arg(server.at(i));
        }
        qInfo("%lld texts compared, %lld counted differently", qint64(texts.size()), qint64(disagreements.size()));
        QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.mid(0, 10).join(u'\n')));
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
