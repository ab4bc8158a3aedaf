import QtQuick
import Gridhawk 1.0

// The Fuel overlay: 10-segment bar, level and laps-remaining status line.
OverlayPanel {
    id: fuelGauge
    required property DrivingOverlayModel gauge
    width: 240
    glowColor: gauge?.fuelColour ?? "#FF5252"
    glowOpacity: 0.3

    Column {
        width: fuelGauge.width - 2 * fuelGauge.padding
        spacing: 8
        Row {
            spacing: 8
            Image {
                source: Globals.asset("fuel.png")
                width: 22; height: 22
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "LIVE FUEL - BETA"
                color: "white"
                font.pixelSize: 14
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        SegmentBar {
            objectName: "fuelBar"
            width: parent.width
            lit: fuelGauge.gauge?.fuelSegmentsLit ?? 0
            colour: fuelGauge.gauge?.fuelColour ?? "#FF5252"
            duration: 300
        }
        Text {
            objectName: "fuelText"
            text: fuelGauge.gauge?.fuelText ?? ""
            color: "white"
            font.pixelSize: 22
            font.bold: true
        }
        Text {
            objectName: "fuelStatus"
            width: parent.width
            text: fuelGauge.gauge?.fuelStatus ?? ""
            color: "#CFD8DC"
            font.pixelSize: 13
            wrapMode: Text.WordWrap
        }
    }
}
