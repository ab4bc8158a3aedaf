import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/account"
import "qrc:/qml/shell"

TestCase {
    id: testCase
    name: "SupportPage"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent
        SupportChatPage {
            width: 1280
            height: 800
        }
    }

    Component {
        id: closingDialogComponent
        AppDialog {
            width: 300
            anchors.centerIn: parent
            Column {
                Button {
                    objectName: "closingButton"
                    property int clicks: 0
                    text: "Submit"
                    onClicked: ++clicks
                }
                TextField { objectName: "closingField"; width: 200 }
            }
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

    function child(item, name) {
        var found = findChild(item, name)
        verify(found !== null, name + " exists")
        return found
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function typeInto(dialog, fieldName, text) {
        var field = child(dialog, fieldName)
        mouseClick(field)
        typeText(text)
    }

    function notice(page) {
        var bar = child(page, "notificationBar")
        return bar.opened ? bar.text : ""
    }

    function openDialog(page, buttonName, dialogName) {
        mouseClick(child(page, buttonName))
        var dialog = child(page, dialogName)
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function test_pageTexts() {
        backend.configure("site.supportEmail", "help@gridhawk.example.test")
        backend.configure("dashboard.discordHandle", "gridhawk_racing")
        var page = openPage()
        compare(child(page, "titleLabel").text, "Website Ticket Support 👋")
        compare(child(page, "introText").text, "Need help? You can submit a support ticket using our chat feature on the website. Our team will get back to you as soon as possible!  help@gridhawk.example.test 🚀")
        compare(child(page, "ticketButton").text, "Open Our Website Ticket Support 💬")
        compare(child(page, "bugButton").text, "Report a Bug 🐞")
        compare(child(page, "featureButton").text, "Submit a Feature Request 💡")
        compare(child(page, "discordIcon").tip, "Add us on Discord @gridhawk_racing")
    }

    // Unconfigured links are dimmed and say so when tapped, in words, not key names.
    function test_missingAddressSaysSo() {
        var page = openPage()
        var ticket = child(page, "ticketButton")
        verify(!ticket.available)
        mouseClick(ticket)
        tryCompare(child(page, "notificationBar"), "opened", true)
        compare(notice(page), "Our website's address is not set up in this installation.")
        mouseClick(child(page, "instagramIcon"))
        compare(notice(page), "Our Instagram page is not set up in this installation.")
        var intro = child(page, "introText").text
        verify(intro.endsWith("possible!  (Our support e-mail address is not set up.) 🚀"), intro)
        verify(!intro.includes("supportEmail"))
    }

    function test_report_data() {
        return [
            { tag: "bug report", button: "bugButton", dialog: "bugReportDialog", collection: "bug_reports",
              title: "Report a Bug 🐞", background: "#ff5252", notice: "Bug report submitted successfully!" },
            { tag: "feature request", button: "featureButton", dialog: "featureRequestDialog", collection: "feature_requests",
              title: "Feature Request 💡", background: "#ffeb3b", notice: "Feature request submitted successfully!" },
        ]
    }
    function test_report(data) {
        var page = openPage()
        var dialog = openDialog(page, data.button, data.dialog)
        compare(child(dialog, "reportDialogTitle").text, data.title)
        compare(String(dialog.background.color), data.background)
        verify(child(dialog, "reportSubmit").enabled)
        typeInto(dialog, "reportNameField", "  Ada Racer ")
        typeInto(dialog, "reportTitleField", "Pit limiter ")
        typeInto(dialog, "reportMessageField", " Beeps twice")
        mouseClick(child(dialog, "reportSubmit"))
        tryCompare(dialog, "opened", false)
        compare(notice(page), data.notice)
        var reports = backend.reports(data.collection)
        compare(reports.length, 1)
        compare(reports[0].name, "Ada Racer")
        compare(reports[0].title, "Pit limiter")
        compare(reports[0].message, "Beeps twice")
        verify(reports[0].timestamp instanceof Date)
        compare(backend.reports(data.collection === "bug_reports" ? "feature_requests" : "bug_reports").length, 0)
    }

    // The shared base of the dialogs that take input: once closing, neither a click nor a key
    // reaches what it holds, though it still shows.
    function test_closingDialogTakesNoInput() {
        var dialog = createTemporaryObject(closingDialogComponent, testCase)
        dialog.open()
        tryCompare(dialog, "opened", true)
        var button = child(dialog, "closingButton")
        var field = child(dialog, "closingField")
        mouseClick(button)
        compare(button.clicks, 1)
        var typed = false
        var inputWhileClosing = function() {
            verify(dialog.visible)
            mouseClick(button)
            field.forceActiveFocus()
            keyClick("x")
            typed = true
        }
        dialog.aboutToHide.connect(inputWhileClosing)
        dialog.close()
        dialog.aboutToHide.disconnect(inputWhileClosing)
        verify(typed)
        compare(button.clicks, 1)
        compare(field.text, "")
        tryCompare(dialog, "visible", false)
        dialog.open()
        tryCompare(dialog, "opened", true)
        mouseClick(button)
        compare(button.clicks, 2)  // open again, it takes input again
    }

    function test_blankFieldsKeepTheDialogOpen() {
        var page = openPage()
        var dialog = openDialog(page, "bugButton", "bugReportDialog")
        typeInto(dialog, "reportNameField", "Ada")
        typeInto(dialog, "reportTitleField", "   ")
        typeInto(dialog, "reportMessageField", "Crash")
        mouseClick(child(dialog, "reportSubmit"))
        tryCompare(child(page, "notificationBar"), "opened", true)
        compare(notice(page), "Please fill in all fields.")
        verify(dialog.opened)
        compare(child(dialog, "reportNameField").text, "Ada")
        compare(backend.reports("bug_reports").length, 0)
    }

    // The form stops at the lengths the back end accepts.
    function test_fieldsStopAtTheLimits() {
        var page = openPage()
        var dialog = openDialog(page, "featureButton", "featureRequestDialog")
        var name = child(dialog, "reportNameField")
        typeInto(dialog, "reportNameField", "n".repeat(105))
        compare(name.text.length, 100)
        compare(page.supportState.featureRequest.name.length, 100)
        var message = child(dialog, "reportMessageField")
        message.insert(0, "m".repeat(5003))
        compare(message.text.length, 5000)
        compare(page.supportState.featureRequest.message.length, 5000)
    }

    // The back ends count characters, so an emoji is one: 100 fit a name, 5,000 a message.
    function test_emojiCountAsOneCharacter_data() {
        return [
            { tag: "name", field: "reportNameField", state: "name", max: 100 },
            { tag: "title", field: "reportTitleField", state: "title", max: 200 },
            { tag: "message", field: "reportMessageField", state: "message", max: 5000 }
        ]
    }
    function test_emojiCountAsOneCharacter(data) {
        var page = openPage()
        var dialog = openDialog(page, "featureButton", "featureRequestDialog")
        var field = child(dialog, data.field)
        field.forceActiveFocus()
        field.insert(0, "🏁".repeat(data.max))
        compare(field.text, "🏁".repeat(data.max))
        compare(page.supportState.featureRequest[data.state], "🏁".repeat(data.max))
        field.insert(field.cursorPosition, "🏎🏎")
        compare(field.text, "🏁".repeat(data.max))
        compare(page.supportState.featureRequest[data.state], "🏁".repeat(data.max))
    }

    function test_cancelDiscardsAndReopeningStartsEmpty() {
        var page = openPage()
        var dialog = openDialog(page, "bugButton", "bugReportDialog")
        typeInto(dialog, "reportNameField", "Ada")
        mouseClick(child(dialog, "reportCancel"))
        tryCompare(dialog, "opened", false)
        compare(backend.reports("bug_reports").length, 0)
        dialog = openDialog(page, "bugButton", "bugReportDialog")
        compare(child(dialog, "reportNameField").text, "")
    }

    function test_screenshots() {
        backend.configure("site.supportEmail", "help@gridhawk.example.test")
        backend.configure("dashboard.websiteUrl", "https://gridhawk.example.test")
        backend.configure("dashboard.facebookUrl", "https://fb.example.test")
        var page = openPage()
        waitForRendering(page)
        grabImage(page).save(backend.screenshotDir + "/support_page.png")
        var dialog = openDialog(page, "bugButton", "bugReportDialog")
        typeInto(dialog, "reportNameField", "Ada Racer")
        typeInto(dialog, "reportTitleField", "Overlay flickers")
        typeInto(dialog, "reportMessageField", "The fuel overlay flickers in race mode.")
        waitForRendering(page)
        grabImage(testCase).save(backend.screenshotDir + "/support_bug_dialog.png")
        mouseClick(child(dialog, "reportCancel"))
        tryCompare(dialog, "opened", false)
        dialog = openDialog(page, "featureButton", "featureRequestDialog")
        mouseClick(child(dialog, "reportSubmit"))
        tryCompare(child(page, "notificationBar"), "opened", true)
        waitForRendering(page)
        wait(300)
        grabImage(testCase).save(backend.screenshotDir + "/support_feature_dialog.png")
    }
}
