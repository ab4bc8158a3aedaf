import QtQuick
import QtQuick.Controls
import QtTest
import "qrc:/qml/account"

TestCase {
    id: testCase
    name: "CommunityPages"
    when: windowShown
    visible: true
    width: 700
    height: 1300

    Component {
        id: marketComponent
        SimMarketplacePage { width: 700; height: 1300 }
    }
    Component {
        id: paintComponent
        PaintShopPage { width: 700; height: 1300 }
    }

    function init() {
        backend.reset()
    }

    function open(component) {
        var page = createTemporaryObject(component, testCase)
        verify(page !== null, "the page builds")
        waitForRendering(page)
        return page
    }
    function child(item, name) {
        var found = findChild(item, name)
        verify(found !== null, name + " exists")
        return found
    }
    function feed(page, tab) {
        return child(page, "feed" + tab)
    }
    function showTab(page, tab) {
        page.tabBar.currentIndex = tab
        waitForRendering(page)
    }
    function typeInto(input, text) {
        input.forceActiveFocus()
        input.selectAll()
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }
    function firstCard(page, tab) {
        var grid = child(feed(page, tab), "feedGrid")
        tryVerify(function() { return grid.count > 0 }, 5000, "a card shows")
        tryVerify(function() { return findChild(grid, "engagementRow") !== null && findChild(grid, "engagementRow").visible })
        return grid
    }

    function test_signedOutMarketplaceTextsOnEveryTab() {
        var page = open(marketComponent)
        for (var tab = 0; tab < 3; ++tab) {
            showTab(page, tab)
            var message = child(feed(page, tab), "feedMessage")
            tryCompare(message, "text", "👋 You need to register or log in to use the Sim Marketplace.")
            verify(message.visible)
            verify(!child(feed(page, tab), "feedGrid").visible)
        }
        mouseClick(child(page, "uploadButton"))
        tryCompare(page.registerDialog, "opened", true)
        compare(page.registerDialog.title, "Register Required 🚫")
        compare(page.registerDialog.text, "You must register or log in to list items for sale on the Sim Marketplace.")
    }

    function test_signedOutPaintTextsAtOnceWithoutSubscription() {
        var page = open(paintComponent)
        for (var tab = 0; tab < 3; ++tab) {
            var view = feed(page, tab)
            compare(child(view, "feedMessage").text, "🚫 You must register or log in to view Paint Shop submissions.")
            verify(!view.model.subscribed)
            verify(!child(view, "feedSpinner").visible)
        }
    }

    function test_emptyTabTexts() {
        backend.signUp("ada@example.com", "Ada", "Racer")
        var page = open(marketComponent)
        var expected = ["No listings found right now.",
                        "You haven't listed anything yet.\nTap 'List Your Gear' to get started!",
                        "No featured listings available."]
        for (var tab = 0; tab < 3; ++tab) {
            showTab(page, tab)
            tryCompare(child(feed(page, tab), "feedMessage"), "text", expected[tab])
        }
    }

    function test_listingFormSubmitsAndShowsUnderAllAndMy() {
        backend.signUp("ada@example.com", "Ada", "Racer")
        var page = open(marketComponent)
        mouseClick(child(page, "uploadButton"))
        var dialog = page.listingForm
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "List Sim Gear For Sale 🛠️")
        var content = dialog.contentItem
        compare(child(content, "categoryInput").currentText, "Wheel Base")

        // A failed check: its message, nothing written.
        mouseClick(child(dialog.footer, "formSubmitButton"))
        tryCompare(page.notification, "text", "Please complete all fields & add at least one image.")

        typeInto(child(content, "titleInput"), "Direct Wheel Base")
        typeInto(child(content, "descriptionInput"), "Barely used")
        typeInto(child(content, "locationInput"), "TX")
        typeInto(child(content, "priceInput"), "12.345")
        compare(child(content, "priceInput").text, "12.34")
        typeInto(child(content, "emailInput"), "ada@grid.racing")
        typeInto(child(content, "phoneInput"), "555-010-0000")
        compare(child(content, "phoneInput").text, "5550100000")

        backend.answerPick(7)
        child(content, "selectImagesButton").clicked()
        tryCompare(page.notification, "text", "You can upload up to 6 images.")
        compare(child(content, "selectImagesButton").text, "Select Images (0/6)")
        backend.answerPick(2)
        child(content, "selectImagesButton").clicked()
        tryCompare(child(content, "selectImagesButton"), "text", "Select Images (2/6)")

        mouseClick(child(dialog.footer, "formSubmitButton"))
        tryCompare(dialog, "opened", false)
        tryCompare(page.notification, "text", "Listing submitted successfully.")
        compare(backend.count("marketplace"), 1)
        compare(backend.first("marketplace").price, "12.34")

        for (var tab = 0; tab < 2; ++tab) {
            showTab(page, tab)
            var grid = firstCard(page, tab)
            compare(grid.count, 1)
            compare(child(grid, "titleLine").text, "Direct Wheel Base — $12.34")
            compare(child(grid, "authorName").text, "Ada Racer")
            verify(child(grid, "deleteButton").visible)
        }
        showTab(page, 2)
        tryCompare(child(feed(page, 2), "feedMessage"), "text", "No featured listings available.")
    }

    function test_likeCommentShareAndDelete() {
        backend.signUp("bob@example.com", "Bob", "Builder")
        backend.addItem("marketplace", { title: "Seat", price: "99", contactEmail: "bob@example.com", category: "Seat" })
        backend.signUp("ada@example.com", "Ada", "Racer")
        var page = open(marketComponent)
        var grid = firstCard(page, 0)
        verify(!child(grid, "deleteButton").visible)   // not Ada's listing

        compare(child(grid, "likeCount").text, "0")
        mouseClick(child(grid, "likeButton"))
        tryCompare(child(grid, "likeCount"), "text", "1")
        compare(child(grid, "likeButton").text, "♥")

        mouseClick(child(grid, "shareButton"))
        compare(backend.shared(), ["Check out this listing on Gridhawk!"])
        tryCompare(page.notification, "text", "Shared.")

        mouseClick(child(grid, "commentButton"))
        var dialog = page.commentsDialog
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Comments 💬")
        var content = dialog.contentItem
        tryCompare(child(content, "commentsMessage"), "text", "No comments yet.")
        var input = child(content, "commentInput")
        typeInto(input, "   ")
        mouseClick(child(content, "sendCommentButton"))
        compare(input.text, "   ")     // blank: not sent, kept
        typeInto(input, "Is it still for sale?")
        keyClick(Qt.Key_Return)        // Enter does not send
        wait(50)
        compare(child(content, "commentsList").count, 0)
        mouseClick(child(content, "sendCommentButton"))
        tryCompare(input, "text", "")
        var list = child(content, "commentsList")
        tryCompare(list, "count", 1)
        tryVerify(function() { return findChild(list, "commentAuthor") !== null })
        compare(child(list, "commentAuthor").text, "Ada Racer")
        compare(child(list, "commentText").text, "Is it still for sale?")
        verify(child(list, "deleteCommentButton").visible)
        mouseClick(child(dialog.footer, "commentsCloseButton"))
        tryCompare(dialog, "opened", false)

        // The owner deletes: the listing, its comments and its files go.
        backend.signInAs("bob@example.com")
        var mine = open(marketComponent)
        showTab(mine, 1)
        var myGrid = firstCard(mine, 1)
        verify(child(myGrid, "deleteButton").visible)
        mouseClick(child(myGrid, "deleteButton"))
        tryCompare(mine.deleteDialog, "opened", true)
        compare(mine.deleteDialog.title, "Delete this listing? ⚠️")
        mouseClick(child(mine.deleteDialog.footer, "deleteDialogConfirm"))
        tryCompare(child(feed(mine, 1), "feedMessage"), "text", "You haven't listed anything yet.\nTap 'List Your Gear' to get started!")
        compare(backend.count("marketplace"), 0)
    }

    function test_paintCardOpensOnlyWebLinks() {
        backend.signUp("ada@example.com", "Ada", "Racer")
        backend.addItem("paint_submissions", { title: "Bad link", link: "javascript:alert(1)", category: "Helmets", featured: true })
        backend.addItem("paint_submissions", { title: "Good link", link: "https://paints.example/1", description: "  ", category: "Helmets", isFeatured: true })
        var page = open(paintComponent)
        var grid = firstCard(page, 0)
        tryCompare(grid, "count", 2)
        // Newest first: the good link, then the bad one.
        grid.positionViewAtBeginning()
        var cards = []
        for (var i = 0; i < grid.contentItem.children.length; ++i) {
            var c = findChild(grid.contentItem.children[i], "viewLinkButton")
            if (c) cards.push(grid.contentItem.children[i])
        }
        compare(cards.length, 2)
        var good = child(cards[0], "titleLine").text === "Good link" ? cards[0] : cards[1]
        var bad = good === cards[0] ? cards[1] : cards[0]
        verify(child(good, "viewLinkButton").enabled)
        verify(!child(good, "descriptionButton").visible)  // blank description: no icon
        verify(!child(bad, "viewLinkButton").enabled)
        compare(child(bad, "linkText").text, "javascript:alert(1)")
        verify(child(bad, "linkText").visible)
        // A link that is not a web address is never handed to the web page.
        page.openWebPage("file:///etc/passwd", "Trading Paints")
        tryCompare(page.notification, "text", "This link is not a web address and cannot be opened.")
        mouseClick(child(good, "shareButton"))
        compare(backend.shared(), ["Check out this paint: https://paints.example/1"])

        // Featured counts `featured`, not `isFeatured`.
        showTab(page, 2)
        var featured = firstCard(page, 2)
        compare(featured.count, 1)
        compare(child(featured, "titleLine").text, "Bad link")
    }

    function test_paintFormNeedsTwoImages() {
        backend.signUp("ada@example.com", "Ada", "Racer")
        var page = open(paintComponent)
        mouseClick(child(page, "uploadButton"))
        var dialog = page.paintForm
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Submit Your Paint 🖼️")
        var content = dialog.contentItem
        compare(child(content, "categoryInput").currentText, "Racing Helmets")
        typeInto(child(content, "titleInput"), "Blue lid")
        typeInto(child(content, "linkInput"), "https://paints.example/2")
        backend.answerPick(1)
        child(content, "selectImagesButton").clicked()
        tryCompare(child(content, "selectImagesButton"), "text", "Select Images (1/6)")
        mouseClick(child(dialog.footer, "formSubmitButton"))
        tryCompare(page.notification, "text", "Please fill out all fields and upload at least 2 images.")
        verify(dialog.opened)
        backend.answerPick(2)
        child(content, "selectImagesButton").clicked()
        tryCompare(child(content, "selectImagesButton"), "text", "Select Images (2/6)")
        mouseClick(child(dialog.footer, "formSubmitButton"))
        tryCompare(dialog, "opened", false)
        tryCompare(page.notification, "text", "Post submitted successfully.")
        compare(backend.first("paint_submissions").link, "https://paints.example/2")
    }

    // A second click on Submit as the form's dialog starts to close (a double click on a quick
    // back end) stores nothing more: one document, one set of pictures.
    function test_clickWhileClosingStoresOneItem_data() {
        return [
            { tag: "listing", component: marketComponent, dialog: "listingForm", collection: "marketplace",
              pictures: 1, notice: "Listing submitted successfully." },
            { tag: "paint post", component: paintComponent, dialog: "paintForm", collection: "paint_submissions",
              pictures: 2, notice: "Post submitted successfully." },
        ]
    }
    function test_clickWhileClosingStoresOneItem(data) {
        var uid = backend.signUp("ada@example.com", "Ada", "Racer")
        var page = open(data.component)
        mouseClick(child(page, "uploadButton"))
        var dialog = page[data.dialog]
        tryCompare(dialog, "opened", true)
        var content = dialog.contentItem
        typeInto(child(content, "titleInput"), "Blue lid")
        typeInto(child(content, "descriptionInput"), "Barely used")
        if (data.tag === "listing") {
            typeInto(child(content, "locationInput"), "TX")
            typeInto(child(content, "priceInput"), "12")
            typeInto(child(content, "emailInput"), "ada@grid.racing")
            typeInto(child(content, "phoneInput"), "555-010-0000")
        } else {
            typeInto(child(content, "linkInput"), "https://paints.example/2")
        }
        backend.answerPick(data.pictures)
        child(content, "selectImagesButton").clicked()
        tryCompare(child(content, "selectImagesButton"), "text", "Select Images (" + data.pictures + "/6)")

        var submit = child(dialog.footer, "formSubmitButton")
        var clicksWhileClosing = 0
        var clickAgain = function() {
            verify(dialog.visible)
            mouseClick(submit)
            ++clicksWhileClosing
        }
        dialog.aboutToHide.connect(clickAgain)
        mouseClick(submit)
        tryCompare(dialog, "visible", false)
        dialog.aboutToHide.disconnect(clickAgain)
        compare(clicksWhileClosing, 1)
        tryCompare(page.notification, "text", data.notice)
        compare(backend.count(data.collection), 1)
        compare(backend.storedFiles(data.collection + "/" + uid), data.pictures)
    }
}
