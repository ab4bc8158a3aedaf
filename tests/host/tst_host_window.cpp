/*
 * Checks host helpers without opening a window: the main window's rectangle scaled for a screen
 * DPI, UTF-16 to UTF-8 conversion, the command-line arguments kept after the program name, and the
 * list of service registrations. Each slot calls a helper directly and compares its result with
 * fixed values, and each `_data` slot feeds rows to the slot of the same name.
 */
#include "host/host_window.h"
#include "host/registration_list.h"
#include "host/windows/utf8_conversion.h"
#include "platform/registry/platform_registry.h"

#include <QtTest>

using namespace gridhawk;

class TestHostWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaledRect_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("100 %") << 96.0 << QRect(10, 10, 1280, 720);
        QTest::newRow("125 %") << 120.0 << QRect(12, 12, 1600, 900);
        QTest::newRow("150 %") << 144.0 << QRect(15, 15, 1920, 1080);
        // At 168 DPI the factor is 1.75, so the origin 10 becomes 17.5 and is cut to 17, while
        // 1280 x 720 scales exactly to 2240 x 1260.
        QTest::newRow("175 % truncates") << 168.0 << QRect(17, 17, 2240, 1260);
    }
    void scaledRect()
    {
        QFETCH(double, dpi);
        QFETCH(QRect, expected);
        QCOMPARE(host::scaledWindowRect(host::kMainWindowOrigin, host::kMainWindowSize, dpi), expected);
    }

    void utf16ToUtf8_data()
    {
        // Input as UTF-16 code units, expected as UTF-8 bytes.
        QTest::addColumn<QList<ushort>>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QList<ushort>{} << QByteArray();
        QTest::newRow("ascii") << QList<ushort>{'r', 'a', 'c', 'e'} << QByteArray("race");
        QTest::newRow("accents") << QList<ushort>{'R', 0xE4} << QByteArray("R\xC3\xA4");
        QTest::newRow("three bytes") << QList<ushort>{0x2019} << QByteArray("\xE2\x80\x99");
        QTest::newRow("surrogate pair") << QList<ushort>{0xD83C, 0xDFC1} << QByteArray("\xF0\x9F\x8F\x81");
        // A broken surrogate empties the whole result rather than dropping one unit: even the
        // valid 'a' before a lone low surrogate is not kept.
        QTest::newRow("lone high surrogate") << QList<ushort>{0xD83C} << QByteArray();
        QTest::newRow("high surrogate then letter") << QList<ushort>{0xD83C, 'a'} << QByteArray();
        QTest::newRow("lone low surrogate") << QList<ushort>{'a', 0xDC00} << QByteArray();
    }
    void utf16ToUtf8()
    {
        QFETCH(QList<ushort>, input);
        QFETCH(QByteArray, expected);
        // Each `ushort` becomes one `char16_t` code unit, so the rows can spell out surrogate
        // halves that a `QString` literal would not hold.
        const std::u16string text(input.begin(), input.end());
        QCOMPARE(QByteArray::fromStdString(host::utf16ToUtf8(text)), expected);
    }

    void noTextGivesEmpty() { QCOMPARE(host::utf16ToUtf8(static_cast<const char16_t*>(nullptr)), std::string()); }

    void argumentsDropProgramName()
    {
        // The first element is always dropped, so a list holding only the program name gives no
        // arguments.
        QCOMPARE(host::argumentsAfterProgramName({u"Gridhawk.exe", u"a", u"b"}), (std::vector<std::string>{"a", "b"}));
        QCOMPARE(host::argumentsAfterProgramName({u"Gridhawk.exe"}), std::vector<std::string>{});
        // One unconvertible argument becomes empty; the others are unchanged.
        QCOMPARE(host::argumentsAfterProgramName({u"x", std::u16string(1, char16_t(0xD800)), u"c"}),
                 (std::vector<std::string>{"", "c"}));
    }

    void registrationListHasTheFifteenInOrder()
    {
        QStringList names;
        for (const auto& entry : host::registrationList())
            names << entry.name;
        // The order must match the registry's own list entry for entry, not merely hold the same
        // names.
        QCOMPARE(names, PlatformRegistry::registrationOrder());
        QCOMPARE(names.size(), 15);
    }
};


QTEST_GUILESS_MAIN(TestHostWindow)
#include "tst_host_window.moc"
