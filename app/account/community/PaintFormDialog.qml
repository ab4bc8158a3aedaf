import QtQuick
import "qrc:/qml/shell"
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/qml/shell/dashboard"
import Gridhawk 1.0

// "Submit Your Paint 🖼️": the paint showcase's form over a PaintFormState.
DarkDialog {
    id: dialog
    // The dark theme would dim the page with white; the page goes darker instead.
    objectName: "paintFormDialog"
    title: "Submit Your Paint 🖼️"
    property var form
    width: Math.min(520, parent ? parent.width - 40 : 520)
    height: Math.min(600, parent ? parent.height - 40 : 600)
    closePolicy: form && form.isSubmitting ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    Connections {
        target: dialog.form
        function onSubmitted() { dialog.close() }
    }

    ScrollView {
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        ColumnLayout {
            width: dialog.availableWidth - 12
            spacing: 8
            Label { text: "Post Title"; color: "white" }
            TextField {
                objectName: "titleInput"
                Layout.fillWidth: true
                text: dialog.form.title
                // 35 characters as the back ends count them: an emoji is one.
                onTextChanged: {
                    const from = Globals.typedOverflowStart(text, cursorPosition, 35)
                    if (from < cursorPosition)
                        remove(from, cursorPosition)
                    dialog.form.title = text
                }
            }
            Label { text: "Trading Paints Link"; color: "white" }
            TextField {
                objectName: "linkInput"
                Layout.fillWidth: true
                text: dialog.form.link
                onTextEdited: { dialog.form.link = text; text = dialog.form.link }
            }
            Label { text: "Description (optional)"; color: "white" }
            FontMetrics { id: descriptionMetrics; font: descriptionInput.font }
            TextArea {
                id: descriptionInput
                objectName: "descriptionInput"
                Layout.fillWidth: true
                // Three lines high.
                Layout.preferredHeight: 3 * descriptionMetrics.lineSpacing + topPadding + bottomPadding
                clip: true
                placeholderText: "Tell us about this paint..."
                wrapMode: TextEdit.Wrap
                background: Rectangle { color: "#424242"; radius: 4 }
                text: dialog.form.description
                onTextChanged: if (text !== dialog.form.description) { dialog.form.description = text; if (text !== dialog.form.description) text = dialog.form.description }
            }
            Label { text: Globals.characterCount(dialog.form.description) + "/200"; color: "#9E9E9E"; font.pixelSize: 11 }
            Label { text: "Select Category"; color: "white" }
            ChoiceBox {
                objectName: "categoryInput"
                Layout.fillWidth: true
                model: dialog.form.categories
                currentIndex: Math.max(0, dialog.form.categories.indexOf(dialog.form.category))
                onActivated: (index) => dialog.form.category = dialog.form.categories[index]
            }
            ImagePickerRow {
                Layout.fillWidth: true
                form: dialog.form
                darkMarks: true
            }
            BusyIndicator {
                objectName: "submitSpinner"
                Layout.alignment: Qt.AlignHCenter
                visible: dialog.form.isSubmitting
                running: visible && PageActivity.active
            }
        }
    }
    footer: DialogFooter {
        Button {
            objectName: "formCancelButton"
            text: "Cancel"
            enabled: !dialog.form.isSubmitting
            onClicked: dialog.close()
        }
        Button {
            objectName: "formSubmitButton"
            text: "Submit"
            enabled: !dialog.form.isSubmitting && !dialog.form.isSubmitted
            onClicked: dialog.form.submit()
        }
    }
}
