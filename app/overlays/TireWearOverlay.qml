import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// The TireWear overlay: estimated tread left on each tyre, with the axle reset buttons.
OverlayPanel {
    id: wear
    required property CarTrackOverlayModel carTrack
    width: 200
    glowColor: "#FFAB40"
    glowOpacity: 0.25

    component ResetButton: Button {
        id: button
        property string part
        property color tint
        padding: 4
        font.pixelSize: 10
        font.bold: true
        contentItem: Text {
            text: button.text
            font: button.font
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 5
            color: button.down ? Qt.darker(button.tint, 1.4) : button.tint
        }
        onClicked: wear.carTrack.resetTireWear(part)
    }

    Column {
        width: wear.width - 2 * wear.padding
        spacing: 8
        OverlayHeader { image: "tire.png"; title: "TIRE WEAR - BETA" }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "※ This is estimated data\n※ Manual reset required\n※ Only works in Race sessions"
            color: "#B0BEC5"
            font.pixelSize: 10
        }
        TyreRows {
            objectName: "wearRows"
            width: parent.width
            model: wear.carTrack ? wear.carTrack.wearRows : null
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4
            ResetButton { objectName: "resetFronts"; text: "🔁 Fronts"; part: "front"; tint: "#1E88E5" }
            ResetButton { objectName: "resetRears"; text: "🔁 Rears"; part: "rear"; tint: "#8E24AA" }
            ResetButton { objectName: "resetAll"; text: "🔁 All"; part: "all"; tint: "#E53935" }
        }
        Text {
            objectName: "wearFooter"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: wear.carTrack?.wearFooter ?? ""
            color: "#CFD8DC"
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
    }
}
