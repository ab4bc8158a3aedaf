#pragma once

#include "platform/core/export.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QQmlEngine;

namespace gridhawk {

// The platform's colour emoji family.
GRIDHAWK_APP_EXPORT QString colourEmojiFamily();

// The families a text in `font` is drawn with: its own (resolved) family first, then the colour
// emoji family, so emoji are drawn in colour rather than by a monochrome font that carries the
// same code points further down the system's fallback list.
GRIDHAWK_APP_EXPORT QStringList familiesWithColourEmoji(const QFont& font);

// Chooses the app's style and sets up the fonts every control and text starts from: texts as
// written (the style would show buttons, tabs, dialog buttons and tool bars in capitals) and the
// colour emoji family after the text family. The dark colours come with the style's settings
// (qtquickcontrols2.conf in the app's resources), which also reach popups and dialogs: those
// are placed in the window's overlay and take nothing from the page that opens them.
// Runs before the first control is made; later calls do nothing.
GRIDHAWK_APP_EXPORT void applyAppTheme(QQmlEngine& engine);

}  // namespace gridhawk
