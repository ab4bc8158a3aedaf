import QtQuick
import Gridhawk 1.0

// The TireHeat overlay: the four tyre temperatures, as held (°F).
OverlayPanel {
    id: heat
    required property CarTrackOverlayModel carTrack
    width: 200
    glowColor: "#FF5252"
    glowOpacity: 0.25

    Column {
        width: heat.width - 2 * heat.padding
        spacing: 8
        OverlayHeader { image: "tire_heat.png"; title: "TIRE HEAT - PIT" }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "※ Must be in a live race session\n※ Updates only when entering pits"
            color: "#B0BEC5"
            font.pixelSize: 10
        }
        TyreRows {
            objectName: "heatRows"
            width: parent.width
            model: heat.carTrack ? heat.carTrack.heatRows : null
        }
    }
}
