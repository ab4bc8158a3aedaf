import QtQuick
import Gridhawk 1.0

// The TrackProgress overlay: every car as a bubble along a straight picture of the lap, the
// player's drawn last (on top).
Item {
    id: progress
    required property TimingOverlayModel timing
    width: 1020
    height: 125
    opacity: 0.95

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "#E6101418"
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
    Column {
        id: header
        x: 8
        y: 4
        spacing: 0
        OverlayHeader { image: "pointer.png"; title: "LIVE TRACK POSITIONS"; iconSize: 16 }
        Text {
            text: "Amber = You   |   Purple = In Pit   |   Red = Top 5   |   Pink = 6–10   |   Cyan = Everyone Else   |   # = Current Position"
            color: "#B0BEC5"
            font.pixelSize: 10
        }
    }

    Item {
        id: strip
        objectName: "trackStrip"
        x: 4
        y: header.y + header.height + 2
        width: parent.width - 8
        height: parent.height - y - 4
        clip: true

        Image {
            anchors.fill: parent
            source: Globals.asset("track_texture.png")
            fillMode: Image.PreserveAspectCrop
            opacity: 0.6
        }
        Rectangle { width: 2; height: parent.height; color: "white" }
        Rectangle { x: parent.width - 2; width: 2; height: parent.height; color: "white" }
        Text {
            objectName: "waitingForDrivers"
            anchors.centerIn: parent
            visible: progress.timing?.waitingForDrivers ?? true
            text: "Waiting for driver data..."
            color: "white"
            font.pixelSize: 14
        }

        Repeater {
            model: progress.timing ? progress.timing.bubbles : null
            Item {
                required property int index
                required property real bubbleX
                required property string position
                required property string shortName
                required property string licenseClass
                required property string fill
                required property bool isPlayer
                objectName: isPlayer ? "playerBubble" : "bubble" + index
                x: bubbleX
                y: 4
                width: 52
                height: 52

                Rectangle {
                    x: 2; y: 2
                    width: 52; height: 52; radius: 26
                    color: "#66000000"
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 26
                    color: isPlayer ? "transparent" : fill
                    border.color: "white"
                    border.width: 1.2
                    Image {
                        visible: isPlayer
                        anchors.fill: parent
                        source: isPlayer ? Globals.asset("racer_bg.png") : ""
                    }
                    Rectangle {
                        visible: isPlayer
                        anchors.fill: parent
                        radius: 26
                        color: "#59000000"
                        border.color: "white"
                        border.width: 1.2
                    }
                }
                Column {
                    anchors.centerIn: parent
                    Repeater {
                        model: [position, shortName, licenseClass]
                        Text {
                            textFormat: Text.PlainText
                            required property string modelData
                            anchors.horizontalCenter: parent.horizontalCenter
                            // Inside the circle: a long licence or name is cut short.
                            width: Math.min(implicitWidth, 44)
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: modelData
                            color: isPlayer ? "white" : "black"
                            font.pixelSize: 10
                            font.bold: true
                        }
                    }
                }
            }
        }
    }
}
