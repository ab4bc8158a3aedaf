import QtQuick
import "qrc:/qml/shell"
import QtQuick.Controls

// Asks before every overlay goes back to the centre. `answered(true)` only from Confirm.
AppDialog {
    id: dialog
    objectName: "resetOverlaysDialog"
    signal answered(bool confirmed)
    title: "Reset Overlay Positions? 🎯"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 420

    Label {
        width: parent.width
        wrapMode: Text.WordWrap
        text: "This will move every overlay back to the default center (960, 540). Are you sure you want to continue?"
    }
    footer: DialogButtons {
        Button {
            objectName: "resetCancel"
            text: "Cancel"
            onClicked: { dialog.answered(false); dialog.close() }
        }
        Button {
            objectName: "resetConfirm"
            text: "Confirm"
            onClicked: { dialog.answered(true); dialog.close() }
        }
    }
}
