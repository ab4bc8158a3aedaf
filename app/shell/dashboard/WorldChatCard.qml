import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0
import "qrc:/qml/shell"

// The world chat card: one room shared by every user, live, newest message at the top.
Item {
    id: card
    objectName: "worldChatCard"
    property alias chatState: chatState
    // The page that shows the card: its notices show while that page is on top.
    property Item page: null
    height: 650

    WorldChatCardState {
        id: chatState
        onLoginRequired: loginDialog.open()
    }
    Component.onCompleted: chatState.start()

    // The card's notices; the card's state decides how long each stays.
    NotificationBar {
        id: chatNotice
        objectName: "chatNotice"
        ownerPage: card.page
        plainDocked: false
        plainDuration: 600000
    }
    Connections {
        target: chatState
        function onNoticeChanged() {
            if (chatState.noticeText.length > 0)
                chatNotice.showOnly(chatState.noticeText, "#323232", 0, false)
            else
                chatNotice.clear()
        }
    }

    Image {
        anchors.fill: parent
        source: Globals.asset("coverphoto.png")
        fillMode: Image.PreserveAspectCrop
    }
    Rectangle {
        id: panel
        anchors.fill: parent
        anchors.margins: 12
        radius: 12
        color: "#CC000000"

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 14
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: "🌍 World Sim Racing Chat Feed"
                    color: "white"
                    font.pixelSize: 20
                    font.bold: true
                    elide: Text.ElideRight
                }
                GlyphButton {
                    objectName: "chatRefresh"
                    glyph: "⟳"
                    tip: "Refresh"
                    onClicked: chatState.refresh()
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: "#55FFFFFF" }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                ListView {
                    id: list
                    objectName: "chatList"
                    anchors.fill: parent
                    clip: true
                    spacing: 10
                    model: chatState.messages
                    ScrollBar.vertical: ScrollBar {}
                    delegate: ChatMessageRow {
                        width: list.width - 12
                        onDeleteRequested: (id) => chatState.deleteMessage(id)
                        onPdfRequested: (address) => chatState.openPdf(address)
                    }
                }
                BusyIndicator {
                    objectName: "chatSpinner"
                    anchors.centerIn: parent
                    running: chatState.loading && PageActivity.active
                    visible: chatState.loading
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "chatListError"
                    anchors.centerIn: parent
                    width: parent.width - 40
                    visible: chatState.listError.length > 0
                    text: chatState.listError
                    color: "#FF8A80"
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                TextField {
                    id: input
                    objectName: "chatInput"
                    Layout.fillWidth: true
                    placeholderText: "Type a message..."
                    text: chatState.input
                    onTextEdited: chatState.input = text
                    onAccepted: chatState.enterPressed()
                    color: "white"
                    placeholderTextColor: "#99FFFFFF"
                    background: Rectangle { radius: 8; color: "#26FFFFFF" }
                }
                GlyphButton {
                    objectName: "gifButton"
                    glyph: "GIF"
                    size: 38
                    tip: "Send a GIF"
                    onClicked: gifSheet.open()
                }
                GlyphButton {
                    objectName: "attachButton"
                    glyph: "📎"
                    size: 38
                    tip: "Attach image or PDF"
                    available: !chatState.busy
                    onClicked: chatState.attach()
                }
                GlyphButton {
                    objectName: "sendButton"
                    glyph: "➤"
                    size: 38
                    tip: "Send"
                    onClicked: chatState.sendPressed()
                }
            }
        }
    }

    DarkDialog {
        id: loginDialog
        objectName: "chatLoginDialog"
        parent: Overlay.overlay
        width: 420
        title: "Login Required 🔒"
        DialogText { width: parent.width; text: "You need a Gridhawk account to send messages." }
        footer: DialogFooter {
            PillButton { objectName: "chatLoginCancel"; text: "Cancel"; fill: "#424242"; onClicked: loginDialog.close() }
            PillButton {
                objectName: "chatCreateAccount"
                text: "Create Account"
                fill: "#1565C0"
                onClicked: { loginDialog.close(); chatState.createAccount() }
            }
        }
    }

    GifPickerSheet {
        id: gifSheet
        chatState: chatState
        onPicked: (address) => { gifSheet.close(); chatState.pickGif(address) }
    }
}
