import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0

// The signed-in profile: read from the user document each time it is shown.
Item {
    id: root
    required property var accountState
    implicitWidth: column.implicitWidth
    implicitHeight: root.accountState.profileLoaded ? column.implicitHeight : spinner.implicitHeight

    Component.onCompleted: root.accountState.buildProfileView()

    BusyIndicator {
        id: spinner
        objectName: "profileSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: !root.accountState.profileLoaded
        running: visible && PageActivity.active
    }
    ColumnLayout {
        id: column
        width: parent.width
        visible: root.accountState.profileLoaded
        spacing: 10

        AvatarCircle {
            objectName: "profileAvatar"
            Layout.alignment: Qt.AlignHCenter
            source: root.accountState.profileAvatarUrl
            showPersonIcon: root.accountState.profileShowsPersonIcon
            onTapped: root.accountState.pickImage()
        }
        Label {
            textFormat: Text.PlainText
            objectName: "profileName"
            // Outside texts take the column's width, not their own: a long one is cut short.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.accountState.profileName
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            textFormat: Text.PlainText
            objectName: "profileEmail"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.accountState.profileEmail
            color: "#B0BEC5"
        }
        Label {
            textFormat: Text.PlainText
            objectName: "profilePhone"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.accountState.profilePhone
            color: "#B0BEC5"
        }
        RowLayout {
            objectName: "accountNumberRow"
            Layout.alignment: Qt.AlignHCenter
            visible: root.accountState.profileAccountNumber !== ""
            Label { text: "🎫"; color: "white" }
            Label {
                textFormat: Text.PlainText
                text: "Account #: " + root.accountState.profileAccountNumber
                color: "white"
            }
        }
        Button {
            objectName: "changePasswordButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Change Password 🔄"
            onClicked: root.accountState.changePassword()
        }
        Button {
            objectName: "deleteAccountButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Delete My Account 🗑️"
            background: Rectangle {
                radius: 4
                color: parent.down ? "#D32F2F" : "#F44336"
            }
            contentItem: Row {
                spacing: 6
                // The text form of the bin, white and large enough to stand out on red: from a symbol font,
                // since the colour emoji font (every font's fallback) would draw it grey.
                Text { text: "🗑\uFE0E"; font.family: "Noto Sans Symbols2"; font.pixelSize: 20; font.bold: true; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "Delete My Account 🗑️"; color: "white"; font.pixelSize: 14 }
            }
            onClicked: root.accountState.deleteAccount()
        }
    }
}
