import QtQuick
import Gridhawk 1.0

// The BlackBox overlay: what the black-box mode does and whether it is on (Shift+X toggles it).
OverlayPanel {
    id: box
    required property DriverOverlayModel model
    readonly property bool on: model?.blackBoxEnabled ?? false
    width: 320
    glowColor: on ? "#69F0AE" : "#FF5252"
    glowOpacity: 0.25

    Column {
        width: 296
        spacing: 10
        Row {
            spacing: 10
            Image { source: Globals.asset("blackbox_gear.png"); width: 26; height: 26 }
            Column {
                width: 256
                spacing: 4
                Text { text: "iRacing BlackBox Overlay Mode"; color: "white"; font.pixelSize: 14; font.bold: true }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "HotKey Shift + X to toggle. When enabled, you’ll be able to interact with your iRacing Black Box UI through Gridhawk. Please disable this once you're finished to resume normal app interactions."
                    color: "#B0BEC5"
                    font.pixelSize: 12
                }
            }
        }
        Row {
            spacing: 10
            Image {
                objectName: "blackBoxIcon"
                source: Globals.asset(box.on ? "blackbox_eye_off.png" : "blackbox_mouse.png")
                width: 22; height: 22
            }
            Text {
                objectName: "blackBoxState"
                width: 256
                wrapMode: Text.Wrap
                text: box.model?.blackBoxStateText ?? ""
                color: box.on ? "#69F0AE" : "#FF5252"
                font.pixelSize: 12
                font.bold: true
            }
        }
    }
}
