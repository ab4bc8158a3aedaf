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

    TestCase {
        name: "TimingOverlays"
        when: windowShown

        property var host: null
        property var page: null

        readonly property var nine: ["Standings", "TrackProgress", "LiveDelta", "SectorTracker", "Proximity",
                                     "TireHeat", "TireWear", "TrackOverlay", "FlagStatus"]
        // Where each overlay stands for the pictures (from the default 960, 540).
        readonly property var places: ({
            "Standings": [10, 10], "LiveDelta": [390, 10], "SectorTracker": [650, 10], "Proximity": [950, 10],
            "TireHeat": [1230, 10], "TrackOverlay": [390, 250], "FlagStatus": [670, 250], "TireWear": [1230, 320],
            "TrackProgress": [390, 740]
        })

        // Field, car and position: the player is P4 at 0.95 of the lap, the car ahead at 0.96 (close),
        // the car behind at 0.90.
        readonly property var field: [
            "Lena Vogt|Porsche 911 GT3 R|1|91.204|A|4.20|4105|91.877|0.4100|false",
            "Marco Bellini|Ferrari 296 GT3|2|91.450|A 3.50|3.50|3650|92.010|0.3000|false",
            "Alex Moreno|BMW M4 GT3|3|91.822|B|2.90|2890|92.300|0.9600|false",
            "Sam Rivera|Mazda MX-5 Cup|4|92.345|B|3.12|2250|93.120|0.9500|false",
            "Kim Lee|Audi R8 LMS|5|92.600|C|2.10|1980|-1|0.9000|false",
            "Priya Raman|McLaren 720S GT3|6|92.800|D|1.70|1600|93.900|0.6000|true",
            "Quicksilver|Lamborghini Huracan GT3|7|-1|R|1.00|1350|-1|0.1500|false",
            "Jonathan Featherstonehaugh|Mercedes-AMG GT3|11|93.400|Pro|4.99|5200|94.100|0.7000|false",
        ]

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

        function feed(core, drivers) {
            const fields = Object.assign({
                "4": "Road Atlanta", "15": "4", "20": "-0.75", "21": "4", "22": "5/20", "23": "Sam Rivera",
                "16": "149.9", "17": "150", "18": "224.9", "19": "231.5",
                "37": "20", "38": "24.5", "39": "48", "40": "3.2", "41": "270", "42": "2", "43": "0.5", "44": "1",
                "45": "5", "8": "91.900",
                "46": "30.100", "47": "31.304", "48": "29.500", "49": "30.100", "50": "31.300", "51": "29.800"
            }, core || {})
            verify(feeder.apply(page.pageState, fields, drivers === undefined ? field : drivers), "the record decodes")
        }

        function show(key) {
            page.layout.setOverlayVisible(key, true)
            const overlay = findChild(page, "overlay_" + key)
            verify(overlay, key)
            return overlay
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

        function test_standings() {
            show("Standings")
            feed()
            const list = item("standingsList")
            compare(list.count, 8)
            list.forceLayout()
            const first = item("standingsRow0")
            compare(first.name, "Sam Rivera")
            compare(first.isPlayer, true)
            verify(Qt.colorEqual(first.color, "#33448AFF"))
            compare(item("standingsRow1").name, "Lena Vogt")
            compare(item("standingsRow1").isPlayer, false)
            compare(item("standingsRow1").licenseColour, "#2196F3")
            compare(item("standingsRow2").licenseColour, "#FFFFFF")
            compare(findChild(item("standingsRow7"), "rowName").text, "Jonathan Feather...")
            compare(item("standingsCar").text, "🏆 Car: Mazda MX-5 Cup")
            compare(item("standingsTrack").text, "🛣️ Road Atlanta")
            compare(item("standingsLaps").text, "Laps Remaining: 5/20")
            compare(findChild(item("gapAhead"), "gapText").text, "↑ P3 Moreno")
            compare(findChild(item("gapBehind"), "gapText").text, "P5 Lee ↓")
            // The car ahead is 1 % of a lap away: its bar pulses; the car behind is 5 % back: it does not.
            tryCompare(item("gapAhead"), "scale", 1.05, 1000)
            compare(item("gapBehind").scale, 1)
            // Behind closes up to 1 %: now it pulses too.
            const closer = field.slice()
            closer[4] = "Kim Lee|Audi R8 LMS|5|92.600|C|2.10|1980|-1|0.9400|false"
            compare(findChild(item("standingsRow4"), "lastBox").time, "⏱ N/A")
            feed({}, closer)
            tryCompare(item("gapBehind"), "scale", 1.05, 1000)
        }

        function test_standingsWithoutPlayer() {
            show("Standings")
            feed({ "23": "Somebody Else" })
            item("standingsList").forceLayout()
            compare(item("standingsRow0").name, "Lena Vogt")
            compare(item("standingsRow0").isPlayer, false)
            compare(findChild(item("gapAhead"), "gapText").text, "↑ No car")
            compare(findChild(item("gapBehind"), "gapText").text, "No car ↓")
            compare(item("standingsCar").text, "🏆 Car: Porsche 911 GT3 R")
        }

        function test_trackProgress() {
            show("TrackProgress")
            verify(shows("waitingForDrivers"))
            feed()
            verify(!shows("waitingForDrivers"))
            const player = item("playerBubble")
            compare(player.x, 912)
            compare(player.shortName, "Rivera")
            // In the record's order, the player's bubble last.
            compare(item("bubble3").fill, "#FF8A80")
            compare(item("bubble4").fill, "#E040FB")
            compare(item("bubble5").shortName, "Quicksi")
            compare(item("bubble5").fill, "#FF80AB")
            compare(item("bubble6").shortName, "Feather")
            compare(item("bubble6").fill, "#84FFFF")
            // The player's bubble is the last one, drawn above the others.
            const stack = Array.from(item("trackStrip").children)
            for (let i = 0; i < 7; ++i)
                verify(stack.indexOf(player) > stack.indexOf(item("bubble" + i)), "bubble " + i + " is below")
        }

        function test_liveDelta() {
            show("LiveDelta")
            feed({ "20": "-0.75" })
            const fill = item("deltaFill")
            compare(item("deltaText").text, "-0.750s")
            compare(fill.width, 95)
            tryCompare(fill, "x", 95, 1000)
            verify(Qt.colorEqual(fill.color, "#4CAF50"))
            feed({ "20": "2" })
            compare(item("deltaText").text, "+2.000s")
            compare(fill.width, 190)
            tryCompare(fill, "x", 0, 1000)
            feed({ "20": "0" })
            compare(item("deltaText").text, "+0.000s")
            compare(fill.width, 0)
            verify(Qt.colorEqual(item("deltaText").color, "white"))
        }

        function test_sectorTracker() {
            show("SectorTracker")
            feed()
            page.pageState.bestLapTime = -1
            verify(shows("sectorsWaiting"))
            page.pageState.bestLapTime = 91.9
            verify(!shows("sectorsWaiting"))
            compare(findChild(item("sectorBox0"), "sectorText").text, "0.000s")
            compare(findChild(item("sectorBox1"), "sectorText").text, "±0.004s")
            compare(findChild(item("sectorBox2"), "sectorText").text, "-0.300s")
            compare(item("sectorBox2").colour, "#69F0AE")
        }

        function test_proximity_data() {
            return [
                { tag: "both sides", code: "4", left: "LEFT ⚠️", right: "RIGHT ⚠️", leftWidth: 110, rightWidth: 110 },
                { tag: "car left", code: "2", left: "LEFT", right: "RIGHT", leftWidth: 110, rightWidth: 100 },
                { tag: "clear", code: "N/A", left: "LEFT", right: "RIGHT", leftWidth: 100, rightWidth: 100 },
            ]
        }
        function test_proximity(data) {
            show("Proximity")
            feed({ "15": data.code })
            compare(findChild(item("proximityLeft"), "sideLabel").text, data.left)
            compare(findChild(item("proximityRight"), "sideLabel").text, data.right)
            tryCompare(item("proximityLeft"), "width", data.leftWidth, 1000)
            tryCompare(item("proximityRight"), "width", data.rightWidth, 1000)
        }

        function test_tyres() {
            show("TireHeat")
            show("TireWear")
            feed()
            const heat = item("heatRows")
            const words = []
            for (let i = 0; i < 4; ++i)
                words.push(findChild(findChild(heat, "tyreRow" + i), "tyreWord").text)
            compare(words, ["COLD", "OPTIMAL", "OPTIMAL", "HOT"])
            compare(findChild(findChild(heat, "tyreRow3"), "tyreValue").text, "231.5°F")
            const wear = item("wearRows")
            compare(findChild(findChild(wear, "tyreRow0"), "tyreValue").text, "100%")
            compare(item("wearFooter").text, "🧮 Laps: Front 0 / Rear 0")
            mouseClick(item("resetRears"))
            compare(page.snackText, "🔁 REAR tires reset!")
            compare(page.snackDuration, 2000)
        }

        function test_trackConditions() {
            show("TrackOverlay")
            feed()
            compare(item("conditionsTrack").text, "Road Atlanta")
            const values = []
            for (let i = 0; i < 7; ++i)
                values.push(findChild(item("conditionRow" + i), "conditionValue").text)
            compare(values, ["68.0°F", "76.1°F", "48%", "3.2 mph • 270°", "Mostly Cloudy", "Dry", "Yes"])
        }

        function test_flagStatus() {
            const overlay = show("FlagStatus")
            feed({ "45": "3" })  // Checkered, White
            compare(item("flagText").text, "CHECKERED, WHITE")
            compare(page.pageState.lastFlagText, "CHECKERED, WHITE")
            const flag = item("flagLeds").parent
            verify(Qt.colorEqual(flag.tint, "#FFFFFF"))
            // A new text blinks, then stays bright.
            compare(flag.opacity, 0.1)
            tryCompare(flag, "opacity", 0.65, 3000)
            // The blink flips on and off several times: wait for its end, not its first bright
            // step, or a slow machine sees the next dim step after the feed below.
            tryVerify(() => flag.carTrack.runningBlinks() === 0, 10000)
            compare(flag.opacity, 0.65)
            feed({ "45": "3" })
            compare(flag.opacity, 0.65)
            feed({ "45": "0" })
            compare(item("flagText").text, "NONE")
            verify(Qt.colorEqual(flag.tint, "#757575"))
            compare(flag.opacity, 0.1)
        }

        function snap(name) {
            if (screenshotDir === "")
                return
            wait(700)  // let the box, bar and blink animations settle
            grabImage(page).save(screenshotDir + "/" + name + ".png")
        }

        function test_everyOverlayInBothModes() {
            for (const key of nine) {
                show(key)
                page.layout.dragUpdate(key, places[key][0] - 960, places[key][1] - 540)
            }
            feed()
            page.pageState.bestLapTime = 91.9
            for (const key of nine)
                verify(shows("overlay_" + key), key + " shows in layout mode")
            snap("timing_overlays_layout_mode")
            page.pageState.raceMode = true
            for (const key of nine) {
                verify(shows("overlay_" + key), key + " shows in race mode")
                const at = item("overlay_" + key).mapToItem(page, 0, 0)
                compare(at.x, places[key][0])
                compare(at.y, places[key][1])
            }
            snap("timing_overlays_race_mode")
            page.pageState.raceMode = false
        }
    }
}
