import QtQuick
import QtQuick.Controls
import Gridhawk 1.0
import "../overlays"
import "qrc:/qml/shell"

// The telemetry page's screen. Layout mode: top bar, grid and the visible overlays, which can be
// dragged. Race mode: an optional VR background or visor tint, the overlays and the exit button,
// over a transparent window. Everything shown comes from the layout, the driving-overlay model
// and the page state; the page only forwards input.
Item {
    id: page
    objectName: "telemetryPage"

    // The page's state; the page opens it when shown and closes it when it goes.
    property TelemetryPageState pageState: TelemetryPageState {}
    // Tests look at the screen without starting the telemetry script.
    property bool autoOpen: true
    readonly property TelemetryOverlays overlays: TelemetryPageSupport.overlaysFor(pageState)
    // Overlay positions, visibility, lock, snapping and VR flag.
    readonly property OverlayLayout layout: overlays ? overlays.layout : null
    // What the Speed, Fuel, Throttle and Brake overlays show.
    readonly property DrivingOverlayModel driving: overlays ? overlays.driving : null
    // Race-mode transitions and the black-box toggle.
    readonly property RaceModeController raceControl: TelemetryPageSupport.raceModeFor(pageState)
    readonly property bool raceMode: pageState ? pageState.raceMode : false
    readonly property string selectedVisor: pageState ? pageState.selectedVisor : "clear"
    readonly property bool vrModeEnabled: layout ? layout.vrModeEnabled : false
    // The visor tint of the race-mode screen, given the visor value; made by the visor overlay.
    property Component visorEffect: driverParts.visorTint

    // In race mode the window shows through the page: the app root's black background steps
    // aside meanwhile and comes back with layout mode.
    readonly property Item appRoot: {
        let item = parent
        while (item && item.objectName !== "gridhawkApp")
            item = item.parent
        return item
    }
    Binding {
        when: page.appRoot !== null && page.appRoot.background !== undefined
        target: page.appRoot ? page.appRoot.background : null
        property: "visible"
        value: !page.raceMode
    }

    Component.onCompleted: if (autoOpen) pageState.open()
    Component.onDestruction: if (pageState) pageState.close()

    // Overlay contents by visibility key; overlays without one are not built.
    property var overlayComponents: Object.assign({
        "Speed": speedComponent,
        "Fuel": fuelComponent,
        "Throttle": throttleComponent,
        "Brake": brakeComponent,
        "YouTubePOV": povComponent,
        "CrewChief": crewChiefComponent
    }, driverParts.components, timingAndCar.components)
    // The driver, visor, trophy, black-box and promo overlays, the visor tint and the promo editor.
    DriverOverlayComponents {
        id: driverParts
        page: page
        pageState: page.pageState
    }
    // Standings, TrackProgress, LiveDelta, SectorTracker, Proximity, TireHeat, TireWear,
    // TrackOverlay and FlagStatus, with their models.
    readonly property TimingAndCarOverlays timingAndCar: TimingAndCarOverlays {
        pageState: page.pageState
        layout: page.layout
    }

    readonly property bool showVrBackground: raceMode && vrModeEnabled
    readonly property bool showVisorTint: raceMode && !vrModeEnabled && selectedVisor !== "clear"

    // The page's floating notification: queued, each shown for its time (3 s unless given).
    readonly property alias snackQueue: snackBar.queue
    readonly property string snackText: snackBar.text
    readonly property int snackDuration: snackBar.duration
    // A logo whose address is not set up says so instead of launching nothing.
    function openLink(address, label) {
        const problem = TelemetryPageSupport.linkProblem(address, label)
        if (problem !== "")
            showSnackBar(problem, 3000)
        else
            TelemetryPageSupport.launch(address)
    }

    function showSnackBar(text, durationMs, background) {
        snackBar.show(text, background, durationMs, false)
    }
    function nextSnack() {
        snackBar.next()
    }
    // Clears what is on screen or waiting, then shows `text` docked at the bottom edge, on red
    // accent, for the standard time.
    function showOnlySnackBar(text) {
        snackBar.showOnly(text, "#FF5252", 0, true)
    }

    function enterRaceModePressed() {
        if (raceControl)
            raceControl.enterPressed()
    }
    function exitRaceModePressed() {
        if (raceControl)
            raceControl.exitPressed()
    }

    Connections {
        target: page.pageState
        function onSnackBarRequested(text, durationMs, background) { page.showSnackBar(text, durationMs, background) }
    }
    Connections {
        target: page.raceControl
        function onSignInRequired() { loginDialog.open() }
    }

    // Texts are shown as written: no style may change their case.
    component BarToolButton: ToolButton {
        palette.buttonText: "white"
        font.pixelSize: 20
    }
    component BarTextButton: Button {
        flat: true
        palette.buttonText: "white"
    }
    component RaisedButton: Button {
        id: raised
        property color fill: "#448AFF"
        font.bold: true
        contentItem: Text {
            text: raised.text
            font: raised.font
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitWidth: 120
            implicitHeight: 40
            radius: 6
            color: raised.down ? Qt.darker(raised.fill, 1.3) : raised.fill
            border.color: Qt.lighter(raised.fill, 1.3)
        }
    }

    Component { id: speedComponent; SpeedGauge { gauge: page.driving } }
    Component { id: fuelComponent; FuelGauge { gauge: page.driving } }
    Component { id: throttleComponent; ThrottleBrakeGauge { gauge: page.driving; title: "LIVE THROTTLE" } }
    Component { id: brakeComponent; ThrottleBrakeGauge { gauge: page.driving; title: "LIVE BRAKE" } }
    Component { id: povComponent; YouTubePovOverlay { pageState: page.pageState; layout: page.layout } }
    Component { id: crewChiefComponent; CrewChiefOverlay { pageState: page.pageState; onNoticeRequested: text => page.showOnlySnackBar(text) } }

    // ---- Top bar (layout mode only) ----
    Item {
        id: topBar
        objectName: "topBar"
        visible: !page.raceMode
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? 112 : 0

        Image {
            anchors.fill: parent
            source: Globals.asset("background.png")
            fillMode: Image.PreserveAspectCrop
        }
        Rectangle {
            anchors.fill: parent
            color: "#B3000000"
        }

        Row {
            id: titleRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            height: 44
            spacing: 12

            BarToolButton {
                objectName: "backButton"
                text: "←"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: Navigator.pop()
            }
            Image {
                source: Globals.asset("gridhawklogo.png")
                height: 40
                fillMode: Image.PreserveAspectFit
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: tips
                objectName: "tipsLine"
                width: titleRow.width - x
                anchors.verticalCenter: parent.verticalCenter
                text: "[1] Select Widgets   [2] Place on Grid   [3] Lock Widgets 🔒   [4] Enter Race Mode in Car / Exit in Garage ✅"
                font: Globals.withColourEmoji(Qt.font({ family: OverlayFonts.display, pixelSize: 15, bold: true }))
                elide: Text.ElideRight
                // The colour sweep steps on a timer: while it rests the colour does not change and
                // nothing is drawn.
                property int sweepMs: 0
                color: TelemetryPageSupport.tipsColour(sweepMs)
                Timer {
                    objectName: "tipsSweep"
                    interval: TelemetryPageSupport.tipsStepMs
                    repeat: true
                    running: topBar.visible && PageActivity.active
                    onTriggered: tips.sweepMs = (tips.sweepMs + interval) % 2500
                }
                TapHandler { onTapped: TelemetryPageSupport.print("🛠️ Animated tips tapped.") }
            }
        }

        // The actions keep to the right; on a window too narrow for all eleven they scroll sideways.
        Flickable {
            id: actionStrip
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            height: 48
            clip: true
            contentWidth: actions.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            // Start scrolled to the right end, where Enter Race Mode is.
            function showEnd() { contentX = Math.max(0, contentWidth - width) }
            onContentWidthChanged: showEnd()
            onWidthChanged: showEnd()
        Row {
            id: actions
            x: Math.max(0, actionStrip.width - width)
            spacing: 8
            height: 48

            BarToolButton {
                objectName: "centerAllButton"
                text: "⛶"
                ToolTip.visible: hovered
                ToolTip.text: "Center All Overlays (requires confirmation)"
                onClicked: resetDialog.open()
            }
            // The logos keep the bar's height: an image's own size would push them out of the bar.
            ToolButton {
                objectName: "simulatorLogo"
                width: 120
                height: actions.height
                contentItem: Image { source: Globals.asset("iracing_logo.png"); fillMode: Image.PreserveAspectFit }
                onClicked: page.openLink(TelemetryPageSupport.simulatorUrl, "Simulator web site")
            }
            ToolButton {
                objectName: "partnerLogo"
                width: 120
                height: actions.height
                contentItem: Image { source: TelemetryPageSupport.partnerLogo; fillMode: Image.PreserveAspectFit }
                ToolTip.visible: hovered
                ToolTip.text: TelemetryPageSupport.partnerTooltip
                onClicked: page.openLink(TelemetryPageSupport.partnerUrl, "Partner web site")
            }
            BarTextButton {
                objectName: "vrButton"
                icon.source: Globals.asset("vr_icon.png")
                icon.color: "transparent"
                text: page.vrModeEnabled ? "VR Mode: ON" : "VR Mode: OFF"
                ToolTip.visible: hovered
                ToolTip.text: "OpenXR Meta Link Only* (Pinned Desktop Mode)"
                onClicked: page.layout.toggleVrMode()
            }
            BarToolButton {
                objectName: "supportButton"
                text: "❔"
                onClicked: Navigator.push("qrc:/qml/account/SupportChatPage.qml")
            }
            BarToolButton {
                objectName: "troubleshootingButton"
                text: "⚠️"
                ToolTip.visible: hovered
                ToolTip.text: "Overlay Help & Troubleshooting"
                onClicked: helpDialog.open()
            }
            BarTextButton {
                objectName: "crewChiefButton"
                text: Globals.crewChiefEnabled ? "🎙️ AI Crew Chief Enabled" : "🔇 AI Crew Chief Disabled"
                palette.buttonText: Globals.crewChiefEnabled ? "#69F0AE" : "#FF5252"
                onClicked: Navigator.push("qrc:/qml/crew_chief/CrewChiefPage.qml")
            }
            BarToolButton {
                id: menuButton
                objectName: "overlayMenuButton"
                // The open menu says what the button does: its tip would lie under the menu.
                ToolTip.visible: hovered && !visibilityMenu.visible
                ToolTip.text: "Select Your Overlays"
                contentItem: Item {
                    implicitWidth: 36; implicitHeight: 36
                    Rectangle {
                        anchors.centerIn: parent
                        width: 34; height: 34; radius: 17
                        color: "#1A448AFF"
                        border.color: "#448AFF"
                        border.width: 2
                    }
                    Text { anchors.centerIn: parent; text: "☰"; color: "white"; font.pixelSize: 18 }
                }
                onClicked: visibilityMenu.open()
            }
            BarToolButton {
                objectName: "lockButton"
                text: page.layout?.overlaysLocked ? "🔒" : "🔓"
                onClicked: page.layout.toggleLock()
            }
            BarTextButton {
                objectName: "snappingButton"
                text: page.layout?.snappingEnabled ? "Snapping: On" : "Snapping: Off"
                onClicked: page.layout.toggleSnapping()
            }
            RaisedButton {
                objectName: "enterRaceModeButton"
                fill: "#2962FF"
                text: "Enter Race Mode 🏁"
                ToolTip.visible: hovered
                ToolTip.text: "Launch full telemetry overlays and start race session"
                onClicked: page.enterRaceModePressed()
            }
        }
        }
        OverlayVisibilityMenu {
            id: visibilityMenu
            layout: page.layout
            parent: menuButton
            y: 50
            x: menuButton.width - width
        }
    }

    // ---- Content area: below the top bar in layout mode, the whole window in race mode ----
    Item {
        id: content
        objectName: "contentArea"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Image {
            objectName: "gridBackground"
            visible: !page.raceMode
            anchors.fill: parent
            source: Globals.asset("grid_bg.png")
            fillMode: Image.PreserveAspectCrop
        }
        GridPainter {
            objectName: "gridPainter"
            visible: !page.raceMode
            anchors.fill: parent
            spacing: 50
            color: "#9E9E9E"
        }
        Image {
            objectName: "vrBackground"
            visible: page.showVrBackground
            anchors.fill: parent
            source: Globals.asset("vr_background.png")
            fillMode: Image.PreserveAspectCrop
        }
        Loader {
            objectName: "visorTintLayer"
            anchors.fill: parent
            active: page.showVisorTint && page.visorEffect !== null
            sourceComponent: page.visorEffect
            onLoaded: if (item.hasOwnProperty("visor")) item.visor = Qt.binding(() => page.selectedVisor)
        }

        Repeater {
            objectName: "overlayStack"
            model: page.layout ? page.layout.paintOrder : []
            DraggableOverlay {
                required property string modelData
                overlayKey: modelData
                layout: page.layout
                content: page.overlayComponents[modelData] || null
            }
        }

        RaisedButton {
            objectName: "exitRaceModeButton"
            fill: "#F44336"
            visible: page.raceMode
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 35
            anchors.rightMargin: 35
            text: "Exit Race Mode ↩️"
            onClicked: page.exitRaceModePressed()
        }
    }

    // ---- Notification, dialogs ----
    NotificationBar {
        id: snackBar
        objectName: "snackBar"
        ownerPage: page
        plainDuration: 3000
        plainDocked: false
    }

    ResetOverlaysDialog {
        id: resetDialog
        onAnswered: confirmed => { if (confirmed) page.layout.resetAllOverlaysToDefault() }
    }
    TelemetryHelpDialog { id: helpDialog }
    AppDialog {
        id: loginDialog
        objectName: "loginRequiredDialog"
        title: "Login Required 🔐"
        modal: true
        anchors.centerIn: Overlay.overlay
        Label { text: "You must create an account or log in to enter Race Mode." }
        footer: DialogButtons {
            Button {
                objectName: "loginCancel"
                text: "Cancel"
                onClicked: loginDialog.close()
            }
            Button {
                objectName: "loginRegister"
                text: "Register"
                onClicked: {
                    loginDialog.close()
                    Navigator.push("qrc:/qml/account/AccountPage.qml")
                }
            }
        }
    }
}
