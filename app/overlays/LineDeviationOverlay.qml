import QtQuick
import Gridhawk 1.0

// The LineDeviation overlay, "G-FORCE ANALYZER": laps, the leader, G values and peaks, braking state.
OverlayPanel {
    id: gforce
    required property DriverOverlayModel model
    width: 300
    glowColor: "#18FFFF"
    glowOpacity: 0.25

    component GBox: Rectangle {
        property string label
        property string value
        property color tone
        width: 84; height: 52; radius: 8
        color: "#1AFFFFFF"
        border.color: tone
        Column {
            anchors.centerIn: parent
            spacing: 2
            Text { text: parent.parent.label; color: parent.parent.tone; font.pixelSize: 11; font.bold: true; anchors.horizontalCenter: parent.horizontalCenter }
            Text { objectName: "gValue"; text: parent.parent.value; color: "white"; font.pixelSize: 15; font.bold: true; anchors.horizontalCenter: parent.horizontalCenter }
        }
    }
    component GBar: Column {
        property string label
        property real value
        property color tone
        spacing: 2
        Text { text: parent.label + " G"; color: "#B0BEC5"; font.pixelSize: 11 }
        Rectangle {
            width: 140; height: 12; radius: 6
            color: "#212121"
            Rectangle {
                objectName: "gBarFill"
                height: parent.height
                radius: 6
                width: parent.parent.value / 2.5 * 140
                color: parent.parent.tone
                Behavior on width { NumberAnimation { duration: 300 } }
            }
        }
    }

    Column {
        width: 276
        spacing: 8
        Row {
            spacing: 8
            Image { source: Globals.asset("gforce_icon.png"); width: 24; height: 24 }
            Text { text: "G-FORCE ANALYZER"; color: "white"; font.pixelSize: 16; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
        }
        Text {
            objectName: "currentLapLine"
            text: gforce.model?.currentLapLine ?? ""
            color: "white"
            font.pixelSize: 13
        }
        FontMetrics { id: leaderMetrics; font.pixelSize: 12 }
        Text {
            objectName: "leaderLine"
            visible: gforce.model?.hasStandings ?? false
            width: parent.width
            // Two lines, whoever leads: the panel keeps its size and a long name is cut short.
            height: Math.ceil(2 * leaderMetrics.height)
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            text: gforce.model?.leaderLine ?? ""
            textFormat: Text.PlainText
            color: "#FFD740"
            font.pixelSize: 12
        }
        Row {
            spacing: 6
            GBox { objectName: "latBox"; label: "LAT"; value: gforce.model?.latText ?? "--"; tone: "#18FFFF" }
            GBox { objectName: "longBox"; label: "LONG"; value: gforce.model?.longText ?? "--"; tone: "#FFD740" }
            GBox { objectName: "vertBox"; label: "VERT"; value: gforce.model?.vertText ?? "--"; tone: "#E040FB" }
        }
        GBar { objectName: "latPeakBar"; label: "LAT PEAK"; value: gforce.model?.latPeak ?? 0; tone: "#18FFFF" }
        GBar { objectName: "longPeakBar"; label: "LONG PEAK"; value: gforce.model?.longPeak ?? 0; tone: "#FFD740" }
        Text {
            objectName: "brakingState"
            text: gforce.model?.brakingState ?? ""
            color: "white"
            font.pixelSize: 14
            font.bold: true
        }
    }
}
