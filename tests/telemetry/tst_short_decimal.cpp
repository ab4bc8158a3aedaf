/*
 * Checks that readShortDecimal, the quick reader for plain decimals, either declines a text or
 * returns exactly the double that std::from_chars gives for it. A table test fixes which shapes it
 * takes: an optional minus, whole digits, an optional point with fraction digits, and at most 15
 * digits in all. The same table fixes which shapes it leaves to the general parser. A seeded
 * random test covers lengths 1 to 17 with every split between whole and fraction digits. Each text
 * is read both as 8-bit chars and widened to UTF-16, and both reads must give the same bits.
 */
#include "app/telemetry/short_decimal.h"

#include <QtTest>

#include <bit>
#include <charconv>
#include <random>
#include <string>

using namespace gridhawk;

namespace {

// What the general parser gives for the same text: the reference the quick reader must equal.
std::optional<double> fromChars(const std::string& text)
{
    double value = 0;
    // from_chars does not accept a leading '+' or leading blanks, and the end check below turns a
    // partial read such as "1.5 " into nullopt.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> quickUtf16(const std::string& text)
{
    // Widens each char by value, which matches UTF-16 only for ASCII; every text these tests build
    // is ASCII.
    const std::u16string wide(text.begin(), text.end());
    return readShortDecimal(wide.data(), static_cast<std::ptrdiff_t>(wide.size()));
}

// Bit for bit: -0 is not 0.
bool sameBits(double a, double b)
{
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

}  // namespace

class TestShortDecimal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWhatTheGeneralParserReads_data()
    {
        // The quick column says whether readShortDecimal must accept the text; only accepted rows
        // are compared with from_chars.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("quick");
        QTest::newRow("whole") << QByteArray("4200") << true;
        QTest::newRow("fraction") << QByteArray("91.250") << true;
        QTest::newRow("negative") << QByteArray("-12.375") << true;
        QTest::newRow("negative zero") << QByteArray("-0") << true;
        QTest::newRow("negative zero fraction") << QByteArray("-0.000") << true;
        QTest::newRow("leading zeros") << QByteArray("007.50") << true;
        QTest::newRow("not a tenth exactly") << QByteArray("0.1") << true;
        // 8 whole plus 7 fraction digits make 15, the most the quick reader takes.
        QTest::newRow("15 digits") << QByteArray("12345678.9012345") << true;
        // The leading zero counts: 1 + 14 = 15 digits.
        QTest::newRow("15 digits all fraction") << QByteArray("0.99999999999999") << true;
        QTest::newRow("largest whole of 15 digits") << QByteArray("999999999999999") << true;
        // Everything else goes to the general parser.
        QTest::newRow("16 digits") << QByteArray("1234567890.123456") << false;
        QTest::newRow("16 digits whole") << QByteArray("9007199254740993") << false;
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("sign alone") << QByteArray("-") << false;
        QTest::newRow("plus") << QByteArray("+1.5") << false;
        QTest::newRow("no fraction digits") << QByteArray("5.") << false;
        QTest::newRow("no whole digits") << QByteArray(".5") << false;
        QTest::newRow("exponent") << QByteArray("1e5") << false;
        QTest::newRow("infinity") << QByteArray("inf") << false;
        QTest::newRow("trailing blank") << QByteArray("1.5 ") << false;
        QTest::newRow("leading blank") << QByteArray(" 1.5") << false;
        QTest::newRow("two points") << QByteArray("1.2.3") << false;
        QTest::newRow("double sign") << QByteArray("--1") << false;
    }
    void readsWhatTheGeneralParserReads()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, quick);
        const std::string narrow = text.toStdString();
        // The char overload and the UTF-16 overload must agree on whether the text is taken.
        const std::optional<double> value = readShortDecimal(narrow.data(), static_cast<std::ptrdiff_t>(narrow.size()));
        QCOMPARE(value.has_value(), quick);
        QCOMPARE(quickUtf16(narrow).has_value(), quick);
        if (!quick)
            return;
        const std::optional<double> reference = fromChars(narrow);
        QVERIFY(reference);
        // On a mismatch the message prints the quick value with 17 significant digits, enough to
        // tell any two doubles apart.
        QVERIFY2(sameBits(*value, *reference), qPrintable(QString::number(*value, 'g', 17)));
        QVERIFY(sameBits(*quickUtf16(narrow), *reference));
    }

    // Decimals of every length up to the limit and every split between whole and fraction
    // digits, with random digits: each either equals the general parser's value to the bit or
    // is left to it (only past 15 digits).
    void randomDecimalsEqualTheGeneralParser()
    {
        std::mt19937_64 random(20240611);
        int read = 0;
        for (int round = 0; round < 20000; ++round) {
            // digits runs 1 to 17, so 16 and 17 exercise the decline path; fraction runs 0 to
            // digits-1, always leaving at least one whole digit. With digits 5 and fraction 2, the
            // point goes before the fourth digit, giving for example "123.45".
            const int digits = 1 + static_cast<int>(random() % 17);
            const int fraction = static_cast<int>(random() % static_cast<unsigned>(digits));
            std::string text = (random() % 2) ? "-" : "";
            for (int i = 0; i < digits; ++i) {
                if (i == digits - fraction && fraction > 0)
                    text += '.';
                text += static_cast<char>('0' + random() % 10);
            }
            const std::optional<double> value = readShortDecimal(text.data(), static_cast<std::ptrdiff_t>(text.size()));
            // The sign does not count toward the 15-digit limit, only the digits do.
            QCOMPARE(value.has_value(), digits <= 15);
            if (!value)
                continue;
            ++read;
            QVERIFY2(sameBits(*value, *fromChars(text)), text.c_str());
            QVERIFY2(sameBits(*quickUtf16(text), *value), text.c_str());
        }
        // About 15 of every 17 rounds have 15 digits or fewer, roughly 17,600 of 20,000. Fewer
        // than 15,000 reads would mean texts the quick path should take were declined.
        QVERIFY(read > 15000);
    }
};

QTEST_GUILESS_MAIN(TestShortDecimal)
#include "tst_short_decimal.moc"
