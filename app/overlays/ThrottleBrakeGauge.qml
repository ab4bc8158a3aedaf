import QtQuick
import Gridhawk 1.0

// The Throttle or the Brake overlay, chosen by `title` ("LIVE THROTTLE" or "LIVE BRAKE"); the
// smoothed value and its texts come from the model.
OverlayPanel {
    id: pedalGauge
    required property DrivingOverlayModel gauge
    required property string title
    readonly property bool brake: title === "LIVE BRAKE"
    readonly property color colour: brake ? "#FF5252" : "#69F0AE"
    width: 240
    glowColor: colour
    glowOpacity: 0.4

    Column {
        width: pedalGauge.width - 2 * pedalGauge.padding
        spacing: 8
        Row {
            spacing: 8
            Image {
                source: Globals.asset(pedalGauge.brake ? "brake.png" : "throttle.png")
                width: 22; height: 22
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "pedalTitle"
                text: pedalGauge.title
                color: pedalGauge.colour
                font.pixelSize: 14
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        SegmentBar {
            objectName: "pedalBar"
            width: parent.width
            lit: (pedalGauge.brake ? pedalGauge.gauge?.brakeSegmentsLit : pedalGauge.gauge?.throttleSegmentsLit) ?? 0
            colour: pedalGauge.colour
            duration: 200
        }
        Text {
            objectName: "pedalPercent"
            text: (pedalGauge.brake ? pedalGauge.gauge?.brakePercentText : pedalGauge.gauge?.throttlePercentText) ?? ""
            color: "white"
            font.pixelSize: 22
            font.bold: true
        }
        Text {
            objectName: "pedalStatus"
            text: (pedalGauge.brake ? pedalGauge.gauge?.brakeStatus : pedalGauge.gauge?.throttleStatus) ?? ""
            color: "#CFD8DC"
            font.pixelSize: 13
        }
    }
}
