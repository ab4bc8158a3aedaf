import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The signed-out form: sign-up or sign-in, as the state's isSignUpMode says.
ColumnLayout {
    id: root
    required property var accountState
    signal termsRequested()
    spacing: 12

    AvatarCircle {
        objectName: "formAvatar"
        Layout.alignment: Qt.AlignHCenter
        visible: root.accountState.isSignUpMode
        source: root.accountState.formAvatarSource
        onTapped: root.accountState.pickImage()
    }
    AccountField {
        objectName: "firstNameField"
        Layout.fillWidth: true
        visible: root.accountState.isSignUpMode
        field: root.accountState.firstNameField
    }
    AccountField {
        objectName: "lastNameField"
        Layout.fillWidth: true
        visible: root.accountState.isSignUpMode
        field: root.accountState.lastNameField
    }
    AccountField {
        objectName: "phoneField"
        Layout.fillWidth: true
        visible: root.accountState.isSignUpMode
        field: root.accountState.phoneField
    }
    AccountField {
        objectName: "emailField"
        Layout.fillWidth: true
        field: root.accountState.emailField
    }
    AccountField {
        objectName: "passwordField"
        Layout.fillWidth: true
        field: root.accountState.passwordField
    }
    Button {
        objectName: "forgotPasswordButton"
        visible: !root.accountState.isSignUpMode
        flat: true
        palette.buttonText: "#64B5F6"
        text: "Forgot Password?"
        onClicked: root.accountState.resetPassword()
    }
    RowLayout {
        visible: root.accountState.isSignUpMode
        CheckBox {
            objectName: "termsCheckBox"
            checked: root.accountState.termsAccepted
            onToggled: root.accountState.termsAccepted = checked
        }
        Label {
            objectName: "termsLink"
            text: "I agree to the Terms & Privacy Policy"
            font.underline: true
            color: "white"
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.termsRequested()
            }
        }
    }
    Button {
        objectName: "submitButton"
        Layout.fillWidth: true
        enabled: !root.accountState.isLoading
        text: root.accountState.isSignUpMode ? "Create Account ✅" : "Login ✅"
        onClicked: root.accountState.submitForm()
    }
    RowLayout {
        CheckBox {
            objectName: "rememberMeCheckBox"
            checked: root.accountState.rememberMe
            onToggled: root.accountState.rememberMe = checked
        }
        Label {
            text: "Remember Me"
            color: "white"
        }
    }
}
