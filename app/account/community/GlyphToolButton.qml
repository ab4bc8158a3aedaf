import QtQuick
import QtQuick.Controls

// A flat button showing one glyph in a colour of its own, whatever style the app runs with.
ToolButton {
    id: button
    property string glyph
    property color glyphColor: "white"
    property int glyphSize: 18
    text: glyph
    contentItem: Text {
        text: button.glyph
        color: button.glyphColor
        font.pixelSize: button.glyphSize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
