/*
 * Gives DriverStanding's typed fields a keyed form: keys() lists the names in field order, value()
 * returns the field at the key's index, and toVariantMap() walks keys() so the map holds every
 * key.
 */
#include "app/telemetry/driver_standing.h"

namespace gridhawk {

const QStringList& DriverStanding::keys()
{
    static const QStringList names{QStringLiteral("name"),         QStringLiteral("car"),
                                   QStringLiteral("position"),     QStringLiteral("bestLapTime"),
                                   QStringLiteral("licenseClass"), QStringLiteral("safetyRating"),
                                   QStringLiteral("iRating"),      QStringLiteral("lastLapTime"),
                                   QStringLiteral("lapDistPct"),   QStringLiteral("inPit")};
    return names;
}

QString DriverStanding::value(const QString& key) const
{
    // Must stay in the order of keys(): value() picks by the same index, so "car" (index 1) reads
    // car; an unknown key gives -1 and an empty text.
    const QString* fields[] = {&name,         &car,          &position, &bestLapTime, &licenseClass,
                               &safetyRating, &iRating,      &lastLapTime, &lapDistPct, &inPit};
    const qsizetype index = keys().indexOf(key);
    return index < 0 ? QString() : *fields[index];
}

QVariantMap DriverStanding::toVariantMap() const
{
    QVariantMap map;
    for (const QString& key : keys())
        map.insert(key, value(key));
    return map;
}

}  // namespace gridhawk
