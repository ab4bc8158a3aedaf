import QtQuick
import QtTest
import Gridhawk 1.0

Item {
    id: root
    width: 1600
    height: 1000

    Component {
        id: pageComponent
        Item {
            objectName: "gridhawkApp"
            property Item background: Rectangle { color: "black" }
            anchors.fill: parent
            property alias page: loader.item
            Loader {
                id: loader
                anchors.fill: parent
                // The screen alone: the page state is not opened, so no script starts.
                Component.onCompleted: setSource("qrc:/qml/telemetry/TelemetryPage.qml", { autoOpen: false })
            }
        }
    }

    Component {
        id: tintComponent
        Rectangle { objectName: "tint"; property string visor; color: "#40FFAB00" }
    }

    TestCase {
        name: "TelemetryPage"
        when: windowShown

        property var host: null
        property var page: null

        function init() {
            host = createTemporaryObject(pageComponent, root)
            verify(host)
            page = host.page
            verify(page, "the page loads")
            for (const key of page.layout.menuKeys)
                page.layout.setOverlayVisible(key, false)
            page.layout.resetAllOverlaysToDefault()
            if (page.layout.overlaysLocked)
                page.layout.toggleLock()
        }

        // What the state's 100 ms frame tick does: advance the sprite frame and rebuild.
        function tick() {
            page.pageState.spriteFrame = (page.pageState.spriteFrame + 1) % 10
        }

        function item(name) {
            const found = findChild(page, name)
            verify(found, name + " exists")
            return found
        }

        function shows(name) {
            const found = findChild(page, name)
            return found !== null && found.visible && found.width > 0
        }

        property var lastSnap: null

        // Grabs the page in each of its faces and checks that each picture shows something new;
        // with GRIDHAWK_SCREENSHOT_DIR set the pictures are also kept for a person to look at.
        function snap(name) {
            if (screenshotDir !== "")
                wait(450)  // let the segment and light colour animations finish in the picture
            const image = grabImage(page)
            compare(image.width, page.width, name + ": width")
            compare(image.height, page.height, name + ": height")
            if (lastSnap !== null)
                verify(!image.equals(lastSnap), name + " looks like the picture before it")
            lastSnap = image
            if (screenshotDir !== "")
                image.save(screenshotDir + "/" + name + ".png")
        }

        function showDrivingOverlays() {
            page.layout.setOverlayVisible("Speed", true)
            page.layout.setOverlayVisible("Fuel", true)
            page.layout.setOverlayVisible("Throttle", true)
            page.layout.setOverlayVisible("Brake", true)
            // Twelve records, one display frame apart: the pedal bars are on their way.
            for (let i = 0; i < 12; ++i)
                verify(feeder.apply(page.pageState, { 0: "142", 1: "8600", 2: "5", 3: "47.3", 5: "0.8", 6: "0.3",
                                                      9: "9000", 10: "9000", 22: "12/30" }, []))
        }

        function test_layoutModeLayers() {
            verify(shows("topBar"))
            verify(shows("gridBackground"))
            verify(shows("gridPainter"))
            verify(!shows("vrBackground"))
            verify(!shows("exitRaceModeButton"))
            compare(item("visorTintLayer").active, false)
            compare(item("contentArea").y, item("topBar").height)
            verify(item("topBar").height > 0)
        }

        // The tips line's colour sweep steps while the bar shows and stands still in race mode.
        function test_tipsSweepStepsOnlyInLayoutMode() {
            const tips = item("tipsLine")
            const sweep = findChild(item("topBar"), "tipsSweep")
            verify(sweep.running)
            const before = tips.sweepMs
            tryVerify(() => tips.sweepMs !== before, 1000)
            compare(String(tips.color), TelemetryPageSupport.tipsColour(tips.sweepMs))
            page.pageState.raceMode = true
            verify(!sweep.running)
            page.pageState.raceMode = false
            verify(sweep.running)
        }

        function test_raceModeLayers_data() {
            return [
                { tag: "VR on, visor chosen: VR background, no tint", vr: true, visor: "amber", vrShown: true, tint: false },
                { tag: "VR off, clear visor: nothing behind", vr: false, visor: "clear", vrShown: false, tint: false },
                { tag: "VR off, visor chosen: tint", vr: false, visor: "amber", vrShown: false, tint: true },
            ]
        }
        function test_raceModeLayers(data) {
            page.visorEffect = tintComponent
            if (page.layout.vrModeEnabled !== data.vr)
                page.layout.toggleVrMode()
            page.pageState.selectedVisor = data.visor
            page.pageState.raceMode = true
            verify(!shows("topBar"))
            verify(!shows("gridBackground"))
            verify(!shows("gridPainter"))
            verify(shows("exitRaceModeButton"))
            compare(shows("vrBackground"), data.vrShown)
            compare(item("visorTintLayer").active, data.tint)
            compare(item("contentArea").y, 0)
            // Back in layout mode the bar and grid return and the visor is kept but not drawn.
            page.pageState.raceMode = false
            verify(shows("topBar"))
            verify(shows("gridPainter"))
            compare(item("visorTintLayer").active, false)
            compare(page.selectedVisor, data.visor)
            if (page.layout.vrModeEnabled)
                page.layout.toggleVrMode()
        }

        function test_appBackgroundStepsAsideInRaceMode() {
            verify(host.background.visible)
            page.pageState.raceMode = true
            verify(!host.background.visible)
            page.pageState.raceMode = false
            verify(host.background.visible)
        }

        function test_exitButtonCorner() {
            page.pageState.raceMode = true
            const exit = item("exitRaceModeButton")
            const at = exit.mapToItem(page, 0, 0)
            compare(at.y, 35)
            compare(page.width - (at.x + exit.width), 35)
            compare(exit.text, "Exit Race Mode ↩️")
        }

        function test_offsetsFromContentArea() {
            page.layout.setOverlayVisible("Speed", true)
            const speed = item("overlay_Speed")
            compare(speed.mapToItem(page, 0, 0).y, 540 + item("topBar").height)
            compare(speed.mapToItem(page, 0, 0).x, 960)
            page.pageState.raceMode = true
            compare(speed.mapToItem(page, 0, 0).y, 540)
        }

        function test_hiddenOverlaysAreNotBuilt() {
            page.layout.setOverlayVisible("Fuel", true)
            verify(shows("overlay_Fuel"))
            verify(findChild(page, "fuelBar") !== null)
            verify(!shows("overlay_Speed"))
            compare(findChild(page, "rpmBox"), null)
            page.layout.setOverlayVisible("Fuel", false)
            compare(findChild(page, "fuelBar"), null)
        }

        function test_paintOrderStacksLaterOnTop() {
            page.layout.setOverlayVisible("Throttle", true)
            page.layout.setOverlayVisible("Brake", true)
            page.layout.setOverlayVisible("Speed", true)
            const throttle = item("overlay_Throttle")
            const brake = item("overlay_Brake")
            const speed = item("overlay_Speed")
            const stack = throttle.parent.children
            let order = []
            for (let i = 0; i < stack.length; ++i)
                order.push(stack[i].objectName)
            verify(order.indexOf("overlay_Speed") < order.indexOf("overlay_Throttle"))
            verify(order.indexOf("overlay_Throttle") < order.indexOf("overlay_Brake"))
            // At the same offset the brake bar is the one under the pointer.
            const hit = throttle.parent.childAt(970, 550)
            compare(hit, brake)
        }

        function test_dragSnapsAndLockBlocks_data() {
            return [
                { tag: "unlocked, snapping", locked: false, snapping: true, dx: 113, dy: 38, x: 1050, y: 600 },
                { tag: "unlocked, free", locked: false, snapping: false, dx: 113, dy: 38, x: 1073, y: 578 },
                { tag: "locked", locked: true, snapping: true, dx: 113, dy: 38, x: 960, y: 540 },
            ]
        }
        function test_dragSnapsAndLockBlocks(data) {
            page.layout.setOverlayVisible("Fuel", true)
            if (data.locked)
                page.layout.toggleLock()
            if (!data.snapping)
                page.layout.toggleSnapping()
            const fuel = item("overlay_Fuel")
            waitForRendering(fuel)
            // Drive the pointer in page coordinates: the overlay moves under it while dragging.
            const start = fuel.mapToItem(page, 40, 20)
            mousePress(page, start.x, start.y)
            for (let step = 1; step <= 10; ++step)
                mouseMove(page, start.x + data.dx * step / 10, start.y + data.dy * step / 10)
            mouseRelease(page, start.x + data.dx, start.y + data.dy)
            const at = page.layout.offsets["Fuel"]
            fuzzyCompare(at.x, data.x, 3)
            fuzzyCompare(at.y, data.y, 3)
            if (data.snapping && !data.locked) {
                compare(at.x % 50, 0)
                compare(at.y % 50, 0)
            }
            if (!data.snapping)
                page.layout.toggleSnapping()
        }

        function test_visibilityMenuClosesAfterEachSwitch() {
            const menu = item("overlayVisibilityMenu")
            menu.open()
            tryCompare(menu, "opened", true)
            const sw = findChild(menu.contentItem, "visibilitySwitch_Speed")
            verify(sw)
            mouseClick(sw)
            verify(page.layout.isVisible("Speed"))
            tryCompare(menu, "visible", false)
        }

        function test_resetAsksFirst() {
            page.layout.dragUpdate("Speed", 300, 300)
            const dialog = item("resetOverlaysDialog")
            dialog.open()
            tryCompare(dialog, "opened", true)
            mouseClick(findChild(dialog, "resetCancel"))
            compare(page.layout.offsets["Speed"], Qt.point(1260, 840))
            dialog.open()
            tryCompare(dialog, "opened", true)
            mouseClick(findChild(dialog, "resetConfirm"))
            compare(page.layout.offsets["Speed"], Qt.point(960, 540))
        }

        function test_signedOutEnterAsksForSignIn() {
            const enter = item("enterRaceModeButton")
            mouseClick(enter)
            const dialog = item("loginRequiredDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, "Login Required 🔐")
            mouseClick(findChild(dialog, "loginCancel"))
            tryCompare(dialog, "visible", false)
            compare(page.pageState.raceMode, false)
        }

        function test_gearChangeSwapsTheGearBox() {
            page.layout.setOverlayVisible("Speed", true)
            const box = item("gearBox")
            compare(box.scale, 1)
            page.pageState.gear = "3"
            compare(item("gearText").text, "3")
            verify(box.scale > 1.05, "the new gear comes in large")
            tryCompare(box, "scale", 1, 1000)
        }

        // Both logos are whole inside the top bar, and an unset partner address says so.
        function test_logosFitTheBarAndAnUnsetLinkSaysSo() {
            const bar = item("simulatorLogo").parent
            for (const name of ["simulatorLogo", "partnerLogo"]) {
                const logo = item(name)
                compare(logo.height, bar.height, name + " keeps the bar's height")
                verify(logo.contentItem.paintedHeight > 20 && logo.contentItem.paintedHeight <= logo.height, name + " is drawn whole")
            }
            page.openLink("", "Partner web site")
            compare(page.snackText, "Partner web site: this link is not set up.")
        }

        function test_snackBarQueues() {
            page.showSnackBar("one")
            page.showSnackBar("two")
            compare(page.snackText, "one")
            compare(page.snackQueue.length, 1)
            compare(page.snackQueue[0].text, "two")
            compare(page.snackQueue[0].duration, 3000)
            verify(shows("snackBar"))
            page.nextSnack()
            compare(page.snackText, "two")
            page.nextSnack()
            verify(!shows("snackBar"))
        }

        function test_stateNotificationsShow() {
            page.pageState.snackBarRequested("Front tyres reset", 2000, "#69F0AE")
            compare(page.snackText, "Front tyres reset")
            compare(page.snackDuration, 2000)
            // Each notification keeps its own background; one without any is the plain bar.
            const bar = item("snackBar")
            verify(Qt.colorEqual(bar.color, "#69F0AE"), "the tyre reset's green, not " + bar.color)
            page.pageState.snackBarRequested("❌ Session not saved: offline", 3000, "#FF5252")
            page.showSnackBar("plain")
            page.nextSnack()
            compare(page.snackText, "❌ Session not saved: offline")
            verify(Qt.colorEqual(bar.color, "#FF5252"), "the failure's red, not " + bar.color)
            page.nextSnack()
            verify(Qt.colorEqual(bar.color, "#323232"), "the plain bar, not " + bar.color)
            page.nextSnack()
        }

        // A shown pedal overlay draws the smoothed value, which moves with time (the state's tests
        // drive that clock); a hidden one keeps its value, and a release empties the bar at once.
        function test_recordsReachShownPedalsOnly() {
            page.layout.setOverlayVisible("Throttle", true)
            verify(feeder.apply(page.pageState, { 5: "1", 6: "1" }, []))
            compare(findChild(item("overlay_Throttle"), "pedalPercent").text, page.driving.throttlePercentText)
            compare(page.driving.smoothedBrake, 0)
            page.layout.setOverlayVisible("Brake", true)
            page.layout.dragUpdate("Brake", 300, 0)
            verify(feeder.apply(page.pageState, { 5: "0", 6: "1" }, []))
            compare(page.driving.smoothedThrottle, 0)
            compare(findChild(item("overlay_Throttle"), "pedalPercent").text, "0.0%")
            compare(findChild(item("overlay_Throttle"), "pedalStatus").text, "🛑 Throttle Released")
            snap("pedals_throttle_released")
        }

        function test_screenshots() {
            lastSnap = null
            showDrivingOverlays()
            page.layout.dragUpdate("Speed", -860, -480)
            page.layout.dragUpdate("Fuel", -600, -480)
            page.layout.dragUpdate("Throttle", -860, 0)
            page.layout.dragUpdate("Brake", -600, 0)
            snap("telemetry_layout_mode")
            page.pageState.raceMode = true
            snap("telemetry_race_mode")
            page.layout.toggleVrMode()
            snap("telemetry_race_mode_vr")
            page.layout.toggleVrMode()
            verify(shows("overlay_Speed"))
            page.pageState.raceMode = false
            const menu = item("overlayVisibilityMenu")
            menu.open()
            tryCompare(menu, "opened", true)
            snap("telemetry_visibility_menu")
            menu.close()
            const help = item("telemetryHelpDialog")
            help.open()
            tryCompare(help, "opened", true)
            snap("telemetry_help_dialog")
            help.close()
        }
    }
}
