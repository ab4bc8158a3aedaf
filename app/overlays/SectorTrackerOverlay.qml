import QtQuick
import Gridhawk 1.0

// The SectorTracker overlay: each sector of the last lap against its session best.
OverlayPanel {
    id: sectors
    required property TimingOverlayModel timing
    width: 280
    glowColor: "#E040FB"
    glowOpacity: 0.25

    Column {
        width: sectors.width - 2 * sectors.padding
        spacing: 8
        OverlayHeader { image: "sector_icon.png"; title: "SECTOR TRACKER"; iconSize: 45 }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Shows +/- time vs your session-best.\nUpdates as you complete each sector."
            color: "#B0BEC5"
            font.pixelSize: 11
        }
        Text {
            objectName: "sectorsWaiting"
            visible: !(sectors.timing?.sectorsReady ?? false)
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "⏳ Please set at least 2 valid laps..."
            color: "white"
            font.pixelSize: 13
        }
        Row {
            visible: sectors.timing?.sectorsReady ?? false
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Repeater {
                model: sectors.timing ? sectors.timing.sectorBoxes : null
                Item {
                    required property int index
                    required property string label
                    required property string icon
                    required property string colour
                    required property string value
                    objectName: "sectorBox" + index
                    width: 80
                    height: 65
                    Rectangle { anchors.fill: parent; radius: 8; color: colour; opacity: 0.15 }
                    Rectangle { anchors.fill: parent; radius: 8; color: "transparent"; border.color: colour; border.width: 1.5 }
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 4
                            Text { text: label; color: "white"; font.pixelSize: 14; font.bold: true }
                            Text { text: icon; color: colour; font.pixelSize: 14 }
                        }
                        Text {
                            objectName: "sectorText"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: value
                            color: colour
                            font.family: OverlayFonts.mono
                            font.pixelSize: 13
                            font.bold: true
                        }
                    }
                }
            }
        }
    }
}
