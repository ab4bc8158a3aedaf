import QtQuick
import Gridhawk 1.0

// `buildYouTubePOVOverlay`: the point-of-view panel, 360 x 220: the track, a title strip and the
// player of the page's controller, or a note when there is none. The panel carries its own drag
// handling, with the layout's rules (lock, snapping, saving); the page's outer handler stays out.
Item {
    id: overlay
    objectName: "youTubePovOverlay"
    required property TelemetryPageState pageState
    required property OverlayLayout layout
    readonly property bool handlesOwnDrag: true
    readonly property PovVideoState pov: PovVideoSupport.forPage(pageState)
    readonly property PovPlayerController controller: pov ? pov.povController : null

    width: 360
    height: 220

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "#E6101418"
        border.color: "#33FFFFFF"
    }

    Column {
        id: labels
        x: 10; y: 8
        width: parent.width - 20
        spacing: 4
        Row {
            spacing: 6
            Text { text: "🏁"; font.pixelSize: 12; color: "white" }
            Text {
                textFormat: Text.PlainText
                objectName: "povTrackLabel"
                text: overlay.pageState && overlay.pageState.trackName !== "" ? overlay.pageState.trackName : "Unknown Track"
                color: "#B0BEC5"
                font.pixelSize: 12
                elide: Text.ElideRight
                width: labels.width - 24
            }
        }
        Row {
            spacing: 6
            Text { text: "▶"; color: "#FF5252"; font.pixelSize: 14 }
            Text {
                text: "Real Life POV: Driving Line Reference"
                color: "white"
                font.pixelSize: 14
                font.bold: true
            }
        }
    }

    Item {
        id: screen
        objectName: "povScreen"
        anchors.top: labels.bottom
        anchors.topMargin: 6
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        // 16:9 within the rest of the panel.
        width: Math.min(parent.width - 20, height * 16 / 9)

        Text {
            objectName: "povPlaceholder"
            visible: overlay.controller === null
            anchors.centerIn: parent
            text: "No POV video loaded for this track."
            color: "#B0BEC5"
            font.pixelSize: 13
        }
        // One view per controller: a new controller replaces the view, a released one removes it.
        Repeater {
            objectName: "povPlayers"
            model: overlay.controller ? [overlay.controller] : []
            // Loaded by address, so the web engine is brought in only when a video is shown.
            Loader {
                required property var modelData
                anchors.fill: parent
                Component.onCompleted: setSource(Qt.resolvedUrl("PovPlayer.qml"), { controller: modelData })
            }
        }
        // A thin progress line along the bottom edge.
        Rectangle {
            visible: overlay.controller !== null && overlay.controller.duration > 0
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            height: 2
            width: overlay.controller && overlay.controller.duration > 0
                   ? parent.width * Math.min(1, overlay.controller.position / overlay.controller.duration) : 0
            color: "#FF5252"
        }
        // Rounded corners drawn over the picture's edges.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -1
            radius: 8
            color: "transparent"
            border.color: "#E6101418"
            border.width: 3
        }
    }

    DragHandler {
        id: drag
        objectName: "povDragHandler"
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        property point last: Qt.point(0, 0)
        onActiveChanged: {
            if (active)
                last = Qt.point(0, 0)
            else if (overlay.layout)
                overlay.layout.dragEnd("YouTubePOV")
        }
        onTranslationChanged: {
            if (!active || !overlay.layout)
                return
            overlay.layout.dragUpdate("YouTubePOV", translation.x - last.x, translation.y - last.y)
            last = Qt.point(translation.x, translation.y)
        }
    }
}
