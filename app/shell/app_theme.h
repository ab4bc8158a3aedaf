#pragma once

#include "platform/core/export.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QQmlEngine;
class QRegularExpression;

namespace gridhawk {

// The platform's colour emoji family.
GRIDHAWK_APP_EXPORT QString colourEmojiFamily();

// The families a text in `font` is drawn with: its own (resolved) family first, then the colour
// emoji family, so emoji are drawn in colour rather than by a monochrome font that carries the
// same code points further down the system's fallback list.
GRIDHAWK_APP_EXPORT QStringList familiesWithColourEmoji(const QFont& font);

// `html` with the emoji that font fallback draws wrongly set in the colour emoji family alone:
// - keycaps ("1️⃣", "#️⃣"): the text font has the digit, so it draws the digit and only the
//   keycap mark falls to the emoji font, an empty box beside the digit. The emoji font draws the
//   sequence as one picture only when it gets all of it; the variation selector is left out
//   there, as that font has no glyph for it and another font would take it, splitting it again.
// - a symbol asked for as emoji with the variation selector ("ℹ️") that the text font also has:
//   the text font would draw it in one flat colour.
GRIDHAWK_APP_EXPORT QString emojiInColourFont(const QString& html);

// A plain text as rich text that shows the same characters and line breaks (markup characters
// escaped, spaces kept), its emoji set as by emojiInColourFont(). Shown with Text.RichText.
GRIDHAWK_APP_EXPORT QString plainTextWithColourEmoji(const QString& text);

// The emoji sequences emojiInColourFont() sets in the colour emoji family: a keycap (its base in
// group 1) or a symbol followed by the emoji variation selector (the symbol in group 2).
GRIDHAWK_APP_EXPORT const QRegularExpression& colourEmojiSequence();

// Chooses the app's style and sets up the fonts every control and text starts from: texts as
// written (the style would show buttons, tabs, dialog buttons and tool bars in capitals) and the
// colour emoji family after the text family. The dark colours come with the style's settings
// (qtquickcontrols2.conf in the app's resources), which also reach popups and dialogs: those
// are placed in the window's overlay and take nothing from the page that opens them.
// Runs before the first control is made; later calls do nothing.
GRIDHAWK_APP_EXPORT void applyAppTheme(QQmlEngine& engine);

}  // namespace gridhawk
