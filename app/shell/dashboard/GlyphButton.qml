import QtQuick
import QtQuick.Controls

// A round icon drawn from a symbol glyph, with a tooltip. A control whose target is not available
// is dimmed and its tooltip says why.
Item {
    id: root
    property string glyph
    property color glyphColor: "white"
    property string tip
    property bool available: true
    property int size: 34
    signal clicked()

    implicitWidth: size
    implicitHeight: size
    opacity: available ? 1.0 : 0.45

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: mouse.containsMouse ? "#40FFFFFF" : "#26FFFFFF"
    }
    Text {
        anchors.centerIn: parent
        text: root.glyph
        color: root.glyphColor
        font.pixelSize: root.size * 0.6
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
