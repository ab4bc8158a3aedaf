import QtQuick
import QtQuick.Controls
import QtTest
import Gridhawk 1.0
import "qrc:/qml/overlays"

TestCase {
    id: testCase
    name: "CrewChiefOverlay"
    when: windowShown
    visible: true
    width: 600
    height: 500

    Component {
        id: pageStateComponent
        TelemetryPageState {}
    }
    Component {
        id: overlayComponent
        CrewChiefOverlay {
            x: 40
            y: 40
        }
    }
    Component {
        id: crewStateComponent
        CrewChiefPageState {}
    }
    SignalSpy { id: notices; signalName: "noticeRequested" }

    function init() {
        backend.reset()
        backend.useCrewChiefState(createTemporaryObject(crewStateComponent, testCase))
    }

    function makeOverlay(values) {
        var state = createTemporaryObject(pageStateComponent, testCase)
        for (var key in values)
            state[key] = values[key]
        var overlay = createTemporaryObject(overlayComponent, testCase, { pageState: state })
        verify(overlay !== null)
        notices.clear()
        notices.target = overlay
        waitForRendering(overlay)
        return overlay
    }

    function valueOf(overlay, row) {
        return findChild(overlay, row + "Value")
    }

    function test_lapTexts_data() {
        return [
            { tag: "83.456", time: 83.456, text: "1:23.456" },
            { tag: "1.005 truncates", time: 1.005, text: "0:01.004" },
            { tag: "5.04", time: 5.04, text: "0:05.040" },
            { tag: "90", time: 90, text: "1:30.000" },
            { tag: "-1", time: -1, text: "N/A" },
            { tag: "0", time: 0, text: "N/A" },
            { tag: "NaN", time: NaN, text: "N/A" }
        ]
    }
    function test_lapTexts(data) {
        var overlay = makeOverlay({ bestLapTime: data.time, lastLapTime: data.time })
        compare(valueOf(overlay, "bestLapRow").text, data.text)
        compare(valueOf(overlay, "lastLapRow").text, data.text)
    }

    function test_incidentColours_data() {
        return [
            { tag: "1 green", incidents: 1, colour: "#69f0ae" },
            { tag: "2 orange", incidents: 2, colour: "#ffab40" },
            { tag: "4 orange", incidents: 4, colour: "#ffab40" },
            { tag: "5 red", incidents: 5, colour: "#ff5252" }
        ]
    }
    function test_incidentColours(data) {
        var overlay = makeOverlay({ incidentCount: data.incidents })
        compare(valueOf(overlay, "incidentsRow").text, String(data.incidents))
        compare(String(valueOf(overlay, "incidentsRow").color), data.colour)
    }

    function test_beforeAnyTelemetry() {
        var overlay = makeOverlay({})
        compare(valueOf(overlay, "positionRow").text, "P-1")
        compare(valueOf(overlay, "lapsRow").text, "N/A")
        compare(findChild(overlay, "crewChiefSwitchText").text, "Crew Chief Disabled | Hot Key SHIFT+Z")
        compare(String(findChild(overlay, "crewChiefSwitchText").color), "#ff5252")
        backend.setCrewChiefEnabled(true)
        compare(findChild(overlay, "crewChiefSwitchText").text, "Crew Chief Enabled | Hot Key SHIFT+Z")
        compare(String(findChild(overlay, "crewChiefSwitchText").color), "#69f0ae")
    }

    function test_signedOutNoticeOncePerPage() {
        var overlay = makeOverlay({})
        var button = findChild(overlay, "crewChiefTalkButton")
        mouseClick(button)
        compare(notices.count, 1)
        compare(notices.signalArguments[0][0], "Login Required 🔐 — Please sign in to talk to Corvin.")
        mouseClick(button)
        compare(notices.count, 1)
        // A new page shows it again.
        var again = makeOverlay({})
        mouseClick(findChild(again, "crewChiefTalkButton"))
        compare(notices.count, 1)
        compare(backend.recordings(), 0)
    }

    function test_crewChiefOffOpensTheDialog() {
        backend.signIn()
        var overlay = makeOverlay({})
        mouseClick(findChild(overlay, "crewChiefTalkButton"))
        var dialog = findChild(overlay, "crewChiefDisabledDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Crew Chief Disabled ⚠️")
        mouseClick(findChild(overlay, "crewChiefDialogCancel"))
        tryCompare(dialog, "visible", false)
        compare(notices.count, 0)
        compare(backend.recordings(), 0)
    }

    function test_doublePressStartsOneCommand() {
        backend.signIn()
        backend.setCrewChiefEnabled(true)
        backend.holdRecordings(true)
        var overlay = makeOverlay({})
        var button = findChild(overlay, "crewChiefTalkButton")
        mouseClick(button)
        mouseClick(button)
        verify(Globals.voiceCommandActive)
        verify(findChild(overlay, "crewChiefTalkSpinner").visible)
        compare(backend.recordings(), 1)
        backend.holdRecordings(false)
        backend.finishRecordings()
        tryCompare(Globals, "voiceCommandActive", false)
        verify(!findChild(overlay, "crewChiefTalkSpinner").visible)
        compare(backend.recordings(), 1)
    }

    function test_screenshot() {
        backend.setCrewChiefEnabled(true)
        var overlay = makeOverlay({ bestLapTime: 83.456, lastLapTime: 84.012, incidentCount: 3, position: 4,
                                    lapsRemaining: "12" })
        waitForRendering(overlay)
        var path = backend.screenshotPath("crew_chief_overlay.png")
        if (path !== "")
            grabImage(testCase).save(path)
    }
}
