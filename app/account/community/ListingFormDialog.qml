import QtQuick
import "qrc:/qml/shell"
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/qml/shell/dashboard"
import Gridhawk 1.0

// "List Sim Gear For Sale 🛠️": the marketplace's listing form over a ListingFormState. It cannot
// be closed while its submission runs.
DarkDialog {
    id: dialog
    // The dark theme would dim the page with white; the page goes darker instead.
    objectName: "listingFormDialog"
    title: "List Sim Gear For Sale 🛠️"
    property var form
    width: Math.min(520, parent ? parent.width - 40 : 520)
    height: Math.min(640, parent ? parent.height - 40 : 640)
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
            Label { text: "Listing Title"; color: "white" }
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
            Label { text: Globals.characterCount(dialog.form.title) + "/35"; color: "#9E9E9E"; font.pixelSize: 11 }
            Label { text: "Description"; color: "white" }
            FontMetrics { id: descriptionMetrics; font: descriptionInput.font }
            TextArea {
                id: descriptionInput
                objectName: "descriptionInput"
                Layout.fillWidth: true
                // Four lines high.
                Layout.preferredHeight: 4 * descriptionMetrics.lineSpacing + topPadding + bottomPadding
                clip: true
                wrapMode: TextEdit.Wrap
                background: Rectangle { color: "#424242"; radius: 4 }
                text: dialog.form.description
                onTextChanged: if (text !== dialog.form.description) { dialog.form.description = text; if (text !== dialog.form.description) text = dialog.form.description }
            }
            Label { text: Globals.characterCount(dialog.form.description) + "/200"; color: "#9E9E9E"; font.pixelSize: 11 }
            Label { text: "Product Category"; color: "white" }
            ChoiceBox {
                objectName: "categoryInput"
                Layout.fillWidth: true
                model: dialog.form.categories
                currentIndex: Math.max(0, dialog.form.categories.indexOf(dialog.form.category))
                onActivated: (index) => dialog.form.category = dialog.form.categories[index]
            }
            Label { text: "Location (State, ZIP, Country)"; color: "white" }
            TextField {
                objectName: "locationInput"
                Layout.fillWidth: true
                text: dialog.form.location
                onTextEdited: { dialog.form.location = text; text = dialog.form.location }
            }
            Label { text: "Price (USD)"; color: "white" }
            TextField {
                objectName: "priceInput"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: dialog.form.price
                onTextEdited: { dialog.form.price = text; text = dialog.form.price }
            }
            Label { text: "Contact Email"; color: "white" }
            TextField {
                objectName: "emailInput"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhEmailCharactersOnly
                text: dialog.form.email
                onTextEdited: { dialog.form.email = text; text = dialog.form.email }
            }
            Label { text: "Contact Phone"; color: "white" }
            TextField {
                objectName: "phoneInput"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhDialableCharactersOnly
                text: dialog.form.phone
                onTextEdited: { dialog.form.phone = text; text = dialog.form.phone }
            }
            ImagePickerRow {
                Layout.fillWidth: true
                form: dialog.form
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
