import QtQuick
import QtQuick.Controls

// A rounded text button with an optional leading glyph and a tooltip.
Item {
    id: root
    property string text
    property string glyph
    property color glyphColor: "white"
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
        Text {
            visible: root.glyph.length > 0
            text: root.glyph
            color: root.glyphColor
            font.pixelSize: root.fontSize + 2
            anchors.verticalCenter: parent.verticalCenter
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
