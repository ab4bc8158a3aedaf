/*
 * Holds a record as a list of core text fields plus a list of driver groups, and joins them on
 * demand: commas between core fields, ';' before each group. The constructor fills 52 sample
 * values, and distinct() swaps in 52 values that all differ. The chained setters edit, blank,
 * shorten or extend the lists before text() or build() renders them.
 */
#pragma once

// Builds overlay feed datagrams for tests, benchmarks and the fuzz corpus. Header-only, so tools
// outside the test library can use it too.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace gridhawk::testing {

class OverlayRecordBuilder {
public:
    OverlayRecordBuilder()
    {
        // Every value is text, so a test can also put in a malformed value with set().
        m_core = QStringList{
            QStringLiteral("87.6"),       QStringLiteral("7450"),   QStringLiteral("4"),     QStringLiteral("62.5"),
            QStringLiteral("Road Atlanta"), QStringLiteral("0.82"), QStringLiteral("0.00"),  QStringLiteral("2"),
            QStringLiteral("92.345"),     QStringLiteral("8500"),   QStringLiteral("8200"),  QStringLiteral("1200"),
            QStringLiteral("B"),          QStringLiteral("3.12"),   QStringLiteral("2250"),  QStringLiteral("1"),
            QStringLiteral("182.5"),      QStringLiteral("185.0"),  QStringLiteral("176.5"), QStringLiteral("179.0"),
            QStringLiteral("-0.215"),     QStringLiteral("4"),      QStringLiteral("5/20"),  QStringLiteral("Sam Rivera"),
            QStringLiteral("93.120"),     QStringLiteral("false"),  QStringLiteral("3.2"),   QStringLiteral("-1.1"),
            QStringLiteral("9.9"),        QStringLiteral("0.12"),   QStringLiteral("0.35"),  QStringLiteral("34.1"),
            QStringLiteral("-83.8"),      QStringLiteral("250.0"),  QStringLiteral("1.23"),  QStringLiteral("-0.45"),
            QStringLiteral("1.01"),       QStringLiteral("31.5"),   QStringLiteral("22.0"),  QStringLiteral("55"),
            QStringLiteral("3.4"),        QStringLiteral("1.57"),   QStringLiteral("1"),     QStringLiteral("1"),
            QStringLiteral("0"),          QStringLiteral("4"),      QStringLiteral("30.1"),  QStringLiteral("31.2"),
            QStringLiteral("31.9"),       QStringLiteral("29.8"),   QStringLiteral("31.0"),  QStringLiteral("31.5")};
    }

    // A record whose 52 core fields all differ from each other and from their defaults, so that a
    // field read from a neighbouring index shows.
    static OverlayRecordBuilder distinct()
    {
        OverlayRecordBuilder b;
        b.m_core = QStringList{
            QStringLiteral("101.9"),  QStringLiteral("7302"),   QStringLiteral("N"),       QStringLiteral("63.25"),
            QStringLiteral("Spa"),    QStringLiteral("0.51"),   QStringLiteral("0.52"),    QStringLiteral("7"),
            QStringLiteral("88.08"),  QStringLiteral("8909"),   QStringLiteral("8810"),    QStringLiteral("1111"),
            QStringLiteral("A"),      QStringLiteral("4.13"),   QStringLiteral("1414"),    QStringLiteral("3"),
            QStringLiteral("160.16"), QStringLiteral("170.17"), QStringLiteral("180.18"),  QStringLiteral("190.19"),
            QStringLiteral("-0.2"),   QStringLiteral("21"),     QStringLiteral("22/44"),   QStringLiteral("Pat Driver"),
            QStringLiteral("89.24"),  QStringLiteral("TRUE"),   QStringLiteral("2.6"),     QStringLiteral("-2.7"),
            QStringLiteral("2.8"),    QStringLiteral("0.29"),   QStringLiteral("30.3"),    QStringLiteral("31.31"),
            QStringLiteral("-32.32"), QStringLiteral("333"),    QStringLiteral("1.346"),   QStringLiteral("-0.353"),
            QStringLiteral("1.362"),  QStringLiteral("37.5"),   QStringLiteral("38.5"),    QStringLiteral("0.39"),
            QStringLiteral("4.04"),   QStringLiteral("4.1"),    QStringLiteral("2"),       QStringLiteral("4.3"),
            QStringLiteral("1"),      QStringLiteral("40"),     QStringLiteral("46.5"),    QStringLiteral("47.25"),
            QStringLiteral("48.75"),  QStringLiteral("46"),     QStringLiteral("47"),      QStringLiteral("48")};
        return b;
    }

    // The index must lie within the current core list, which truncateCore may have shortened;
    // nothing here grows the list.
    OverlayRecordBuilder& set(int index, const QString& value)
    {
        m_core[index] = value;
        return *this;
    }
    QString core(int index) const { return m_core[index]; }
    // Every core field empty (each takes its default).
    OverlayRecordBuilder& clearCore()
    {
        // Keeps the field count and only blanks each field, so 52 fields still give 51 commas and
        // nothing else.
        for (QString& field : m_core)
            field.clear();
        return *this;
    }
    // Drops core fields from the end (to make short records).
    OverlayRecordBuilder& truncateCore(int count)
    {
        // A count above the current size keeps every field; a count of 10 leaves the first ten
        // fields and 9 commas.
        m_core = m_core.mid(0, count);
        return *this;
    }
    OverlayRecordBuilder& addDriverGroup(const QString& group)
    {
        // A group is taken as given, so a test can pass a hand-made or malformed one.
        m_groups.append(group);
        return *this;
    }
    OverlayRecordBuilder& addDriver(const QString& name, const QString& car, int position, double best, double last,
                                    double lapDistPct = 0.5, bool inPit = false)
    {
        // Builds ten '|'-separated fields, three of them fixed. For example, addDriver("Ann",
        // "Car", 1, 92.0, 93.5) gives "Ann|Car|1|92.000|A|3.45|2500|93.500|0.500|false".
        return addDriverGroup(QStringList{name, car, QString::number(position), QString::number(best, 'f', 3),
                                          QStringLiteral("A"), QStringLiteral("3.45"), QStringLiteral("2500"),
                                          QString::number(last, 'f', 3), QString::number(lapDistPct, 'f', 3),
                                          inPit ? QStringLiteral("true") : QStringLiteral("false")}
                                  .join(QLatin1Char('|')));
    }
    OverlayRecordBuilder& addDrivers(int count)
    {
        // Driver i gets position i + 1 and times 0.1 s apart; for i = 12 this gives "Driver 13",
        // best 93.200, last 94.200 and lapDistPct 0.200, since lapDistPct cycles in tenths.
        for (int i = 0; i < count; ++i)
            addDriver(QStringLiteral("Driver %1").arg(i + 1), QStringLiteral("Mazda MX-5 Cup"), i + 1, 92.0 + i * 0.1,
                      93.0 + i * 0.1, (i % 10) / 10.0);
        return *this;
    }

    QString text() const
    {
        // For example, core fields a and b with groups x and y give "a,b;x;y".
        QString out = m_core.join(QLatin1Char(','));
        for (const QString& group : m_groups)
            out += QLatin1Char(';') + group;
        // With no groups, a lone ';' still ends the record, as in "a,b;", so the core section is
        // always followed by one.
        if (m_groups.isEmpty())
            out += QLatin1Char(';');
        return out;
    }
    // UTF-8 keeps non-ASCII names intact in the bytes.
    QByteArray build() const { return text().toUtf8(); }

private:
    QStringList m_core;
    QStringList m_groups;
};

}  // namespace gridhawk::testing
