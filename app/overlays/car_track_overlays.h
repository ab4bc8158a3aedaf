#pragma once

#include "platform/core/export.h"

#include <QString>

// The rules of the Proximity, TireHeat, TireWear, TrackOverlay and FlagStatus overlays: plain
// functions of the race values, no GUI types, so tables of cases test them directly. Colours are
// "#RRGGBB" (or "#AARRGGBB" with an opacity) texts of the shared palette.
namespace gridhawk::cartrack {

namespace colour {
inline const QString kBlueAccent = QStringLiteral("#448AFF");
inline const QString kGreenAccent = QStringLiteral("#69F0AE");
inline const QString kRedAccent = QStringLiteral("#FF5252");
inline const QString kOrangeAccent = QStringLiteral("#FFAB40");
inline const QString kGreen700 = QStringLiteral("#388E3C");
inline const QString kGreen400 = QStringLiteral("#66BB6A");
inline const QString kAmberAccent = QStringLiteral("#FFD740");
inline const QString kWhite = QStringLiteral("#FFFFFF");
inline const QString kWhite70 = QStringLiteral("#B3FFFFFF");
inline const QString kBlack = QStringLiteral("#000000");
inline const QString kDeepOrange = QStringLiteral("#FF5722");
inline const QString kBrown = QStringLiteral("#795548");
inline const QString kPurpleAccent = QStringLiteral("#E040FB");
inline const QString kIndigoAccent = QStringLiteral("#536DFE");
inline const QString kCyan = QStringLiteral("#00BCD4");
inline const QString kTeal = QStringLiteral("#009688");
inline const QString kDeepPurple = QStringLiteral("#673AB7");
inline const QString kDeepPurpleAccent = QStringLiteral("#7C4DFF");
inline const QString kGrey600 = QStringLiteral("#757575");
}  // namespace colour

// ---- Proximity ----
enum class ProximityLook { Idle, Active, Warning };
struct ProximitySides {
    ProximityLook left = ProximityLook::Idle;
    ProximityLook right = ProximityLook::Idle;
    bool operator==(const ProximitySides&) const = default;
};
// The spotter code as text; one that does not parse counts as 1 (clear).
GRIDHAWK_APP_EXPORT ProximitySides proximitySides(const QString& carLeftRight);
GRIDHAWK_APP_EXPORT QString lookName(ProximityLook look);  // "idle", "active", "warning"
// "LEFT", or "LEFT ⚠️" in warning.
GRIDHAWK_APP_EXPORT QString proximityLabel(const QString& side, ProximityLook look);

// ---- TireHeat and TireWear rows ----
struct TyreRow {
    QString value;  // "182.5°F", "87%"
    QString word;   // "OPTIMAL", "WORN", ...
    QString colour;
    double fill = 0;  // 0..1 of the bar
};
// A temperature as held (no conversion): COLD below 150, OPTIMAL below 225, HOT from 225.
GRIDHAWK_APP_EXPORT TyreRow tyreHeatRow(double temperature);
// Remaining tread (clamped to 0..1): FRESH from 0.75, WORN from 0.4, else DANGER.
GRIDHAWK_APP_EXPORT TyreRow tyreWearRow(double remaining);
GRIDHAWK_APP_EXPORT QString tyreWearFooter(const QString& lapsRemaining, int frontTireLaps, int rearTireLaps);

// ---- TrackOverlay ----
GRIDHAWK_APP_EXPORT QString fahrenheitText(double celsius);  // "68.0°F"
GRIDHAWK_APP_EXPORT QString humidityText(double humidity);
GRIDHAWK_APP_EXPORT QString windText(double speed, double direction);
// 0 Clear .. 3 Overcast; any other value "Unknown".
GRIDHAWK_APP_EXPORT QString skiesText(qint64 skies);
// Clamped to 0..7, rounded halves away from zero: "Unknown", "Dry" .. "Extremely Wet".
GRIDHAWK_APP_EXPORT QString getWetnessString(double wetness);

// ---- FlagStatus ----
// The flag text's colour. The text lists flag names joined by ", "; each rule of the fixed order
// is tried against every name, and a rule matches a name when its words are whole words of the
// name, so "Checkered" is not red and "Yellow Waving" is yellow.
GRIDHAWK_APP_EXPORT QString getFlagColor(const QString& flagText);

}  // namespace gridhawk::cartrack
