import QtQuick
import QtQuick.Controls

// The dashboard's dialogs: modal, centred, dark.
Dialog {
    modal: true
    anchors.centerIn: parent
    palette.window: "#212121"
    palette.windowText: "white"
    palette.text: "white"
    palette.base: "#303030"
    palette.button: "#424242"
    palette.buttonText: "white"
    palette.light: "#616161"
    palette.mid: "#424242"
    palette.dark: "#9E9E9E"
    palette.highlight: "#448AFF"
}
