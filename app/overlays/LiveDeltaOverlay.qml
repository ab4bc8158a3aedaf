import QtQuick
import Gridhawk 1.0

// The LiveDelta overlay: time gained (green, fill from the right) or lost (red, from the left)
// against the reference lap; a delta of 1.5 s or more fills the bar.
OverlayPanel {
    id: delta
    required property TimingOverlayModel timing
    readonly property color tint: timing?.deltaColour ?? "white"
    width: 240
    glowColor: tint
    glowOpacity: 0.35

    Column {
        width: delta.width - 2 * delta.padding
        spacing: 8
        OverlayHeader { image: "delta.png"; title: "LIVE DELTA" }
        Rectangle {
            id: bar
            objectName: "deltaBar"
            width: 190
            height: 26
            radius: 4
            color: "#212121"
            anchors.horizontalCenter: parent.horizontalCenter
            clip: true
            // 0: fill anchored at the left end, 1: at the right end. Only a change of sign moves
            // the fill across; its length follows the value at once.
            property real side: delta.timing && !delta.timing.deltaFromLeft ? 1 : 0
            Behavior on side { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
            Rectangle {
                objectName: "deltaFill"
                width: (delta.timing?.deltaFill ?? 0) * bar.width
                height: bar.height
                x: bar.side * (bar.width - width)
                radius: 4
                color: delta.tint
            }
        }
        Text {
            objectName: "deltaText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: delta.timing?.deltaText ?? ""
            color: delta.tint
            font.family: OverlayFonts.mono
            font.pixelSize: 26
            font.bold: true
        }
    }
}
