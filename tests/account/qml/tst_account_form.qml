import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/account"

TestCase {
    id: testCase
    name: "AccountForm"
    when: windowShown
    visible: true
    width: 900
    height: 1000

    Component {
        id: pageComponent
        AccountPage {
            width: 900
            height: 1000
        }
    }

    Component {
        id: stackComponent
        StackView {
            width: 900
            height: 1000
            initialItem: Item {}
        }
    }

    function init() {
        backend.reset()
    }

    function openPage() {
        var page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page builds")
        waitForRendering(page)
        return page
    }

    function child(page, name) {
        var item = findChild(page, name)
        verify(item !== null, name + " exists")
        return item
    }

    function typeInto(page, fieldName, text) {
        var input = child(page, fieldName + "Input")
        mouseClick(input)
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
        compare(input.text, text)
    }

    function test_emptySignUpShowsFieldMessages() {
        var page = openPage()
        compare(child(page, "titleLabel").text, "Gridhawk Sign Up 🔒")
        compare(child(page, "submitButton").text, "Create Account ✅")
        mouseClick(child(page, "submitButton"))
        tryCompare(child(page, "firstNameFieldError"), "text", "Required")
        compare(child(page, "lastNameFieldError").text, "Required")
        compare(child(page, "phoneFieldError").text, "Required")
        compare(child(page, "emailFieldError").text, "Enter a valid email")
        compare(child(page, "passwordFieldError").text, "Required")
        verify(child(page, "emailFieldError").visible)
        compare(backend.accountCount(), 0)
    }

    function test_modeButtonSwitchesToSignIn() {
        var page = openPage()
        typeInto(page, "emailField", "kept@example.com")
        mouseClick(child(page, "modeButton"))
        compare(child(page, "titleLabel").text, "Gridhawk Sign In 🔐")
        compare(child(page, "submitButton").text, "Login ✅")
        compare(child(page, "modeButton").text, "Create account🧍")
        verify(!child(page, "firstNameField").visible)
        verify(child(page, "forgotPasswordButton").visible)
        compare(child(page, "emailFieldInput").text, "kept@example.com")
    }

    function test_termsOffShowsTheNotice() {
        var page = openPage()
        typeInto(page, "firstNameField", "Ada")
        typeInto(page, "lastNameField", "Racer")
        typeInto(page, "phoneField", "555")
        typeInto(page, "emailField", "ada@example.com")
        typeInto(page, "passwordField", "secret1")
        mouseClick(child(page, "submitButton"))
        tryCompare(child(page, "notificationBar"), "visible", true)
        compare(child(page, "notificationBar").text, "⚠️ You must agree to the Terms & Privacy Policy.")
        compare(backend.accountCount(), 0)
    }

    function test_signUpShowsTheProfile() {
        var page = openPage()
        typeInto(page, "firstNameField", "Ada")
        typeInto(page, "lastNameField", "Racer")
        typeInto(page, "phoneField", "555")
        typeInto(page, "emailField", "ada@example.com")
        typeInto(page, "passwordField", "secret1")
        mouseClick(child(page, "termsCheckBox"))
        mouseClick(child(page, "submitButton"))
        tryCompare(child(page, "notificationBar"), "text", "🎉 Account created!")
        tryVerify(function() { return findChild(page, "profileName") !== null && findChild(page, "profileName").visible })
        compare(child(page, "profileName").text, "Ada Racer")
        compare(child(page, "titleLabel").text, "My Account 🏁🏇")
        var uid = backend.signedInUid()
        verify(uid !== "")
        verify(child(page, "accountNumberRow").visible)
        compare(backend.userDocument(uid).activeDeviceId, "machine-a")
    }

    function test_signInFromASecondMachineIsRefused() {
        backend.addSignedOutUser("ada@example.com", "secret1", "machine-b")
        var page = openPage()
        mouseClick(child(page, "modeButton"))
        typeInto(page, "emailField", "ada@example.com")
        typeInto(page, "passwordField", "secret1")
        mouseClick(child(page, "submitButton"))
        tryCompare(child(page, "notificationBar"), "text", "⚠️ This account is already logged in on another device.")
        compare(backend.signedInUid(), "")
        verify(child(page, "submitButton").visible)
    }

    function test_deletionReplacesOnlyThisPage() {
        backend.addSignedOutUser("ada@example.com", "secret1", "")
        var stack = createTemporaryObject(stackComponent, testCase)
        stack.push(Qt.resolvedUrl("qrc:/qml/account/AccountPage.qml"))
        tryCompare(stack, "busy", false)
        var page = stack.currentItem
        mouseClick(child(page, "modeButton"))
        typeInto(page, "emailField", "ada@example.com")
        typeInto(page, "passwordField", "secret1")
        mouseClick(child(page, "submitButton"))
        tryVerify(function() { return findChild(page, "deleteAccountButton") !== null && findChild(page, "deleteAccountButton").visible })
        waitForRendering(page)
        mouseClick(child(page, "deleteAccountButton"))
        var dialog = child(page, "deleteDialog")
        tryCompare(dialog, "opened", true)
        dialog.accept()
        tryVerify(function() { return stack.currentItem !== page && !stack.busy })
        compare(stack.depth, 2)
        compare(stack.currentItem.objectName, "accountPage")
        compare(backend.accountCount(), 0)
        compare(backend.signedInUid(), "")
    }

    function test_resetDialogCancelAndSend() {
        var page = openPage()
        mouseClick(child(page, "modeButton"))
        mouseClick(child(page, "forgotPasswordButton"))
        var dialog = child(page, "resetDialog")
        tryCompare(dialog, "opened", true)
        dialog.reject()
        tryCompare(child(page, "notificationBar"), "text", "❌ Enter a valid email")

        mouseClick(child(page, "forgotPasswordButton"))
        tryCompare(dialog, "opened", true)
        child(page, "resetEmailField").text = "  ada@example.com "
        dialog.accept()
        tryCompare(child(page, "notificationBar"), "text", "📧 Reset email sent. Check your inbox and spam.")
        compare(backend.resetMails(), ["ada@example.com"])
    }

    function test_passwordDialogSendsSixCharactersOnly() {
        backend.addSignedOutUser("ada@example.com", "secret1", "")
        var page = openPage()
        mouseClick(child(page, "modeButton"))
        typeInto(page, "emailField", "ada@example.com")
        typeInto(page, "passwordField", "secret1")
        mouseClick(child(page, "submitButton"))
        tryVerify(function() { return findChild(page, "changePasswordButton") !== null && findChild(page, "changePasswordButton").visible })
        waitForRendering(page)
        var dialog = child(page, "passwordDialog")

        mouseClick(child(page, "changePasswordButton"))
        tryCompare(dialog, "opened", true)
        child(page, "newPasswordField").text = "12345"
        dialog.accept()
        tryCompare(dialog, "visible", false)
        compare(backend.password("ada@example.com"), "secret1")

        mouseClick(child(page, "changePasswordButton"))
        tryCompare(dialog, "opened", true)
        compare(child(page, "newPasswordField").text, "")
        child(page, "newPasswordField").text = "123456"
        dialog.accept()
        tryCompare(child(page, "notificationBar"), "text", "✅ Password updated")
        compare(backend.password("ada@example.com"), "123456")
    }
}
