import QtQuick
import QtQuick.Controls
import QtTest
import Gridhawk 1.0
import "qrc:/qml/crew_chief"

TestCase {
    id: testCase
    name: "CrewChiefPage"
    when: windowShown
    visible: true
    width: 1000
    height: 2200

    Component {
        id: pageComponent
        CrewChiefPage {
            width: 1000
            height: 2200
        }
    }

    function init() {
        backend.reset()
    }
    // A test that narrows the window gives it back its width.
    property int windowWidthBefore: 0
    function cleanup() {
        if (windowWidthBefore > 0)
            testCase.Window.window.width = windowWidthBefore
        windowWidthBefore = 0
    }

    function openPage(width) {
        var page = createTemporaryObject(pageComponent, testCase, { width: width || 1000 })
        verify(page !== null, "the page builds")
        waitForRendering(page)
        return page
    }

    function child(page, name) {
        var item = findChild(page, name)
        verify(item !== null, name + " exists")
        return item
    }

    function test_cardsStandSideBySideAbove600_data() {
        return [
            { tag: "600: stacked", cardsWidth: 600, sideBySide: false },
            { tag: "601: side by side", cardsWidth: 601, sideBySide: true }
        ]
    }
    function test_cardsStandSideBySideAbove600(data) {
        var page = openPage(data.cardsWidth + 32)
        var cards = child(page, "cardsArea")
        compare(cards.width, data.cardsWidth)
        compare(cards.sideBySide, data.sideBySide)
        var session = child(page, "sessionCard")
        var ai = child(page, "aiCard")
        waitForRendering(page)
        if (data.sideBySide) {
            compare(session.y, ai.y)
            verify(ai.x >= session.x + session.width + 16 - 1)
            compare(session.height, 350)
        } else {
            compare(session.x, ai.x)
            verify(ai.y >= session.y + session.height + 16 - 1)
        }
    }

    function test_sessionCardTexts_data() {
        return [
            { tag: "green and yellow", flags: 0xC, text: "Green, Yellow" },
            { tag: "none", flags: 0, text: "None" },
            { tag: "bit outside the table", flags: 0x400000, text: "None" }
        ]
    }
    function test_sessionCardTexts(data) {
        var page = openPage()
        backend.setRace(page.crewState, { sessionFlags: data.flags, lastLapTime: 83.456, trackName: "Spa", incidentCount: 3 })
        compare(child(page, "flagsRow").valueText, data.text)
        compare(child(page, "lastLapRow").valueText, "1:23.456")
        compare(child(page, "incidentRow").valueText, "3")
        compare(child(page, "trackText").text, "🏎️ Track: Spa")
        compare(child(page, "lastMessageText").text, "No messages yet.")
        backend.setRace(page.crewState, { lastMessage: "Box, box." })
        compare(child(page, "lastMessageText").text, "Box, box.")
    }

    function test_volumeTextAndWarning_data() {
        return [
            { tag: "1.0", volume: 1.0, text: "Current Volume: 25%", warning: false },
            { tag: "3.2", volume: 3.2, text: "Current Volume: 80%", warning: false },
            { tag: "3.3", volume: 3.3, text: "Current Volume: 82%", warning: true }
        ]
    }
    function test_volumeTextAndWarning(data) {
        var page = openPage()
        backend.setRace(page.crewState, { volume: data.volume })
        compare(child(page, "volumeText").text, data.text)
        compare(child(page, "volumeWarning").visible, data.warning)
        compare(child(page, "volumeSlider").value, data.volume)
    }

    function test_storedWheelBaseOutsideTheListLeavesThePickerEmpty() {
        var page = openPage()
        var picker = child(page, "wheelBasePicker")
        backend.setRace(page.crewState, { wheelBase: "Garage-built Wheel" })
        compare(picker.currentIndex, -1)
        compare(picker.displayText, "")
        backend.setRace(page.crewState, { wheelBase: "Moza R9" })
        compare(picker.currentText, "Moza R9")
    }

    function test_signedOut() {
        var page = openPage()
        verify(child(page, "lockedRow").visible)
        compare(child(page, "lockedTitle").text, "Crew Chief Locked")
        verify(!child(page, "enableRow").visible)
        mouseClick(child(page, "talkButton"))
        var alert = child(page, "alertDialog")
        tryCompare(alert, "opened", true)
        compare(alert.title, "Login Required 🔐")
        compare(child(page, "alertMessage").text, "You must create an account or log in to talk to Corvin.")
        mouseClick(child(page, "alertOk"))
        tryCompare(alert, "visible", false)
        compare(backend.recordings(), 0)
    }

    function test_signedInWithTheCrewChiefOff() {
        backend.signIn()
        var page = openPage()
        tryCompare(child(page, "enableRow"), "visible", true)
        verify(!child(page, "lockedRow").visible)
        compare(child(page, "statusButton").text, "🔇 AI Crew Chief Disabled")
        mouseClick(child(page, "talkButton"))
        tryCompare(child(page, "alertDialog"), "opened", true)
        compare(child(page, "alertDialog").title, "Crew Chief Disabled ⚠️")
        compare(child(page, "alertMessage").text, "You must enable Crew Chief before using Push-to-Talk.")
        compare(backend.recordings(), 0)
    }

    function test_theSwitchTurnsTheCrewChiefOn() {
        backend.signIn()
        var page = openPage()
        var sw = child(page, "enableSwitch")
        tryCompare(sw, "visible", true)
        mouseClick(sw)
        tryCompare(Globals, "crewChiefEnabled", true)
        verify(sw.checked)
        compare(child(page, "statusButton").text, "🎙️ AI Crew Chief Enabled")
        tryVerify(function() { return Qt.colorEqual(child(page, "switchCard").border.color, "#69F0AE") })
    }

    function test_talkButtonWhileRecording() {
        backend.signIn()
        backend.setCrewChiefEnabled(true)
        backend.holdRecordings(true)
        var page = openPage()
        var talk = child(page, "talkButton")
        compare(child(page, "talkButtonText").text, "Talk")
        mouseClick(talk)
        tryCompare(child(page, "talkButtonText"), "text", "Listening...")
        verify(!talk.enabled)
        mouseClick(talk)
        compare(backend.recordings(), 1)
        backend.holdRecordings(false)
        backend.finishRecordings()
        tryCompare(child(page, "talkButtonText"), "text", "Talk")
        tryCompare(child(page, "lastReplyText"), "text", "🧠 Corvin: Tires are fine. Keep pushing.")
        verify(child(page, "lastReplyBox").visible)
        compare(backend.recordings(), 1)
    }

    // A short answer is shown whole; a long one scrolls inside a box of bounded height.
    function test_aLongAnswerScrollsInsideItsBox() {
        backend.signIn()
        var page = openPage()
        var box = child(page, "lastReplyBox")
        var scroll = child(page, "lastReplyScroll")
        var card = child(page, "talkCard")
        backend.setRace(page.crewState, { lastReply: "Box now." })
        tryCompare(box, "visible", true)
        compare(scroll.contentHeight, scroll.height)
        verify(box.height < box.tallest)
        var shortCard = card.height

        var answer = ""
        for (var i = 0; i < 120; ++i)
            answer += "Lap pushing pushing pushing. "
        backend.setRace(page.crewState, { lastReply: answer })
        tryVerify(function() { return child(page, "lastReplyText").implicitHeight > 2 * box.tallest })
        compare(box.height, box.tallest)
        verify(card.height - shortCard <= box.tallest)
        compare(scroll.contentY, 0)
        mouseWheel(scroll, scroll.width / 2, scroll.height / 2, 0, -360)
        tryVerify(function() { return scroll.contentY > 0 })
        // A new answer is read from its start.
        backend.setRace(page.crewState, { lastReply: answer + "Box." })
        tryCompare(scroll, "contentY", 0)
    }

    function test_pickersWriteTheirChoices() {
        var uid = backend.signIn()
        var page = openPage()
        var mic = child(page, "micPicker")
        tryCompare(mic, "count", 2)
        compare(mic.currentText, "Yeti Stereo Microphone")
        mic.activated(1)
        compare(page.crewState.micName, "Headset Microphone (Arctis 7 Chat)")
        var wheel = child(page, "wheelBasePicker")
        wheel.activated(wheel.find("Moza R9"))
        tryCompare(page.crewState, "wheelBase", "Moza R9")
        compare(backend.userDocument(uid).wheelBase, "Moza R9")
        var tone = child(page, "tonePicker")
        compare(tone.displayText, "FORMULA 1")
        tone.activated(3)
        compare(page.crewState.toneName, "rally")
        compare(tone.displayText, "RALLY")
        compare(child(page, "voicePicker").displayText, "CORVIN V1")
    }

    function openList(picker) {
        mouseClick(picker)
        tryCompare(picker.popup, "opened", true)
        return picker.popup.contentItem
    }

    // A row spans the open list and takes a click anywhere on it, beside its text too.
    function test_listRowsTakeAClickAnywhere_data() {
        return [
            { tag: "tone", picker: "tonePicker", index: 1, field: "toneName", value: "nascar", shown: "NASCAR" },
            { tag: "voice", picker: "voicePicker", index: 2, field: "voiceName", value: "verse", shown: "CORVIN V3" },
            { tag: "microphone", picker: "micPicker", index: 1, field: "micName",
              value: "Headset Microphone (Arctis 7 Chat)", shown: "Headset Microphone (Arctis 7 Chat)" }
        ]
    }
    function test_listRowsTakeAClickAnywhere(data) {
        backend.signIn()
        var page = openPage()
        var picker = child(page, data.picker)
        tryVerify(function() { return picker.count > data.index })
        var list = openList(picker)
        var row = list.itemAtIndex(data.index)
        verify(row !== null, "the row is drawn")
        compare(row.text, data.shown)
        compare(row.width, list.width)
        mouseClick(row, list.width - 6, row.height / 2)
        tryCompare(picker.popup, "visible", false)
        compare(page.crewState[data.field], data.value)
        compare(picker.displayText, data.shown)
    }

    // The open list is as wide as its longest entry, so entries that share their start read
    // apart in full, and it stays inside the window.
    function test_listEntriesReadInFull_data() {
        return [
            { tag: "pedals", picker: "pedalsPicker", pageWidth: 1000 },
            { tag: "wheel base", picker: "wheelBasePicker", pageWidth: 1000 }
        ]
    }
    function test_listEntriesReadInFull(data) {
        var page = openPage(data.pageWidth)
        var picker = child(page, data.picker)
        var list = openList(picker)
        verify(list.width > picker.width, "the list is wider than its box")
        var left = list.mapToItem(null, 0, 0).x
        verify(left >= 0 && left + list.width <= picker.Window.width, "the list lies inside the window")
        for (var i = 0; i < picker.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            var row = list.itemAtIndex(i)
            verify(row !== null, picker.textAt(i) + " is drawn")
            compare(row.width, list.width)
            verify(!row.contentItem.truncated && row.contentItem.implicitWidth <= row.contentItem.width,
                   picker.textAt(i) + " reads in full")
        }
        picker.popup.close()
        tryCompare(picker.popup, "visible", false)
    }

    // In a window narrower than the longest entries the open list is never wider than the window,
    // and its rows elide in the middle: entries that share their start still read apart.
    TextMetrics { id: rowMetrics }
    function test_listInAWindowNarrowerThanItsEntries() {
        var page = openPage()
        var picker = child(page, "pedalsPicker")
        var window = testCase.Window.window
        windowWidthBefore = window.width
        // A window narrower than the box itself (a page laid out wider than its window).
        window.width = picker.width - 40
        tryCompare(picker.Window, "width", picker.width - 40)
        verify(picker.widestEntryWidth + picker.rowPadding > picker.Window.width - 16,
               "the longest entries (" + picker.widestEntryWidth + ") do not fit the window")
        picker.popup.open()
        tryCompare(picker.popup, "opened", true)
        // The box is wider than the window: the window's width less its two 8 px margins wins
        // over the box's, and the list keeps those margins.
        compare(picker.popup.width, picker.Window.width - 16)
        var list = picker.popup.contentItem
        var left = list.mapToItem(null, 0, 0).x
        var placed = "the list at " + left + ", " + list.width + " wide, in a window " + picker.Window.width + " wide"
        verify(list.width <= picker.Window.width - 16, placed)
        verify(left >= 8 && left + list.width <= picker.Window.width - 8, placed)
        var shown = []
        for (var entry of ["Heusinkveld Sim Pedals Pro", "Heusinkveld Sim Pedals Race"]) {
            var index = picker.find(entry)
            verify(index >= 0, entry)
            list.positionViewAtIndex(index, ListView.Contain)
            var row = list.itemAtIndex(index)
            verify(row !== null, entry + " is drawn")
            verify(row.contentItem.truncated, entry + " is shortened")
            rowMetrics.font = row.contentItem.font
            rowMetrics.elide = row.contentItem.elide
            rowMetrics.elideWidth = row.contentItem.width
            rowMetrics.text = entry
            verify(rowMetrics.elidedText.endsWith(entry.slice(-3)), entry + " keeps its end: " + rowMetrics.elidedText)
            shown.push(rowMetrics.elidedText)
        }
        verify(shown[0] !== shown[1], "the two entries read apart: " + shown.join(" / "))
        picker.popup.close()
        tryCompare(picker.popup, "visible", false)
    }

    // A chosen value that does not fit its box ends in "…"; one that fits is drawn whole.
    function test_aChosenValueTooLongForTheBoxEndsInAnEllipsis() {
        var page = openPage()
        var picker = child(page, "wheelBasePicker")
        backend.setRace(page.crewState, { wheelBase: "Thrustmaster RGT Force Feedback Pro" })
        compare(picker.displayText, "Thrustmaster RGT Force Feedback Pro")
        verify(picker.contentItem.truncated, "drawn with an ellipsis")
        compare(picker.contentItem.elide, Text.ElideRight)
        backend.setRace(page.crewState, { wheelBase: "Moza R9" })
        compare(picker.displayText, "Moza R9")
        verify(!picker.contentItem.truncated, "drawn whole")
    }

    function test_infoDialog() {
        var page = openPage()
        mouseClick(child(page, "infoButton"))
        var dialog = child(page, "infoDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "AI Crew Chief Info / Trouble Shooting ℹ️")
        var text = child(page, "infoText").text
        verify(text.startsWith("🎙 Meet Corvin - Your AI Race Manager\n\nCorvin is your real-time AI crew chief."))
        verify(text.endsWith("→ Disable Crew Chief\n→ Restart iRacing and Gridhawk\n"))
        mouseClick(child(page, "infoOk"))
        tryCompare(dialog, "visible", false)
    }

    function test_screenshot() {
        backend.signIn()
        backend.setCrewChiefEnabled(true)
        var page = openPage(1000)
        backend.setRace(page.crewState, { sessionFlags: 0xC, lastLapTime: 83.456, trackName: "Spa-Francorchamps",
                                          incidentCount: 2, lastMessage: "Clean lap. Keep it up.",
                                          lastReply: "Tires are fine. Keep pushing.", volume: 3.3 })
        tryCompare(child(page, "enableRow"), "visible", true)
        waitForRendering(page)
        var path = backend.screenshotPath("crew_chief_page.png")
        if (path !== "")
            grabImage(page).save(path)
    }
}
