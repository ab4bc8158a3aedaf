import QtQuick
import QtQuick.Controls
import Gridhawk 1.0
import "qrc:/qml/shell"

// The dashboard's dialogs: modal, centred, dark. Background, title and footer are drawn here, so
// they look the same whatever style the app runs with (popups do not take the page's theme).
AppDialog {
    id: dialog
    modal: true
    anchors.centerIn: parent
    padding: 20
    topPadding: 12
    background: Rectangle {
        color: "#212121"
        radius: 10
        border.color: "#424242"
    }
    header: Text {
        text: Globals.plainTextWithColourEmoji(dialog.title)
        textFormat: Text.RichText
        color: "white"
        font.pixelSize: 18
        font.bold: true
        padding: 20
        bottomPadding: 4
        wrapMode: Text.WordWrap
    }
}
