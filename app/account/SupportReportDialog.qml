import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0
import "qrc:/qml/shell"
import "qrc:/qml/shell/dashboard"

// One of the support page's twin report dialogs; `form` holds its texts, colours and the submit.
// Background, title and fields are drawn here so the dialog looks the same in every style.
AppDialog {
    id: dialog
    required property SupportReportForm form
    readonly property color ink: form.foreground

    modal: true
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 40 : 520)
    padding: 20
    topPadding: 8
    background: Rectangle { color: dialog.form.background; radius: 10 }
    header: Text {
        objectName: "reportDialogTitle"
        text: dialog.form.dialogTitle
        color: dialog.ink
        font.pixelSize: 20
        font.bold: true
        padding: 20
        bottomPadding: 4
    }

    Connections {
        target: dialog.form
        function onCloseRequested() { dialog.close() }
    }

    component FieldLabel: Text {
        color: dialog.ink
        font.pixelSize: 13
        font.bold: true
    }
    component FieldBox: Rectangle {
        radius: 6
        color: "#1F000000"
        border.color: dialog.ink
        border.width: 1
    }

    ScrollView {
        anchors.fill: parent
        implicitHeight: fields.implicitHeight
        contentWidth: availableWidth
        ColumnLayout {
            id: fields
            width: parent.width
            spacing: 6

            FieldLabel { text: dialog.form.nameLabel }
            TextField {
                objectName: "reportNameField"
                Layout.fillWidth: true
                text: dialog.form.name
                // Held to the back end's limit in characters (an emoji is one).
                onTextChanged: {
                    const from = Globals.typedOverflowStart(text, cursorPosition, dialog.form.maxNameLength)
                    if (from < cursorPosition)
                        remove(from, cursorPosition)
                    dialog.form.name = text
                }
                color: dialog.ink
                background: FieldBox {}
            }
            FieldLabel { text: dialog.form.titleLabel; Layout.topMargin: 6 }
            TextField {
                objectName: "reportTitleField"
                Layout.fillWidth: true
                text: dialog.form.title
                onTextChanged: {
                    const from = Globals.typedOverflowStart(text, cursorPosition, dialog.form.maxTitleLength)
                    if (from < cursorPosition)
                        remove(from, cursorPosition)
                    dialog.form.title = text
                }
                color: dialog.ink
                background: FieldBox {}
            }
            FieldLabel { text: dialog.form.messageLabel; Layout.topMargin: 6 }
            // Four lines high whatever it holds; longer texts scroll.
            FontMetrics { id: messageMetrics; font: messageArea.font }
            ScrollView {
                id: messageScroll
                objectName: "reportMessageScroll"
                Layout.fillWidth: true
                Layout.preferredHeight: 4 * messageMetrics.lineSpacing + messageArea.topPadding + messageArea.bottomPadding
                TextArea {
                    id: messageArea
                    objectName: "reportMessageField"
                    text: dialog.form.message
                    // TextArea has no length limit of its own: cut what was typed last where the back
                    // end would refuse it (it counts characters: an emoji is one).
                    onTextChanged: {
                        const max = dialog.form.maxMessageLength
                        if (Globals.characterCount(text) > max) {
                            const at = cursorPosition > 0 ? cursorPosition : length
                            remove(Globals.typedOverflowStart(text, at, max), at)
                        } else if (text !== dialog.form.message) {
                            dialog.form.message = text
                        }
                    }
                    wrapMode: TextEdit.Wrap
                    color: dialog.ink
                    font.pixelSize: 14
                    background: FieldBox {}
                }
            }
            BusyIndicator {
                objectName: "reportSpinner"
                Layout.alignment: Qt.AlignHCenter
                visible: dialog.form.submitting
                running: visible && PageActivity.active
            }
        }
    }

    footer: DialogFooter {
        PillButton {
            objectName: "reportCancel"
            text: "Cancel"
            textColor: dialog.ink
            fill: "transparent"
            onClicked: dialog.close()
        }
        PillButton {
            objectName: "reportSubmit"
            text: "Submit"
            fill: "#1565C0"
            available: !dialog.form.submitting && !dialog.form.stored
            enabled: available
            onClicked: dialog.form.handleSubmit()
        }
    }
}
