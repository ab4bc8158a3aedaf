import QtQuick
import Gridhawk 1.0

// The Trophy overlay: a tap shakes and grows the trophy over 600 ms and plays the confetti for 1 s.
Item {
    id: trophy
    required property DriverOverlayModel model
    // The shake controller's progress, 0 to 1; it stays at the end between taps.
    property real progress: 0
    width: 125
    height: 125

    function celebrate() {
        if (!trophy.visible || !trophy.Window.window)
            return
        shake.restart()
        confetti.play()
    }

    NumberAnimation {
        id: shake
        target: trophy
        property: "progress"
        from: 0; to: 1
        duration: 600
    }
    ConfettiView {
        id: confetti
        objectName: "confetti"
        anchors.centerIn: parent
        width: 900
        height: 1400
    }
    Image {
        id: cup
        objectName: "trophyImage"
        width: 125; height: 125
        source: Globals.asset("trophy.png")
        transform: [
            Scale {
                origin.x: 62.5; origin.y: 62.5
                xScale: trophy.model ? trophy.model.trophyScale(trophy.progress) : 1
                yScale: xScale
            },
            Translate { y: trophy.model ? trophy.model.trophyShakeOffset(trophy.progress) : 0 }
        ]
    }
    TapHandler {
        objectName: "trophyTap"
        onTapped: trophy.celebrate()
    }
}
