import QtQuick
import QtQuick.Controls

// A rounded text button with an optional leading glyph and a tooltip.
Item {
    id: root
    property string text
    property string glyph
    property color glyphColor: "white"
    property bool glyphBadge: false
    property color textColor: "white"
    property color fill: "#CC1565C0"
    property string tip
    property bool available: true
    property int fontSize: 14
    signal clicked()

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 36
    opacity: available ? 1.0 : 0.5

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.fill
        border.color: mouse.containsMouse ? "white" : "transparent"
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        // A colour emoji keeps its own colours: on a badge it stands out from any fill.
        Rectangle {
            visible: root.glyph.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: root.glyphBadge ? glyphText.implicitHeight + 2 : glyphText.implicitWidth
            height: root.glyphBadge ? width : glyphText.implicitHeight
            radius: width / 2
            color: root.glyphBadge ? "#F2FFFFFF" : "transparent"
            Text {
                id: glyphText
                anchors.centerIn: parent
                // Arrows and symbols in the glyph colour: the colour emoji font, every font's fallback,
                // would draw them as pictures that ignore it.
                font.family: "DejaVu Sans"
                text: root.glyph
                color: root.glyphBadge ? "#212121" : root.glyphColor
                font.pixelSize: root.fontSize + 2
            }
        }
        Text {
            text: root.text
            color: root.textColor
            font.pixelSize: root.fontSize
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    ToolTip.visible: mouse.containsMouse && root.tip.length > 0
    ToolTip.text: root.tip
    ToolTip.delay: 400
}
