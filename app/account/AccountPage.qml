import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0
import "qrc:/qml/shell"

// The account page: sign-up and sign-in while signed out, the profile once signed in.
Page {
    id: page
    objectName: "accountPage"
    property alias accountState: accountState

    AccountPageState {
        id: accountState
        onNotify: (text) => notification.showOnly(text)
        onPasswordDialogRequested: { newPasswordField.text = ""; passwordDialog.open() }
        onResetDialogRequested: { resetEmailField.text = ""; resetDialog.open() }
        onDeleteConfirmationRequested: deleteDialog.open()
        // Only this page is replaced; the pages under it stay. Outside a stack the state already
        // shows the signed-out form of a new page.
        onPageReplaceRequested: if (page.StackView.view) page.StackView.view.replace(Qt.resolvedUrl("AccountPage.qml"))
    }
    Component.onCompleted: accountState.open()

    header: ToolBar {
        objectName: "appBar"
        background: Rectangle { color: "#212121" }
        palette.buttonText: "white"
        palette.windowText: "white"
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 4
            ToolButton {
                visible: page.StackView.view !== null && page.StackView.index > 0
                text: "←"
                onClicked: page.StackView.view.pop()
            }
            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: accountState.title
                color: "white"
                font.pixelSize: 18
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "modeButton"
                visible: !accountState.signedIn
                text: accountState.isSignUpMode ? "Already have an account?🧍" : "Create account🧍"
                onClicked: accountState.toggleMode()
            }
            ToolButton {
                objectName: "helpButton"
                visible: accountState.signedIn
                text: "❓"
                onClicked: Navigator.push(Qt.resolvedUrl("SupportChatPage.qml"))
            }
            ToolButton {
                objectName: "logoutButton"
                text: "🚪"
                font.pixelSize: 18
                ToolTip.visible: hovered
                ToolTip.text: "Logout"
                onClicked: accountState.logout()
            }
        }
    }

    Image {
        anchors.fill: parent
        source: Globals.asset("background.png")
        fillMode: Image.PreserveAspectCrop
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.6
    }

    BusyIndicator {
        objectName: "pageSpinner"
        anchors.centerIn: parent
        visible: accountState.isLoading
        running: visible && PageActivity.active
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 16
        visible: !accountState.isLoading
        contentWidth: width
        contentHeight: Math.max(card.height, height)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Rectangle {
            id: card
            objectName: "card"
            width: Math.min(460, scroller.width)
            height: cardColumn.implicitHeight + 48
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (scroller.height - height) / 2)
            radius: 12
            color: "#E6212121"

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                anchors.margins: 24
                spacing: 14

                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredHeight: 64
                    Layout.preferredWidth: 230
                    source: Globals.asset("gridhawklogo.png")
                    fillMode: Image.PreserveAspectFit
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Built By Sim Racers, For Sim Racers. 🏆"
                    color: "white"
                    font.pixelSize: 15
                }
                Loader {
                    id: body
                    objectName: "cardBody"
                    Layout.fillWidth: true
                    sourceComponent: accountState.signedIn ? profileComponent : formComponent
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "legalNotice"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    text: accountState.legalNotice
                    color: "#9E9E9E"
                    font.pixelSize: 11
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Gridhawk is an independent software and is not affiliated with iRacing or its partners."
                    color: "#9E9E9E"
                    font.pixelSize: 11
                }
            }
        }
    }

    Component {
        id: formComponent
        AccountForm {
            accountState: page.accountState
            onTermsRequested: termsDialog.open()
        }
    }
    Component {
        id: profileComponent
        ProfileView {
            accountState: page.accountState
            Connections {
                // Each redraw of the signed-in page reads the user document again.
                target: accountState
                function onRebuilt() { if (accountState.signedIn) accountState.buildProfileView() }
            }
        }
    }

    // The page's plain notification bar: a new notice replaces the one shown.
    NotificationBar {
        id: notification
        objectName: "notificationBar"
        ownerPage: page
    }

    AppDialog {
        id: termsDialog
        objectName: "termsDialog"
        title: "Privacy Policy & Terms of Use 🛡️"
        anchors.centerIn: parent
        width: Math.min(560, windowWidth - 40)
        height: Math.min(480, windowHeight - 40)
        modal: true
        ScrollView {
            anchors.fill: parent
            Label {
                textFormat: Text.PlainText
                width: termsDialog.availableWidth
                text: accountState.termsOfUse
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }
        footer: DialogButtons {
            Button {
                text: "Close"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    AppDialog {
        id: passwordDialog
        objectName: "passwordDialog"
        title: "Change Password 🔄"
        anchors.centerIn: parent
        modal: true
        // Only its buttons close it, so each opening gives exactly one answer.
        closePolicy: Popup.NoAutoClose
        // The dialog takes its content's width; the field fills it.
        contentWidth: 280
        TextField {
            id: newPasswordField
            objectName: "newPasswordField"
            width: parent.width
            placeholderText: "New Password"
            echoMode: TextInput.Password
            passwordCharacter: "•"
        }
        footer: DialogButtons {
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                text: "Update"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: accountState.answerPasswordDialog(newPasswordField.text)
        onRejected: accountState.answerPasswordDialog(undefined)
    }

    AppDialog {
        id: resetDialog
        objectName: "resetDialog"
        title: "Reset Password 🔄"
        anchors.centerIn: parent
        modal: true
        // Only its buttons close it, so each opening gives exactly one answer.
        closePolicy: Popup.NoAutoClose
        // The dialog takes its content's width; the column fills it (the note wraps inside).
        contentWidth: 320
        ColumnLayout {
            width: parent.width
            TextField {
                id: resetEmailField
                objectName: "resetEmailField"
                Layout.fillWidth: true
                placeholderText: "Enter your email"
                inputMethodHints: Qt.ImhEmailCharactersOnly
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "If you don't see the reset email, be sure to check your spam folder 📬"
            }
        }
        footer: DialogButtons {
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                text: "Send"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: accountState.answerResetDialog(resetEmailField.text)
        onRejected: accountState.answerResetDialog("")
    }

    AppDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: "⚠️ Confirm Deletion"
        anchors.centerIn: parent
        modal: true
        // Only its buttons close it, so each opening gives exactly one answer.
        closePolicy: Popup.NoAutoClose
        Label {
            text: "This will permanently delete your account and all associated data.\nThis action cannot be undone."
        }
        footer: DialogButtons {
            Button {
                text: "Cancel"
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                text: "Delete"
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
        onAccepted: accountState.answerDeleteConfirmation(true)
        onRejected: accountState.answerDeleteConfirmation(false)
    }
}
