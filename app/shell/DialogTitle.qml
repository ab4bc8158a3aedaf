import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Gridhawk 1.0

// A dialog's title as the style draws it, in rich text so that its emoji are drawn in colour
// (see Globals.plainTextWithColourEmoji). `written` is the title as written.
Label {
    property string written
    text: Globals.plainTextWithColourEmoji(written)
    textFormat: Text.RichText
    visible: written.length > 0
    wrapMode: Text.WordWrap
    padding: 24
    bottomPadding: 0
    font.bold: true
    font.pixelSize: 16
    background: Rectangle {
        color: Material.dialogColor
        radius: 2
    }
}
