import QtQuick
import QtQuick.Controls
import QtTest
import Gridhawk 1.0
import "qrc:/qml/shell/dashboard"

TestCase {
    id: testCase
    name: "WorldChatCard"
    when: windowShown
    visible: true
    width: 900
    height: 700

    Component {
        id: cardComponent
        WorldChatCard {
            width: 880
        }
    }
    // Stands in for the root screen's StackView: records what the navigator is asked to open.
    Component {
        id: stackComponent
        Item {
            property var pushed: []
            property int depth: 1
            property Item currentItem: null
            function pushPage(page, properties) { pushed.push(String(page)) }
        }
    }

    function init() {
        backend.reset()
    }
    function cleanup() {
        Navigator.attach(null)
    }

    function openCard() {
        var card = createTemporaryObject(cardComponent, testCase)
        verify(card !== null, "the card builds")
        tryCompare(card.chatState, "loading", false)
        waitForRendering(card)
        return card
    }
    function child(item, name) {
        var found = findChild(item, name)
        verify(found !== null, name + " exists")
        return found
    }
    function list(card) { return child(card, "chatList") }
    function row(card, index) {
        var view = list(card)
        view.positionViewAtIndex(index, ListView.Contain)
        var item = view.itemAtIndex(index)
        verify(item !== null, "row " + index + " is built")
        return item
    }

    // Bob's and Ada's messages, seen by Ada: newest first, each shown by its kind of attachment.
    function seedConversation() {
        backend.signUp("bob@example.com", "Bob", "Lane")
        backend.post("Box this lap", "")
        backend.post("odd link", "http://tracker.example.test/x.gif")
        backend.signUp("ada@example.com", "Ada", "Racer")
        backend.post("look at this", backend.gifUrl("red"))
        var pdf = backend.uploadPdf("setup.pdf")
        backend.post("📎 setup.pdf", pdf)
        return pdf
    }

    function test_rowsOfOwnAndOthersMessages() {
        var pdf = seedConversation()
        var card = openCard()
        compare(list(card).count, 4)

        var pdfRow = row(card, 0)
        compare(child(pdfRow, "chatName").text, "Ada Racer")
        compare(child(pdfRow, "chatMessage").text, "📎 setup.pdf")
        compare(child(pdfRow, "chatTime").text, "9:08 PM • 3/7/2025")
        verify(child(pdfRow, "chatDelete").visible)
        verify(child(pdfRow, "chatPdfChip").visible)
        verify(!child(pdfRow, "chatImage").visible)
        compare(child(pdfRow, "chatMessage").effectiveHorizontalAlignment, Text.AlignRight)
        // Own rows are mirrored: the avatar sits at the right.
        var avatar = child(pdfRow, "chatAvatar")
        verify(avatar.mapToItem(pdfRow, 0, 0).x > pdfRow.width / 2)
        mouseClick(child(pdfRow, "chatPdfChip"))
        compare(backend.openedUrls(), [pdf])

        var gifRow = row(card, 1)
        compare(child(gifRow, "chatMessage").text, "look at this")
        var image = child(gifRow, "chatImage")
        verify(image.visible)
        compare(image.height, 150)
        tryCompare(image, "status", Image.Ready)
        verify(!child(gifRow, "chatPdfChip").visible)

        var linkRow = row(card, 2)
        compare(child(linkRow, "chatName").text, "Bob Lane")
        verify(!child(linkRow, "chatDelete").visible)
        verify(!child(linkRow, "chatImage").visible)
        verify(!child(linkRow, "chatPdfChip").visible)
        var address = child(linkRow, "chatAddressText")
        verify(address.visible)
        compare(address.text, "http://tracker.example.test/x.gif")

        var textRow = row(card, 3)
        compare(child(textRow, "chatMessage").text, "Box this lap")
        compare(child(textRow, "chatMessage").effectiveHorizontalAlignment, Text.AlignLeft)
        compare(child(textRow, "chatTime").text, "9:05 PM • 3/7/2025")
        verify(child(textRow, "chatAvatar").mapToItem(textRow, 0, 0).x < textRow.width / 2)
        verify(!child(textRow, "chatDelete").visible)
        verify(!child(textRow, "chatAddressText").visible)
    }

    function test_inputRowSendsAndDeletes() {
        backend.signUp("ada@example.com", "Ada", "Racer")
        var card = openCard()
        var input = child(card, "chatInput")
        compare(input.placeholderText, "Type a message...")
        compare(child(card, "attachButton").tip, "Attach image or PDF")

        mouseClick(child(card, "sendButton"))
        compare(card.chatState.noticeText, "Please enter a message before sending.")
        verify(child(card, "chatNotice").visible)

        mouseClick(input)
        keyClick("h"); keyClick("i")
        keyClick(Qt.Key_Return)
        tryCompare(list(card), "count", 1)
        compare(input.text, "")
        compare(backend.messages()[0].message, "hi")

        backend.advanceMinutes(1)
        backend.pickNewFile("notes.pdf")
        mouseClick(child(card, "attachButton"))
        tryCompare(list(card), "count", 2)
        compare(child(row(card, 0), "chatMessage").text, "📎 notes.pdf")
        verify(child(row(card, 0), "chatPdfChip").visible)

        mouseClick(child(row(card, 0), "chatDelete"))
        tryCompare(list(card), "count", 1)
        compare(backend.messages().length, 1)
        compare(child(row(card, 0), "chatMessage").text, "hi")
    }

    // A file named like a picture that is none is refused with its name, and nothing is sent.
    function test_attachmentThatIsNoPictureIsRefused() {
        backend.signUp("ada@example.com", "Ada", "Racer")
        var card = openCard()
        backend.pickNewFile("lap chart.png")
        mouseClick(child(card, "attachButton"))
        tryCompare(card.chatState, "noticeText", "❌ \"lap chart.png\" is not a picture (JPEG, PNG, GIF, BMP or WebP).")
        verify(child(card, "chatNotice").visible)
        compare(backend.messages().length, 0)
        waitForRendering(card)
        grabImage(card).save(backend.screenshotDir + "/world_chat_not_a_picture.png")
    }

    function test_gifPickerSendsThePickedGif() {
        backend.signUp("ada@example.com", "Ada", "Racer")
        var card = openCard()
        mouseClick(child(card, "gifButton"))
        var sheet = findChild(card, "gifSheet")
        verify(sheet !== null)
        tryCompare(sheet, "opened", true)
        var grid = findChild(sheet, "gifGrid")
        tryVerify(function() { return grid.count > 0 }, 5000)
        waitForRendering(grid)
        grabImage(testCase).save(backend.screenshotDir + "/world_chat_gif_sheet.png")
        var first = grid.itemAtIndex(0)
        mouseClick(first)
        tryCompare(list(card), "count", 1)
        tryCompare(sheet, "opened", false)
        var stored = backend.messages()[0]
        compare(stored.message, "")
        verify(stored.gifUrl.indexOf("http://127.0.0.1:") === 0)
        tryCompare(child(row(card, 0), "chatImage"), "status", Image.Ready)
    }

    function test_loginDialogWhenSignedOut() {
        var stack = createTemporaryObject(stackComponent, testCase)
        Navigator.attach(stack)
        var card = openCard()
        var input = child(card, "chatInput")
        mouseClick(input)
        keyClick("h"); keyClick("i")
        mouseClick(child(card, "sendButton"))
        var dialog = findChild(card, "chatLoginDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Login Required 🔒")
        compare(input.text, "hi")
        compare(backend.messages().length, 0)
        waitForRendering(testCase)
        grabImage(testCase).save(backend.screenshotDir + "/world_chat_login_dialog.png")

        mouseClick(findChild(dialog, "chatLoginCancel"))
        tryCompare(dialog, "opened", false)
        compare(stack.pushed.length, 0)

        mouseClick(child(card, "sendButton"))
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog, "chatCreateAccount"))
        tryCompare(dialog, "opened", false)
        compare(stack.pushed, ["qrc:/qml/account/AccountPage.qml"])
    }

    function test_screenshot() {
        seedConversation()
        var card = openCard()
        tryCompare(child(row(card, 1), "chatImage"), "status", Image.Ready)
        list(card).positionViewAtBeginning()
        waitForRendering(card)
        grabImage(card).save(backend.screenshotDir + "/world_chat_card.png")
    }
}
