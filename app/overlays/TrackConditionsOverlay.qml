import QtQuick
import Gridhawk 1.0

// The TrackOverlay: track conditions and weather.
OverlayPanel {
    id: conditions
    required property CarTrackOverlayModel carTrack
    width: 260
    glowColor: "#40C4FF"
    glowOpacity: 0.25

    Column {
        width: conditions.width - 2 * conditions.padding
        spacing: 6
        Row {
            width: parent.width
            spacing: 6
            Image {
                source: Globals.asset("track_icon.png")
                width: 24; height: 24
                anchors.verticalCenter: parent.verticalCenter
            }
            Text { text: "⛅"; font.pixelSize: 16; anchors.verticalCenter: parent.verticalCenter }
            Text {
                textFormat: Text.PlainText
                objectName: "conditionsTrack"
                width: parent.width - 60
                text: conditions.carTrack?.trackName ?? ""
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 14
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Repeater {
            model: conditions.carTrack ? conditions.carTrack.conditionRows : null
            Item {
                required property int index
                required property string label
                required property string value
                objectName: "conditionRow" + index
                width: parent.width
                height: 20
                Text { text: label; color: "#B0BEC5"; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    textFormat: Text.PlainText
                    objectName: "conditionValue"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: value
                    color: "white"
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }
    }
}
