#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QString>

#include <optional>

// What the VisorSelector, visor tint and Trophy overlays show, as plain functions: the visor
// table and the trophy's animation curves.
namespace gridhawk::cards {

// How a tint is painted onto what lies beneath it.
enum class BlendMode { SourceOver, Screen, HardLight, Multiply, Difference };
GRIDHAWK_APP_EXPORT QString blendModeName(BlendMode mode);

struct VisorTint {
    QString colour;  // #RRGGBB, opaque
    double opacity = 0;
    BlendMode blendMode = BlendMode::SourceOver;
};

struct VisorOption {
    QString label;
    QString value;
    QString buttonColour;
    std::optional<VisorTint> tint;  // none: no layer ("clear")
};

// The nine visor buttons in the order they appear.
GRIDHAWK_APP_EXPORT const QList<VisorOption>& visorOptions();
// The colour of a visor button's label on its button colour (#RRGGBB): white, or black on a
// button so light that white would not stand out from it.
GRIDHAWK_APP_EXPORT QString visorLabelColour(const QString& buttonColour);
// The race-mode tint layer for a visor value; none for "clear" and for any value not in the table.
GRIDHAWK_APP_EXPORT std::optional<VisorTint> visorTint(const QString& value);
// The value with its first letter in upper case ("clear" -> "Clear").
GRIDHAWK_APP_EXPORT QString visorDisplayName(const QString& value);
inline const QString kSelectedVisorPrefix = QStringLiteral("Selected Visor (no vr support): ");

// ---- Trophy ----

inline constexpr int kTrophyShakeMs = 600;
inline constexpr int kConfettiPlayMs = 1000;
// The elastic in-out curve with the given period, 0 at 0 and 1 at 1.
GRIDHAWK_APP_EXPORT double elasticInOut(double p, double period = 0.4);
// The cubic Bezier ease-out-back curve (0.175, 0.885), (0.32, 1.275): overshoots, ends at 1.
GRIDHAWK_APP_EXPORT double easeOutBack(double p);
// Downward shift of the trophy in px at progress p (negative: up).
GRIDHAWK_APP_EXPORT double trophyShakeOffset(double p);
// The trophy's scale at progress p: 1.0 growing to 1.2.
GRIDHAWK_APP_EXPORT double trophyScale(double p);

}  // namespace gridhawk::cards
