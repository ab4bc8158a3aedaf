import QtQuick
import QtQuick.Controls
import "qrc:/qml/shell/dashboard"

// A dark dialog with a scrollable text and one button that closes it. The text is shown as written
// (a user's description); the program's own notes may ask for rich text.
DarkDialog {
    id: dialog
    // The dark theme would dim the page with white; the page goes darker instead.
    property alias text: body.text
    property alias textFormat: body.textFormat
    property string buttonText: "OK"
    width: Math.min(560, parent ? parent.width - 40 : 560)
    ScrollView {
        id: scroll
        width: parent.width
        implicitHeight: Math.min(body.implicitHeight, 380)
        contentWidth: availableWidth
        clip: true
        Label {
            id: body
            objectName: dialog.objectName + "Text"
            textFormat: Text.PlainText
            width: scroll.availableWidth
            color: "white"
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }
    footer: DialogFooter {
        Button {
            objectName: dialog.objectName + "Button"
            text: dialog.buttonText
            onClicked: dialog.close()
        }
    }
}
