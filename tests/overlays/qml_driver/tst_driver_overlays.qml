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
        name: "DriverOverlays"
        when: windowShown

        property var host: null
        property var page: null
        property var st: null

        function init() {
            settingsReset.clear()
            host = createTemporaryObject(pageComponent, root)
            verify(host)
            page = host.page
            verify(page, "the page loads")
            st = page.pageState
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
        function showOnly(keys, at) {
            for (const key of page.layout.menuKeys)
                page.layout.setOverlayVisible(key, keys.indexOf(key) >= 0)
        }
        function place(key, x, y) {
            page.layout.dragUpdate(key, x - page.layout.offsets[key].x, y - page.layout.offsets[key].y)
        }
        function snap(name) {
            if (screenshotDir === "")
                return
            wait(600)
            grabImage(host).save(screenshotDir + "/" + name + ".png")
        }
        function race() {
            const me = { name: "Ada Lane", car: "GT3", position: "3", bestLapTime: "92.1", licenseClass: "B",
                         safetyRating: "3.2", iRating: "2140", lastLapTime: "92.4", lapDistPct: "0.4", inPit: "0" }
            st.driverName = "Ada Lane"
            st.position = 3
            st.speed = 142
            st.brake = 0.8
            st.latG = -3.1
            st.longG = 1.2
            st.vertG = 0.4
            st.lastLapTime = 65.123
            st.liveDelta = -0.8
            st.clockText = "Jan 01, 2026 • 12:00:00 PM"
            st.locationText = "Leeds, England (GB)"
        }

        function test_firstStartShowsTheBlackBoxPanel() {
            page.layout.loadOverlayVisibility()
            compare(page.layout.overlayVisibility["BlackBox"], true)
            compare(page.layout.overlayVisibility["Trophy"], false)
            verify(shows("overlay_BlackBox"))
            const state = item("blackBoxState")
            compare(state.text, "Mouse passthrough is DISABLED. Gridhawk is controlling your screen.")
            st.blackBoxEnabled = true
            compare(state.text, "Mouse passthrough is ENABLED. You can now use the iRacing Black Box.")
            compare(page.layout.offsets["BlackBox"], Qt.point(960, 540))
            snap("blackbox_first_start")
        }

        function test_driverOverlaysFollowTheRace() {
            showOnly(["DriverProfile", "FocusMeter", "LineDeviation", "Simagotchi"])
            place("DriverProfile", 20, 20); place("FocusMeter", 450, 20)
            place("LineDeviation", 650, 20); place("Simagotchi", 20, 150)
            compare(item("profileWaiting").visible, true)
            compare(findChild(page, "overlay_DriverProfile").height, 50)
            race()
            compare(item("profileWaiting").visible, true)  // no standings yet
            compare(item("focusWord").text, "FOCUSED IN")
            compare(item("brakingState").text, "💥 HARD BRAKING")
            compare(findChild(item("latBox"), "gValue").text, "-3.10 G")
            compare(item("currentLapLine").text, "📊 Current Lap: 1:05.123")
            compare(item("leaderLine").visible, false)
            compare(item("petMood").text, "Happy")
            snap("driver_overlays_race")
        }

        // The standings may list fewer cars than the player's position (P3 of 2): the bar is full
        // and stays inside its track and the panel, at both ends.
        function test_positionBarStaysWithinItsTrack_data() {
            return [
                { tag: "P3 of 2", position: "3", fill: 80 },
                { tag: "P2 of 2", position: "2", fill: 80 },
                { tag: "P1 of 2", position: "1", fill: 40 },
                { tag: "P0 of 2", position: "0", fill: 0 },
                { tag: "P-1 of 2", position: "-1", fill: 0 },
            ]
        }
        function test_positionBarStaysWithinItsTrack(data) {
            showOnly(["DriverProfile"])
            place("DriverProfile", 40, 40)
            verify(feeder.apply(st, { 21: data.position, 23: "Ada Lane" },
                                ["Ada Lane|GT3 Cup|" + data.position + "|92.1|B|3.2|2140|92.4|0.4|false",
                                 "Bo Ray|GT3 Cup|1|91.8|A|4.1|2890|92.0|0.6|false"]))
            const track = item("positionTrack")
            const fill = item("positionFill")
            tryCompare(fill, "width", data.fill, 2000)
            verify(fill.width <= track.width)
            const panel = findChild(page, "overlay_DriverProfile")
            const fillRight = fill.mapToItem(panel, fill.width, 0).x
            verify(fillRight <= panel.width, "the bar ends at " + fillRight + " in a panel " + panel.width + " wide")
            if (data.tag === "P3 of 2")
                snap("driver_profile_p3_of_2")
        }

        function test_visorSelectorAndTint() {
            showOnly(["VisorSelector"])
            place("VisorSelector", 40, 40)
            compare(item("selectedVisorLine").text, "Selected Visor (no vr support): Clear")
            mouseClick(item("visorToggle"))
            verify(item("visorButtons").visible)
            verify(!item("selectedVisorRow").visible)
            mouseClick(item("visor_night"))
            compare(st.selectedVisor, "night")
            verify(item("visorButtons").visible, "the list stays open")
            // Layout mode draws no tint.
            compare(item("visorTintLayer").active, false)
            st.raceMode = true
            const layer = item("visorTintLayer")
            compare(layer.active, true)
            const fill = findChild(layer.item, "visorTintFill")
            verify(fill.visible)
            compare(fill.color.toString(), "#00c853")
            fuzzyCompare(fill.opacity, 0.15, 0.001)
            compare(fill.width, layer.width)
            snap("visor_tint_night_race")
            // An unknown value draws no layer at all.
            st.selectedVisor = "sepia"
            compare(layer.item.hasLayer, false)
            verify(!findChild(layer.item, "visorTintFill").visible)
            // VR mode shows no tint.
            st.selectedVisor = "glare"
            page.layout.toggleVrMode()
            compare(layer.active, false)
            page.layout.toggleVrMode()
            st.raceMode = false
        }

        function test_trophyShakesGrowsAndThrowsConfetti() {
            showOnly(["Trophy"])
            place("Trophy", 700, 300)
            const overlay = findChild(page, "overlay_Trophy")
            const trophy = overlay.children[0].item
            verify(trophy)
            compare(trophy.progress, 0)
            const confetti = item("confetti")
            compare(confetti.active, false)
            mouseClick(item("trophyImage"))
            verify(confetti.active)
            verify(confetti.particleCount >= 30)
            wait(250)
            snap("trophy_confetti")
            // A second tap restarts the shake from the beginning.
            const before = trophy.progress
            verify(before > 0)
            mouseClick(item("trophyImage"))
            verify(trophy.progress < before)
            tryCompare(trophy, "progress", 1, 2000)
            fuzzyCompare(trophy.model.trophyScale(trophy.progress), 1.2, 0.0001)
        }

        function test_mascotButtonPlaysItsFramesAndKeepsTheLastFrame() {
            showOnly(["Simagotchi"])
            place("Simagotchi", 100, 100)
            race()
            st.spriteFrame = 5
            mouseClick(findChild(item("petButton_dance"), "buttonFace"))
            compare(st.mascotAnimation, "assets/simagotchi_dance.png")
            compare(st.spriteFrame, 0)
            const sprite = item("petSprite")
            tryVerify(() => String(sprite.source).endsWith("simagotchi_dance_frame_0.png"))
            compare(item("petMood").text, "Happy")
            // The shown frame is always a loaded one.
            for (let i = 1; i < 10; ++i) {
                st.spriteFrame = i
                verify(sprite.status === Image.Ready || String(sprite.source) === "")
            }
            snap("mascot_dance")
        }

        function test_promoCardDefaultsAndPlainText() {
            showOnly(["DriverPromo"])
            place("DriverPromo", 60, 60)
            compare(item("promoTitle").text, "Your Brand Title")
            compare(item("promoDescription").text, "Describe yourself, your stream, or your brand.")
            verify(!item("promoLink").visible)
            verify(String(item("promoAvatar").source).endsWith("default_avatar.png"))
            st.promoTitle = "<b>Ada</b> Racing"
            st.promoDescription = "<i>fast</i>"
            st.promoLink = "https://twitch.example/ada"
            st.promoYoutube = "https://youtube.example/ada"
            st.promoTwitch = "https://twitch.example/ada"
            st.showTwitch = false
            compare(item("promoTitle").shownText, "<b>Ada</b> Racing")
            compare(item("promoDescription").textFormat, Text.PlainText)
            compare(item("promoDescription").text, "<i>fast</i>")
            verify(item("promoLink").visible)
            verify(findChild(page, "promoSocial_youtube") !== null)
            verify(findChild(page, "promoSocial_twitch") === null)
            snap("promo_card")
        }

        // An animated banner and avatar (GIFs stored under ".jpg" names) play on the card while
        // the page is shown, and stop while it is not.
        function test_promoAnimationPlaysWhileThePageIsShown() {
            showOnly(["DriverPromo"])
            place("DriverPromo", 60, 60)
            const banner = promoPictures.animatedGif("banner.jpg", 340, 160)
            const avatar = promoPictures.animatedGif("avatar.jpg", 64, 64)
            verify(banner !== "" && avatar !== "", "ImageMagick draws the GIFs")
            st.promoBanner = banner
            st.promoAvatar = avatar
            st.promoTitle = "Ada Racing"
            for (const name of ["promoBanner", "promoAvatar"]) {
                const picture = item(name)
                tryCompare(picture, "status", Image.Ready)
                compare(picture.frameCount, 3, name)
                verify(picture.playing && !picture.paused, name)
            }
            const shown = item("promoBanner")
            const before = grabImage(host)
            const frame = shown.currentFrame
            tryVerify(() => shown.currentFrame !== frame, 2000, "the banner moves on to its next frame")
            const after = grabImage(host)
            verify(!before.equals(after), "two grabs show different frames")
            // The playing avatar is a circle: its middle is a frame at full strength, the corners
            // of its square show the dimmed banner under it.
            const frameColours = [Qt.color("#D50000"), Qt.color("#2962FF"), Qt.color("#00C853")]
            const isFrame = (c) => frameColours.some(f => Math.abs(c.r - f.r) < 0.1 && Math.abs(c.g - f.g) < 0.1 && Math.abs(c.b - f.b) < 0.1)
            const pixelIn = (box, x, y) => { const p = box.mapToItem(host, x, y); return after.pixel(Math.round(p.x), Math.round(p.y)) }
            const face = item("promoAvatar")
            const at = (x, y) => pixelIn(face, x, y)
            verify(isFrame(at(face.width / 2, face.height / 2)), "the middle shows the avatar: " + at(face.width / 2, face.height / 2))
            for (const [x, y] of [[2, 2], [face.width - 3, 2], [2, face.height - 3], [face.width - 3, face.height - 3]])
                verify(!isFrame(at(x, y)), "corner " + x + "," + y + " shows " + at(x, y) + ", the avatar's square")
            // The banner keeps to the card's rounded corners.
            const dimmed = pixelIn(shown, shown.width / 2, shown.height - 8)
            for (const [x, y] of [[1, 1], [shown.width - 2, 1], [1, shown.height - 2], [shown.width - 2, shown.height - 2]])
                verify(!Qt.colorEqual(pixelIn(shown, x, y), dimmed), "corner " + x + "," + y + " shows the banner's square")
            if (screenshotDir !== "") {
                before.save(screenshotDir + "/promo_animated_1.png")
                after.save(screenshotDir + "/promo_animated_2.png")
            }
            page.visible = false
            for (const picture of [shown, item("promoAvatar")])
                verify(picture.paused && !picture.playing, picture.objectName + " hidden: the animation stops")
            page.visible = true
            verify(!shown.paused && shown.playing)
        }

        function test_promoEditSignedOutShowsTheNotice() {
            showOnly(["DriverPromo"])
            mouseClick(item("promoEditButton"))
            compare(page.snackText, "You must be signed in to edit your promo.")
            compare(page.snackDuration, 4000)
        }

        function test_raceModeShowsTheSameOverlays() {
            showOnly(["DriverProfile", "BlackBox", "Trophy"])
            race()
            st.raceMode = true
            verify(shows("overlay_DriverProfile"))
            verify(shows("overlay_BlackBox"))
            verify(shows("overlay_Trophy"))
            st.raceMode = false
        }
    }
}
