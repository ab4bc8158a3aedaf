import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0

// One outlined field built by the state's buildField: shows the field's text and its message.
ColumnLayout {
    id: root
    required property var field
    spacing: 2

    TextField {
        id: input
        objectName: root.objectName + "Input"
        Layout.fillWidth: true
        placeholderText: root.field.label
        text: root.field.text
        echoMode: root.field.isPassword ? TextInput.Password : TextInput.Normal
        inputMethodHints: root.field.keyboard === "email" ? Qt.ImhEmailCharactersOnly : Qt.ImhNone
        color: "white"
        placeholderTextColor: "#B0BEC5"
        // Typing past the field's limit (as the back ends count characters) is cut where it was typed.
        onTextEdited: {
            const max = root.field.maxCharacters
            const from = max > 0 ? Globals.typedOverflowStart(text, cursorPosition, max) : cursorPosition
            if (from < cursorPosition)
                remove(from, cursorPosition)
            root.field.text = text
        }
        background: Rectangle {
            radius: 4
            color: "transparent"
            border.width: input.activeFocus ? 2 : 1
            border.color: root.field.errorText !== "" ? "#FF5252" : (input.activeFocus ? "#2196F3" : "#9E9E9E")
        }
        Label {
            // The outlined field's label sits on its border once the field holds text.
            visible: input.text !== ""
            text: root.field.label
            color: "#B0BEC5"
            font.pixelSize: 11
            x: 8
            y: -8
            leftPadding: 2
            rightPadding: 2
            background: Rectangle { color: "#212121" }
        }
    }
    Label {
        objectName: root.objectName + "Counter"
        visible: root.field.maxCharacters > 0
        text: Globals.characterCount(root.field.text) + "/" + root.field.maxCharacters
        color: "#9E9E9E"
        font.pixelSize: 11
    }
    Label {
        textFormat: Text.PlainText
        objectName: root.objectName + "Error"
        // A server's message can be long: it wraps within the field's width.
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        visible: root.field.errorText !== ""
        text: root.field.errorText
        color: "#FF5252"
        font.pixelSize: 12
    }
}
