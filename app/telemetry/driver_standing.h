#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace gridhawk {

// One driver group of an overlay record, kept as the texts the feed sent. Typed fields rather
// than a text map, because the decoder builds 64 of these up to 360 times a second; value() and
// toVariantMap() give the map form the screens and the session log read.
struct GRIDHAWK_APP_EXPORT DriverStanding {
    QString name;
    QString car;
    QString position;
    QString bestLapTime;
    QString licenseClass;
    QString safetyRating;
    QString iRating;
    QString lastLapTime;
    QString lapDistPct;
    QString inPit;

    // The map keys, in the order of the fields of a driver group.
    static const QStringList& keys();
    // The value under a map key; an empty text for an unknown key.
    QString value(const QString& key) const;
    QVariantMap toVariantMap() const;

    bool operator==(const DriverStanding&) const = default;
};

using Standings = QList<DriverStanding>;

}  // namespace gridhawk
