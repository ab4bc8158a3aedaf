import QtQuick
import Gridhawk 1.0

// The FocusMeter overlay: a bio-focus circle in the focus colour, the inner circle sized by the score.
Item {
    id: meter
    required property DriverOverlayModel model
    readonly property color tone: model?.focusColour ?? "#448AFF"
    width: 160
    height: 160

    // The wide glow: rings fading outwards.
    Repeater {
        model: 6
        Rectangle {
            anchors.centerIn: parent
            width: meter.width + (index + 1) * 6
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 3
            border.color: meter.tone
            opacity: 0.35 * (1 - index / 6)
        }
    }
    Rectangle {
        objectName: "focusCircle"
        anchors.fill: parent
        radius: width / 2
        color: "#E6101418"
        border.width: 2
        border.color: meter.tone
    }
    Rectangle {
        objectName: "focusInner"
        anchors.centerIn: parent
        width: meter.model?.focusInnerDiameter ?? 40
        height: width
        radius: width / 2
        color: Qt.rgba(meter.tone.r, meter.tone.g, meter.tone.b, 0.3)
        Behavior on width { NumberAnimation { duration: 300 } }
    }
    Column {
        anchors.centerIn: parent
        spacing: 2
        Image {
            source: Globals.asset("focus_icon.png")
            width: 28; height: 28
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            objectName: "focusWord"
            text: meter.model?.focusWord ?? ""
            color: meter.tone
            font.pixelSize: 13
            font.bold: true
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            text: "BIO FOCUS"
            color: "white"
            font.pixelSize: 10
            font.letterSpacing: 1.5
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
