import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "qrc:/qml/shell/dashboard"

// A dark dialog with a text and two buttons; the second one confirms.
DarkDialog {
    id: dialog
    // The dark theme would dim the page with white; the page goes darker instead.
    property alias text: body.text
    property string cancelText: "Cancel"
    property string confirmText: "OK"
    property color confirmColor: "#F44336"
    signal confirmed()
    width: Math.min(440, parent ? parent.width - 40 : 440)
    Label {
        id: body
        width: parent.width
        color: "white"
        wrapMode: Text.WordWrap
    }
    footer: DialogFooter {
        Button {
            objectName: dialog.objectName + "Cancel"
            text: dialog.cancelText
            onClicked: dialog.close()
        }
        Button {
            objectName: dialog.objectName + "Confirm"
            text: dialog.confirmText
            palette.button: dialog.confirmColor
            palette.buttonText: "white"
            Material.background: dialog.confirmColor
            Material.foreground: "white"
            onClicked: { dialog.close(); dialog.confirmed() }
        }
    }
}
