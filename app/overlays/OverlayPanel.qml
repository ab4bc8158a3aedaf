import QtQuick

// The dark card every driving overlay sits on, with a soft glow in `glowColor`. The glow is
// layered borders rather than a shader effect, so it also draws with the software renderer.
Item {
    id: panel
    property color glowColor: "#69F0AE"
    property real glowOpacity: 0.4
    property real padding: 12
    default property alias content: body.data

    implicitWidth: body.childrenRect.width + 2 * padding
    implicitHeight: body.childrenRect.height + 2 * padding

    Repeater {
        model: 4
        Rectangle {
            anchors.fill: parent
            anchors.margins: -(index + 1) * 2
            radius: 12 + (index + 1) * 2
            color: "transparent"
            border.width: 2
            border.color: panel.glowColor
            opacity: panel.glowOpacity * (1 - index / 4)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "#E6101418"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
    Item {
        id: body
        x: panel.padding
        y: panel.padding
        width: panel.width - 2 * panel.padding
        height: panel.height - 2 * panel.padding
    }
}
