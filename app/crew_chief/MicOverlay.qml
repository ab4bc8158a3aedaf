import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// The "Listening..." box of push-to-talk: centred over the whole window, takes no input. It lives
// in the window's overlay layer, above every page, every open dialog and its dimming, and above
// the notification bars.
Item {
    id: box
    objectName: "micOverlay"
    parent: Overlay.overlay
    z: 1000001
    anchors.fill: parent
    enabled: false

    Rectangle {
        anchors.centerIn: parent
        width: 180
        height: 170
        radius: 18
        color: "#CC101418"
        border.color: "#33FFFFFF"

        Item {
            id: ring
            width: 72
            height: 72
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 28
            BusyIndicator {
                anchors.fill: parent
                running: PageActivity.active
            }
            Text {
                anchors.centerIn: parent
                text: "🎤"
                font.pixelSize: 26
            }
        }
        Text {
            objectName: "micOverlayText"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: ring.bottom
            anchors.topMargin: 14
            text: "Listening..."
            color: "white"
            font.pixelSize: 18
            font.bold: true
        }
    }
}
