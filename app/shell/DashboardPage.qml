import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0
import "dashboard"

// The app's home. All logic lives in DashboardPageState; this file lays the page out and forwards
// taps. Controls whose page is not part of the app yet are dimmed and say so.
Item {
    id: page
    objectName: "dashboardPage"
    property alias pageState: dashboardState

    DashboardPageState { id: dashboardState }
    Component.onCompleted: dashboardState.start()
    StackView.onActivated: dashboardState.pageReactivated()

    function available(id) { return dashboardState.isAvailable(id) }
    function tipOf(id) { return dashboardState.availabilityText(id) }

    Rectangle { anchors.fill: parent; color: "black" }
    Image {
        anchors.fill: parent
        source: Globals.asset("background.png")
        fillMode: Image.PreserveAspectCrop
    }
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.6 }

    Flickable {
        id: scroller
        objectName: "dashboardScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: scroller.width
            spacing: 14

            // 1. Header
            Item {
                id: header
                width: parent.width
                height: 250
                Image {
                    anchors.fill: parent
                    source: Globals.asset("dash_header.png")
                    fillMode: Image.PreserveAspectCrop
                }
                Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }

                GlyphButton {
                    objectName: "infoButton"
                    x: 6; y: 6
                    size: 28
                    glyph: "ⓘ"
                    tip: "Welcome to Gridhawk"
                    onClicked: welcomeDialog.open()
                }
                Column {
                    x: 44; y: 18
                    spacing: 8
                    Image {
                        source: Globals.asset("gridhawklogo.png")
                        height: 90
                        width: 300
                        fillMode: Image.PreserveAspectFit
                        horizontalAlignment: Image.AlignLeft
                    }
                    MottoText {
                        objectName: "motto"
                        text: "BUILT BY SIM RACERS, FOR SIM RACERS. 🏆"
                        pixelSize: 17
                        onTapped: dashboardState.mottoTapped()
                    }
                }

                Row {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 14
                    spacing: 10
                    GlyphButton {
                        objectName: "helpButton"
                        glyph: "?"
                        available: page.available("help")
                        tip: page.tipOf("help")
                        onClicked: dashboardState.open("help")
                    }
                    GlyphButton {
                        objectName: "restartButton"
                        glyph: "⟳"
                        glyphColor: "#FF9800"
                        tip: "Reset Gridhawk"
                        onClicked: restartDialog.open()
                    }
                    GlyphButton {
                        objectName: "powerButton"
                        glyph: "⏻"
                        glyphColor: "#F44336"
                        tip: "Power Off Gridhawk"
                        onClicked: exitDialog.open()
                    }
                    PillButton {
                        objectName: "crewChiefChip"
                        height: 34
                        fill: dashboardState.chipColor
                        // A microphone, crossed out while the crew chief is off.
                        glyph: dashboardState.crewChiefEnabled ? "🎙️" : "🔇"
                        glyphBadge: true
                        text: dashboardState.chipText
                        fontSize: 13
                        available: page.available("crewChiefChip")
                        tip: page.tipOf("crewChiefChip")
                        onClicked: dashboardState.open("crewChiefChip")
                    }
                    ImageButton {
                        objectName: "simulatorLogo"
                        width: 110; height: 34
                        source: Globals.asset("iracing_logo.png")
                        available: page.available("simulatorLogo")
                        tip: page.tipOf("simulatorLogo")
                        onClicked: dashboardState.open("simulatorLogo")
                    }
                }

                Row {
                    id: bottomLeftRow
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 14
                    spacing: 12
                    Text {
                        id: versionLabel
                        textFormat: Text.PlainText
                        objectName: "versionLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: dashboardState.versionLabel
                        color: "white"
                        font.pixelSize: 14
                        font.underline: true
                        MouseArea {
                            id: versionMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: dashboardState.checkForUpdates()
                        }
                        ToolTip.visible: versionMouse.containsMouse
                        ToolTip.text: "Check for updates"
                    }
                    ImageButton {
                        objectName: "facebookIcon"
                        width: 28; height: 28
                        source: Globals.asset("brand_facebook.png")
                        available: page.available("facebook")
                        tip: page.tipOf("facebook")
                        onClicked: dashboardState.open("facebook")
                    }
                    ImageButton {
                        objectName: "instagramIcon"
                        width: 28; height: 28
                        source: Globals.asset("brand_instagram.png")
                        available: page.available("instagram")
                        tip: page.tipOf("instagram")
                        onClicked: dashboardState.open("instagram")
                    }
                    ImageButton {
                        objectName: "discordIcon"
                        width: 28; height: 28
                        source: Globals.asset("brand_discord.png")
                        available: page.available("discord")
                        tip: page.tipOf("discord")
                        onClicked: dashboardState.open("discord")
                    }
                }

                // The account button takes what the other controls leave on the line: a long name is
                // cut with an ellipsis and never pushes the row over the version label and icons.
                Row {
                    id: bottomRightRow
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 14
                    spacing: 10
                    readonly property real room: header.width - 2 * 14 - bottomLeftRow.width - 20
                                                 - websiteButton.width - simShopButton.width - 2 * spacing
                    PillButton {
                        id: websiteButton
                        objectName: "websiteButton"
                        text: "Gridhawk Website 🌐"
                        available: page.available("website")
                        tip: page.tipOf("website")
                        onClicked: dashboardState.open("website")
                    }
                    PillButton {
                        id: simShopButton
                        objectName: "simShopButton"
                        text: "Visit Sim Shop ➡️"
                        fill: "#CCD32F2F"
                        available: page.available("simShop")
                        tip: page.tipOf("simShop")
                        onClicked: dashboardState.open("simShop")
                    }
                    Item {
                        id: accountButton
                        objectName: "accountButton"
                        width: accountRow.implicitWidth + 24
                        height: 40
                        opacity: page.available("account") ? 1.0 : 0.6
                        Rectangle { anchors.fill: parent; radius: 20; color: "white" }
                        Row {
                            id: accountRow
                            anchors.centerIn: parent
                            spacing: 8
                            RoundAvatar {
                                objectName: "accountAvatar"
                                width: 30; height: 30
                                anchors.verticalCenter: parent.verticalCenter
                                source: dashboardState.avatarSource
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "accountLabel"
                                anchors.verticalCenter: parent.verticalCenter
                                // Room left after the avatar (30), the spacing (8) and the padding (24),
                                // and never more than a long name's: the header's other buttons stay put.
                                width: Math.max(0, Math.min(implicitWidth, 240, bottomRightRow.room - 62))
                                elide: Text.ElideRight
                                text: dashboardState.accountLabel
                                color: dashboardState.accountLabelColor
                                font.pixelSize: 14
                                font.bold: true
                            }
                        }
                        MouseArea {
                            id: accountMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: dashboardState.open("account")
                        }
                        ToolTip.visible: accountMouse.containsMouse
                        ToolTip.text: page.tipOf("account")
                    }
                }
            }

            // 2. Divider
            Rectangle { width: parent.width; height: 1; color: "white" }

            // 3. Last-session ticker
            RaceTicker {
                width: parent.width
                text: dashboardState.tickerText
            }

            // 4. Partner banner
            Item {
                objectName: "partnerBanner"
                width: parent.width - 40
                anchors.horizontalCenter: parent.horizontalCenter
                height: 110
                opacity: page.available("partnerBanner") ? 1.0 : 0.8
                Image {
                    anchors.fill: parent
                    source: Globals.asset("refer_banner.png")
                    fillMode: Image.PreserveAspectCrop
                }
                MouseArea {
                    id: partnerMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: dashboardState.open("partnerBanner")
                }
                ToolTip.visible: partnerMouse.containsMouse
                ToolTip.text: page.tipOf("partnerBanner")
                Row {
                    anchors.centerIn: parent
                    spacing: 18
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, page.width * 0.45)
                        text: dashboardState.partnerLine
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        color: "white"
                        font.pixelSize: 17
                        font.bold: true
                    }
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 52; height: 52
                        source: Globals.asset("partner1_icon.png")
                        fillMode: Image.PreserveAspectFit
                    }
                    ImageButton {
                        objectName: "partnerDriverIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44; height: 44
                        source: Globals.asset("facebook_icon.png")
                        available: page.available("partnerDriver")
                        tip: page.tipOf("partnerDriver")
                        onClicked: dashboardState.open("partnerDriver")
                    }
                    ImageButton {
                        objectName: "partner2Logo"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 120; height: 52
                        source: Globals.asset("partner2_logo.png")
                        available: page.available("partner2Logo")
                        tip: page.tipOf("partner2Logo")
                        onClicked: dashboardState.open("partner2Logo")
                    }
                }
            }

            // 5. Feature cards
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: page.width * 0.03
                SelectionCard {
                    objectName: "crewChiefCard"
                    width: page.width * 0.28
                    title: "Crew Chief AI"
                    subtitle: "Live Voice Commands & AI Audio Feedback"
                    background: Globals.asset("crew_chief_bg.png")
                    icon: Globals.asset("mic_icon.png")
                    available: page.available("crewChiefCard")
                    tip: page.available("crewChiefCard") ? "" : page.tipOf("crewChiefCard")
                    onClicked: dashboardState.open("crewChiefCard")
                }
                SelectionCard {
                    objectName: "telemetryCard"
                    width: page.width * 0.28
                    title: "Telemetry Overlays"
                    subtitle: "Custom HUD Leaderboards & Racing Data"
                    background: Globals.asset("telemetry_bg.png")
                    icon: Globals.asset("telemetry_icon.png")
                    available: page.available("telemetryCard")
                    tip: page.available("telemetryCard") ? "" : page.tipOf("telemetryCard")
                    onClicked: dashboardState.open("telemetryCard")
                }
                SelectionCard {
                    objectName: "paintShopCard"
                    width: page.width * 0.28
                    title: "Custom Paint Shop"
                    subtitle: "Create & Manage Custom iRacing Liveries"
                    background: Globals.asset("paint_shop.png")
                    icon: Globals.asset("paint_icon.png")
                    available: page.available("paintShopCard")
                    tip: page.available("paintShopCard") ? "" : page.tipOf("paintShopCard")
                    onClicked: dashboardState.open("paintShopCard")
                }
            }

            // 6. Testimonial banner
            Item {
                objectName: "testimonialBanner"
                width: parent.width - 40
                anchors.horizontalCenter: parent.horizontalCenter
                height: 110
                Image {
                    anchors.fill: parent
                    source: Globals.asset("bottom_banner.png")
                    fillMode: Image.PreserveAspectCrop
                }
                Rectangle { anchors.fill: parent; color: "black"; opacity: 0.35 }
                Row {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 16
                    GlyphButton {
                        objectName: "speedIcon"
                        anchors.verticalCenter: parent.verticalCenter
                        size: 48
                        glyph: "⏲"
                        glyphColor: "#82B1FF"
                        available: page.available("testimonialSpeed")
                        tip: page.tipOf("testimonialSpeed")
                        onClicked: dashboardState.open("testimonialSpeed")
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 80
                        text: dashboardState.testimonial
                        color: "white"
                        font.pixelSize: 16
                        font.italic: true
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }
            }

            // 7. World chat card
            WorldChatCard {
                objectName: "worldChatSlot"
                page: page
                width: parent.width - 40
                anchors.horizontalCenter: parent.horizontalCenter
            }

            // 8. Livery banner
            Item {
                objectName: "liveryBanner"
                width: parent.width - 40
                anchors.horizontalCenter: parent.horizontalCenter
                height: 100
                Image {
                    anchors.fill: parent
                    source: Globals.asset("top_banner.png")
                    fillMode: Image.PreserveAspectCrop
                }
                Rectangle { anchors.fill: parent; color: "black"; opacity: 0.35 }
                Text {
                    anchors.left: parent.left
                    anchors.right: paletteIcon.left
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: 18
                    text: "🎨 Want Your Livery Featured? Showcase it with Gridhawk — Stand Out on Track!"
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                GlyphButton {
                    id: paletteIcon
                    objectName: "paletteIcon"
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    size: 48
                    glyph: "🎨"
                    available: page.available("liveryPalette")
                    tip: page.tipOf("liveryPalette")
                    onClicked: dashboardState.open("liveryPalette")
                }
            }

            // 9. Footer
            Text {
                textFormat: Text.PlainText
                objectName: "footer"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                text: dashboardState.footer
                color: "#99FFFFFF"
                font.pixelSize: 11
            }
            Item { width: 1; height: 12 }
        }
    }

    // The hidden crew chief page: never shown, it lives as long as the dashboard and keeps a
    // mounted crew chief state in use (its state becomes `crewChiefState` when it starts, and
    // again when a crew chief page opened above it closes).
    Loader {
        id: hiddenCrewChiefPage
        objectName: "hiddenCrewChiefPage"
        visible: false
        width: 0
        height: 0
        source: "qrc:/qml/crew_chief/CrewChiefPage.qml"
    }

    // The page's floating notification bar; the page state decides how long each notice stays.
    NotificationBar {
        id: noticeBar
        objectName: "noticeBar"
        ownerPage: page
        plainDocked: false
        plainDuration: 600000
    }
    Connections {
        target: dashboardState
        function onNoticeChanged() {
            if (dashboardState.noticeVisible)
                noticeBar.showOnly(dashboardState.noticeText, dashboardState.noticeColor, 0, false)
            else
                noticeBar.clear()
        }
    }

    DarkDialog {
        id: updateDialog
        objectName: "updateDialog"
        width: Math.min(520, windowWidth - 40)
        title: "🆕 Update Available"
        onClosed: dashboardState.closeUpdateDialog()
        Column {
            width: parent.width
            spacing: 6
            DialogText { text: "Current Version: " + dashboardState.versionLabel }
            DialogText { text: "Latest Version: " + dashboardState.updateLatestVersion }
            DialogText { text: "Changelog:"; font.bold: true }
            DialogText { width: parent.width; text: dashboardState.updateChangelog }
        }
        footer: DialogFooter {
            PillButton { objectName: "laterButton"; text: "Later"; fill: "#424242"; onClicked: updateDialog.close() }
            PillButton {
                objectName: "downloadButton"
                glyph: "⬇"
                text: "Download"
                fill: "#1565C0"
                onClicked: dashboardState.downloadUpdate()
            }
        }
    }
    Connections {
        target: dashboardState
        function onUpdateDialogChanged() {
            if (dashboardState.updateDialogOpen)
                updateDialog.open()
            else
                updateDialog.close()
        }
    }

    DarkDialog {
        id: exitDialog
        objectName: "exitDialog"
        title: "Exit Gridhawk 🔌"
        DialogText { text: "Are you sure you want to shut down the app?" }
        footer: DialogFooter {
            PillButton {
                objectName: "exitCancelButton"
                glyph: "✕"; glyphColor: "#9E9E9E"; text: "Cancel"; fill: "#424242"
                onClicked: exitDialog.close()
            }
            PillButton {
                objectName: "exitConfirmButton"
                glyph: "⏻"; glyphColor: "#FF5252"; text: "Exit"; fill: "#424242"
                onClicked: { exitDialog.close(); dashboardState.confirmExit() }
            }
        }
    }

    DarkDialog {
        id: restartDialog
        objectName: "restartDialog"
        title: "Reset Gridhawk 🔃"
        DialogText { text: "Are you sure you want to reset the app?" }
        footer: DialogFooter {
            PillButton {
                objectName: "restartCancelButton"
                glyph: "✕"; glyphColor: "#9E9E9E"; text: "Cancel"; fill: "#424242"
                onClicked: restartDialog.close()
            }
            PillButton {
                objectName: "restartConfirmButton"
                glyph: "⟳"; glyphColor: "#FF9800"; text: "Reset"; fill: "#424242"
                onClicked: { restartDialog.close(); dashboardState.confirmRestart() }
            }
        }
    }

    DarkDialog {
        id: welcomeDialog
        objectName: "welcomeDialog"
        width: Math.min(640, windowWidth - 40)
        height: Math.min(560, windowHeight - 40)
        title: dashboardState.welcomeTitle
        Flickable {
            anchors.fill: parent
            clip: true
            contentHeight: welcomeColumn.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Column {
                id: welcomeColumn
                width: parent.width - 12
                spacing: 10
                Repeater {
                    model: dashboardState.welcomeTexts
                    DialogText {
                        required property string modelData
                        width: welcomeColumn.width
                        text: modelData
                    }
                }
            }
        }
        footer: DialogFooter {
            PillButton { objectName: "letsRaceButton"; text: "Let's Race"; fill: "#1565C0"; onClicked: welcomeDialog.close() }
        }
    }
}
