import QtQuick
import Gridhawk 1.0

// The FlagStatus overlay: a square of LEDs lit in the flag colour; dims while a change blinks.
Item {
    id: flag
    required property CarTrackOverlayModel carTrack
    readonly property color tint: carTrack?.flagColour ?? "#757575"
    width: 112
    height: 112
    opacity: carTrack?.flagOpacity ?? 0.65

    Repeater {
        model: 3
        Rectangle {
            anchors.fill: parent
            anchors.margins: -(index + 1) * 2
            radius: 10 + (index + 1) * 2
            color: "transparent"
            border.width: 2
            border.color: flag.tint
            opacity: 0.5 * (1 - index / 3)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "#F0101010"
        border.color: flag.tint
        border.width: 2
    }
    Grid {
        objectName: "flagLeds"
        anchors.centerIn: parent
        columns: 14
        spacing: 1
        Repeater {
            model: 196
            Rectangle { width: 6; height: 6; radius: 3; color: flag.tint }
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: parent.width - 12
        height: 20
        radius: 4
        color: "#CC000000"
        Row {
            anchors.centerIn: parent
            width: parent.width - 8
            spacing: 2
            Text { id: flagIcon; text: "🚩"; font.pixelSize: 10; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "flagText"
                width: parent.width - flagIcon.width - 2
                text: flag.carTrack?.flagText ?? ""
                elide: Text.ElideRight
                color: flag.tint
                font.family: "Courier"
                font.pixelSize: 10
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
