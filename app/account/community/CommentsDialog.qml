import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Gridhawk 1.0
import "qrc:/qml/shell/dashboard"

// "Comments 💬" of one community item: the live list, one's own delete icons, and the send box.
DarkDialog {
    id: dialog
    // The dark theme would dim the page with white; the page goes darker instead.
    objectName: "commentsDialog"
    title: "Comments 💬"
    property string collection
    property string docId
    property alias state: commentsState
    signal notify(string text)
    width: Math.min(520, parent ? parent.width - 40 : 520)

    function openFor(itemCollection, itemDocId) {
        collection = itemCollection
        docId = itemDocId
        input.text = ""
        commentsState.open()
        open()
    }
    onClosed: commentsState.close()

    CommentsDialogState {
        id: commentsState
        collection: dialog.collection
        docId: dialog.docId
        onSent: input.text = ""
        onNotify: (text) => dialog.notify(text)
    }

    contentHeight: 400
    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "commentsSpinner"
                anchors.centerIn: parent
                visible: commentsState.loading
                running: visible && PageActivity.active
            }
            Label {
                textFormat: Text.PlainText
                objectName: "commentsMessage"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: commentsState.errorText.length > 0 ? "#FF5252" : "white"
                visible: text.length > 0
                text: commentsState.errorText.length > 0 ? commentsState.errorText
                      : (!commentsState.loading && commentsState.commentTotal === 0 ? "No comments yet." : "")
            }
            ListView {
                id: list
                objectName: "commentsList"
                anchors.fill: parent
                clip: true
                spacing: 6
                visible: commentsState.errorText.length === 0
                model: commentsState.comments
                ScrollBar.vertical: ScrollBar {}
                delegate: RowLayout {
                    width: list.width
                    spacing: 8
                    RoundAvatar {
                        objectName: "commentAvatar"
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        Layout.alignment: Qt.AlignTop
                        source: modelData.avatar
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1
                        Label {
                            textFormat: Text.PlainText
                            objectName: "commentAuthor"
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            text: modelData.name
                            font.bold: true
                            color: "white"
                        }
                        Label {
                            textFormat: Text.PlainText
                            objectName: "commentText"
                            Layout.fillWidth: true
                            text: modelData.text
                            color: "#E0E0E0"
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        }
                        Label {
                            visible: modelData.timeText.length > 0
                            text: modelData.timeText
                            color: "#9E9E9E"
                            font.pixelSize: 11
                        }
                    }
                    GlyphToolButton {
                        objectName: "deleteCommentButton"
                        visible: modelData.mine
                        glyph: "🗑"
                        glyphColor: "#F44336"
                        onClicked: commentsState.removeComment(modelData.id)
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: "#424242" }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: input
                objectName: "commentInput"
                Layout.fillWidth: true
                placeholderText: "Write a comment..."
                // As many characters as the back ends take, counted as they count them.
                onTextChanged: {
                    const from = Globals.typedOverflowStart(text, cursorPosition, commentsState.maxTextLength)
                    if (from < cursorPosition)
                        remove(from, cursorPosition)
                }
            }
            Button {
                objectName: "sendCommentButton"
                text: "➤"
                enabled: !commentsState.sending
                palette.button: "#4CAF50"
                // Dark on green: white does not stand out on it.
                palette.buttonText: "#DE000000"
                Material.background: "#4CAF50"
                Material.foreground: "#DE000000"
                onClicked: commentsState.send(input.text)
            }
        }
    }
    footer: DialogFooter {
        Button {
            objectName: "commentsCloseButton"
            text: "Close"
            onClicked: dialog.close()
        }
    }
}
