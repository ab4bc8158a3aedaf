import QtQuick
import Gridhawk 1.0

// The Speed overlay: RPM box with 12 rev lights, gear box, speed box.
Column {
    id: speedGauge
    required property DrivingOverlayModel gauge
    spacing: 8
    // The first gear shown comes without the swap.
    property bool built: false
    Component.onCompleted: built = true

    OverlayPanel {
        objectName: "rpmBox"
        glowColor: speedGauge.gauge?.rpmGlowColour ?? "#69F0AE"
        Column {
            spacing: 10
            Row {
                spacing: 8
                Image {
                    source: Globals.asset("rpm.png")
                    width: 24; height: 24
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "rpmText"
                    text: speedGauge.gauge?.rpmText ?? ""
                    color: "white"
                    font.pixelSize: 20
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                spacing: 4
                Repeater {
                    model: 12
                    Rectangle {
                        required property int index
                        objectName: "revLight" + index
                        width: 16; height: 16; radius: 8
                        color: speedGauge.gauge?.revLightColours[index] ?? "#424242"
                        Behavior on color { ColorAnimation { duration: 150 } }
                    }
                }
            }
        }
    }

    Rectangle {
        id: gearBox
        objectName: "gearBox"
        width: gearRow.width + 32
        height: gearRow.height + 16
        radius: 10
        color: "#E6121212"
        border.color: Qt.rgba(1, 1, 1, 0.15)
        // A new gear's box comes in large and settles: 1.3 to 1.0 over 300 ms, overshooting.
        NumberAnimation {
            id: gearSwap
            target: gearBox
            property: "scale"
            from: 1.3; to: 1.0
            duration: 300
            easing.type: Easing.OutBack
        }
        Row {
            id: gearRow
            anchors.centerIn: parent
            spacing: 10
            Image {
                source: Globals.asset("gear.png")
                width: 28; height: 28
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: gearText
                objectName: "gearText"
                // Room for a gear of a few characters; the gear box keeps within the speed box.
                width: Math.min(implicitWidth, 160)
                elide: Text.ElideRight
                text: speedGauge.gauge?.gear ?? ""
                color: "white"
                font.family: OverlayFonts.mono
                font.pixelSize: 36
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
                onTextChanged: if (speedGauge.built) gearSwap.restart()
            }
        }
    }

    OverlayPanel {
        objectName: "speedBox"
        width: 240
        glowColor: "#40C4FF"
        glowOpacity: 0.25
        Column {
            spacing: 6
            Row {
                spacing: 8
                Image {
                    source: Globals.asset("speed.png")
                    width: 22; height: 22
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "SPEED"
                    color: "#B0BEC5"
                    font.pixelSize: 14
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Text {
                objectName: "speedText"
                text: speedGauge.gauge?.speedText ?? ""
                color: "white"
                font.pixelSize: 30
                font.bold: true
            }
        }
    }
}
