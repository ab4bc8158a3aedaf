import QtQuick
import QtQuick.Shapes
import Gridhawk 1.0

// The Proximity overlay: a LEFT and a RIGHT box that light up for a car alongside.
OverlayPanel {
    id: proximity
    required property CarTrackOverlayModel carTrack
    width: 260
    glowColor: "#FF5252"
    glowOpacity: 0.2

    // look: "idle", "active" or "warning"
    component SideBox: Item {
        id: box
        property string look: "idle"
        property string label
        readonly property bool lit: look !== "idle"
        readonly property bool warning: look === "warning"
        width: lit ? 110 : 100
        height: lit ? 70 : 65
        Behavior on width { NumberAnimation { duration: 300 } }
        Behavior on height { NumberAnimation { duration: 300 } }

        Repeater {
            model: 4
            Rectangle {
                anchors.fill: parent
                anchors.margins: -(index + 1) * 2
                radius: (index + 1) * 2
                color: "transparent"
                border.width: 2
                border.color: box.warning ? "#FF5252" : "#FFAB40"
                opacity: (box.lit ? (box.warning ? 0.8 : 0.7) : 0) * (1 - index / 4)
                Behavior on opacity { NumberAnimation { duration: 300 } }
            }
        }
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillGradient: LinearGradient {
                    x1: 0; y1: 0; x2: box.width; y2: box.height
                    GradientStop {
                        position: 0
                        color: box.warning ? "#C62828" : box.lit ? "#FF9800" : "#80000000"
                        Behavior on color { ColorAnimation { duration: 300 } }
                    }
                    GradientStop {
                        position: 1
                        color: box.warning ? "#FF5722" : box.lit ? "#FFEB3B" : "#80000000"
                        Behavior on color { ColorAnimation { duration: 300 } }
                    }
                }
                startX: 0; startY: 0
                PathLine { x: box.width; y: 0 }
                PathLine { x: box.width; y: box.height }
                PathLine { x: 0; y: box.height }
                PathLine { x: 0; y: 0 }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "sideLabel"
            anchors.centerIn: parent
            text: box.label
            color: "white"
            font.bold: true
            font.pixelSize: box.warning ? 20 : 18
        }
    }

    Column {
        width: proximity.width - 2 * proximity.padding
        spacing: 10
        OverlayHeader { image: "blindspot.png"; title: "PROXIMITY ALERT" }
        Item {
            width: parent.width
            height: 74
            SideBox {
                objectName: "proximityLeft"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                look: proximity.carTrack?.proximityLeft ?? "idle"
                label: proximity.carTrack?.proximityLeftLabel ?? "LEFT"
            }
            SideBox {
                objectName: "proximityRight"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                look: proximity.carTrack?.proximityRight ?? "idle"
                label: proximity.carTrack?.proximityRightLabel ?? "RIGHT"
            }
        }
    }
}
