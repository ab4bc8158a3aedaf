import QtQuick
import Gridhawk 1.0

// The race-mode visor tint: the whole window in the visor's tint colour and opacity, or nothing
// for "clear" and unknown values. It lies at the bottom of the race-mode screen, over the page's
// transparent background; a blend mode against a transparent backdrop gives the tint itself
// (every separable mode reduces to source over there), so the colour at its opacity is drawn and
// the window system lays it over the simulator. It takes no pointer input.
Item {
    id: tint
    required property DriverOverlayModel model
    property string visor: "clear"
    readonly property var effect: model ? model.visorEffect(visor) : ({})
    readonly property bool hasLayer: effect.colour !== undefined
    readonly property string blendMode: hasLayer ? effect.blendMode : ""
    width: hasLayer && parent ? parent.width : 0
    height: hasLayer && parent ? parent.height : 0
    enabled: false

    Rectangle {
        objectName: "visorTintFill"
        anchors.fill: parent
        visible: tint.hasLayer
        color: tint.hasLayer ? tint.effect.colour : "transparent"
        opacity: tint.hasLayer ? tint.effect.opacity : 0
    }
}
