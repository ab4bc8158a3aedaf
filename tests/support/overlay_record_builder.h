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

    OverlayRecordBuilder& set(int index, const QString& value)
    {
        m_core[index] = value;
        return *this;
    }
    QString core(int index) const { return m_core[index]; }
    // Drops core fields from the end (to make short records).
    OverlayRecordBuilder& truncateCore(int count)
    {
        m_core = m_core.mid(0, count);
        return *this;
    }
    OverlayRecordBuilder& addDriverGroup(const QString& group)
    {
        m_groups.append(group);
        return *this;
    }
    OverlayRecordBuilder& addDriver(const QString& name, const QString& car, int position, double best, double last,
                                    double lapDistPct = 0.5, bool inPit = false)
    {
        return addDriverGroup(QStringList{name, car, QString::number(position), QString::number(best, 'f', 3),
                                          QStringLiteral("A"), QStringLiteral("3.45"), QStringLiteral("2500"),
                                          QString::number(last, 'f', 3), QString::number(lapDistPct, 'f', 3),
                                          inPit ? QStringLiteral("true") : QStringLiteral("false")}
                                  .join(QLatin1Char('|')));
    }
    OverlayRecordBuilder& addDrivers(int count)
    {
        for (int i = 0; i < count; ++i)
            addDriver(QStringLiteral("Driver %1").arg(i + 1), QStringLiteral("Mazda MX-5 Cup"), i + 1, 92.0 + i * 0.1,
                      93.0 + i * 0.1, (i % 10) / 10.0);
        return *this;
    }

    QString text() const
    {
        QString out = m_core.join(QLatin1Char(','));
        for (const QString& group : m_groups)
            out += QLatin1Char(';') + group;
        if (m_groups.isEmpty())
            out += QLatin1Char(';');
        return out;
    }
    QByteArray build() const { return text().toUtf8(); }

private:
    QStringList m_core;
    QStringList m_groups;
};

}  // namespace gridhawk::testing
