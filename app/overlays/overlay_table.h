#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace gridhawk {

// One of the 23 overlays of the telemetry page: its visibility key (also its name in the
// visibility menu and in "overlay_visibility_<key>"), the name of its offset field, and the
// prefix of its stored position ("<prefix>_x", "<prefix>_y").
struct OverlayInfo {
    QString key;
    QString offsetField;
    QString prefix;
};

namespace overlays {

// The overlays in the order the visibility menu lists them (also the first-start rule's order).
GRIDHAWK_APP_EXPORT const QList<OverlayInfo>& menuOrder();
// Visibility keys in the order the screen stacks them: a later one is drawn above an earlier one.
GRIDHAWK_APP_EXPORT const QStringList& paintOrder();
// Position prefixes in the order their keys are written on every save.
GRIDHAWK_APP_EXPORT const QStringList& saveOrder();

GRIDHAWK_APP_EXPORT QStringList menuKeys();
// nullptr for a name that is not an overlay.
GRIDHAWK_APP_EXPORT const OverlayInfo* find(const QString& key);
GRIDHAWK_APP_EXPORT const OverlayInfo* findByPrefix(const QString& prefix);

GRIDHAWK_APP_EXPORT QString visibilitySettingsKey(const QString& key);
inline constexpr int kCount = 23;

}  // namespace overlays
}  // namespace gridhawk
