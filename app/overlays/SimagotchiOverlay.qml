import QtQuick
import Gridhawk 1.0

// The Simagotchi overlay: a pet on a pixel screen, its mood from the race, three buttons that play
// a 2 s animation.
Item {
    id: pet
    required property DriverOverlayModel model
    width: 160
    height: 150

    // The frame on screen changes only once the next one has loaded, so no blank frame ever shows.
    property url shownFrame: ""
    readonly property url wantedFrame: model?.mascotFrameSource ?? ""
    Image {
        id: nextFrame
        visible: false
        asynchronous: true
        source: pet.wantedFrame
        onStatusChanged: if (status === Image.Ready) pet.shownFrame = source
    }

    Rectangle {
        anchors.fill: parent
        radius: 28
        color: "#263238"
        border.color: "#90A4AE"
        border.width: 2
    }
    Rectangle {
        id: screen
        objectName: "petScreen"
        x: 12; y: 12
        width: parent.width - 24
        height: 88
        radius: 8
        color: "#C5E1A5"
        clip: true
        Image {
            anchors.fill: parent
            source: Globals.asset("lcd_texture.png")
            fillMode: Image.Tile
            opacity: 0.5
        }
        Row {
            anchors.centerIn: parent
            spacing: 6
            Image {
                objectName: "petSprite"
                source: pet.shownFrame
                height: 55
                width: 55
                fillMode: Image.PreserveAspectFit
                smooth: false
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                width: 66
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                Text { text: "SIMAGOTCHI"; color: "#1B5E20"; font.family: OverlayFonts.pixel; font.pixelSize: 7; font.bold: true }
                Text {
                    objectName: "petMood"
                    text: pet.model?.mascotMood ?? ""
                    color: "#1B5E20"
                    font.family: OverlayFonts.pixel
                    font.pixelSize: 8
                    font.bold: true
                }
                Text {
                    objectName: "petStatus"
                    width: parent.width
                    text: pet.model?.mascotStatus ?? ""
                    // Bold and dark like the lines above: thin 7 px pixel letters fade into the panel.
                    color: "#1B5E20"
                    font.family: OverlayFonts.pixel
                    font.pixelSize: 7
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 18
        Repeater {
            model: [ { action: "wave", glyph: "👋" }, { action: "sleep", glyph: "💤" }, { action: "dance", glyph: "🕺" } ]
            Item {
                id: button
                required property var modelData
                objectName: "petButton_" + modelData.action
                width: 28; height: 28
                // Drawn shadow, gone while pressed (80 ms).
                Rectangle {
                    x: 2; y: 3
                    width: parent.width; height: parent.height; radius: width / 2
                    color: "#80000000"
                    opacity: tap.pressed ? 0 : 1
                    Behavior on opacity { NumberAnimation { duration: 80 } }
                }
                Rectangle {
                    objectName: "buttonFace"
                    width: parent.width; height: parent.height; radius: width / 2
                    color: tap.pressed ? "#B0BEC5" : "#ECEFF1"
                    Behavior on color { ColorAnimation { duration: 80 } }
                    Text { anchors.centerIn: parent; text: button.modelData.glyph; font.pixelSize: 13 }
                }
                TapHandler {
                    id: tap
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: pet.model.simButton(button.modelData.action)
                }
            }
        }
    }
}
