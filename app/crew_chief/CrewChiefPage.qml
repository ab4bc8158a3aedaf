import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Gridhawk 1.0
import "qrc:/qml/shell"
import "qrc:/qml/shell/dashboard"

// The crew chief page: the switch, the microphone, voice, tone and volume, the sim gear, the
// Talk button and the latest race information. Everything shown comes from the page's own
// CrewChiefPageState; the page forwards input to its handlers.
Page {
    id: page
    objectName: "crewChiefPage"

    // The page's state: made for the page, given back when the page goes (a switched-on crew
    // chief goes on talking after its page closes).
    property CrewChiefPageState crewState: CrewChiefGlobals.newPageState()
    readonly property bool enabledNow: Globals.crewChiefEnabled
    readonly property color onOffColor: enabledNow ? "#69F0AE" : "#FF5252"
    readonly property string webPage: "qrc:/qml/shell/InAppWebViewPage.qml"

    Component.onCompleted: crewState.openPage()
    Component.onDestruction: {
        crewState.closePage()
        CrewChiefGlobals.releasePageState(crewState)
    }

    Connections {
        target: page.crewState
        function onAlertRequested(title, message) {
            alertDialog.title = title
            alertDialog.message = message
            alertDialog.open()
        }
        function onRegisterRequired() { registerDialog.open() }
    }

    function openTelemetry() { Navigator.push("qrc:/qml/telemetry/TelemetryPage.qml") }

    // ---- Title bar ----
    header: ToolBar {
        objectName: "appBar"
        background: Rectangle { color: "#212121" }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 4
            spacing: 2
            ToolButton {
                visible: page.StackView.view !== null && page.StackView.index > 0
                text: "←"
                palette.buttonText: "white"
                onClicked: page.StackView.view.pop()
            }
            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: "Crew Chief Control 🦜"
                color: "white"
                font.pixelSize: 18
                elide: Text.ElideRight
            }
            Button {
                objectName: "statusButton"
                flat: true
                text: page.enabledNow ? "🎙️ AI Crew Chief Enabled" : "🔇 AI Crew Chief Disabled"
                palette.buttonText: page.onOffColor
                onClicked: Navigator.push("qrc:/qml/crew_chief/CrewChiefPage.qml")
            }
            ToolButton {
                objectName: "simulatorLogo"
                Layout.preferredWidth: 64
                contentItem: Image { source: Globals.asset("iracing_logo.png"); fillMode: Image.PreserveAspectFit }
                onClicked: Navigator.push(page.webPage, { tradingPaintsLink: TelemetryPageSupport.simulatorUrl,
                                                          title: "iRacing Official" })
            }
            ToolButton {
                objectName: "partnerLogo"
                visible: TelemetryPageSupport.partnerUrl !== ""
                Layout.preferredWidth: 64
                contentItem: Image { source: TelemetryPageSupport.partnerLogo; fillMode: Image.PreserveAspectFit }
                ToolTip.visible: hovered
                ToolTip.text: TelemetryPageSupport.partnerTooltip
                onClicked: Navigator.push(page.webPage, { tradingPaintsLink: TelemetryPageSupport.partnerUrl,
                                                          title: TelemetryPageSupport.partnerTooltip })
            }
            ToolButton {
                objectName: "telemetryButton"
                text: "🚩"
                ToolTip.visible: hovered
                ToolTip.text: "Open Live Telemetry"
                onClicked: page.openTelemetry()
            }
            ToolButton {
                objectName: "infoButton"
                text: "ℹ️"
                // The text font has "ℹ" too and would draw it flat.
                font.family: Globals.colourEmoji()
                onClicked: infoDialog.open()
            }
            ToolButton {
                objectName: "helpButton"
                text: "❓"
                onClicked: Navigator.push("qrc:/qml/account/SupportChatPage.qml")
            }
        }
    }

    background: Item {
        Image {
            anchors.fill: parent
            source: Globals.asset("background.png")
            fillMode: Image.PreserveAspectCrop
        }
        Rectangle { anchors.fill: parent; color: "black"; opacity: 0.4 }
    }

    component Card: Rectangle {
        property color frame: page.onOffColor
        radius: 14
        color: "#D9151A20"
        border.width: 2
        border.color: frame
        Behavior on border.color { ColorAnimation { duration: 400 } }
    }
    component Caption: Text {
        textFormat: Text.PlainText
        color: "white"
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        font.pixelSize: 14
    }
    component Picker: ChoiceBox {
        implicitWidth: 220
    }

    Flickable {
        id: scroller
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 32
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: scroller.width
            spacing: 16

            // ---- Header ----
            Item {
                objectName: "headerBand"
                width: parent.width
                height: 250
                Image {
                    anchors.fill: parent
                    source: Globals.asset("crew_chief.png")
                    fillMode: Image.PreserveAspectCrop
                }
                Image {
                    x: 12; y: 12
                    width: 140; height: 46
                    source: Globals.asset("gridhawklogo.png")
                    fillMode: Image.PreserveAspectFit
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: headerColumn.height + 24
                    color: "#B3000000"
                    Column {
                        id: headerColumn
                        anchors.centerIn: parent
                        width: parent.width - 32
                        spacing: 6
                        Caption {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "Meet Corvin - Your Own AI Race Manager"
                            font.pixelSize: 20
                            font.bold: true
                        }
                        Caption {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "Corvin delivers real-time race callouts and responds to your voice — your NEXT GEN AI strategist for iRacing & beyond. Powered By Gridhawk 🎙️"
                            font.pixelSize: 13
                            color: "#CCFFFFFF"
                        }
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 12
                            Caption {
                                text: "Your Sim Gear"
                                font.bold: true
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Column {
                                Caption { text: "Wheel Base"; font.pixelSize: 11 }
                                Picker {
                                    id: wheelBasePicker
                                    objectName: "wheelBasePicker"
                                    model: crewState.wheelBaseModels
                                    currentIndex: crewState.wheelBaseModels.indexOf(crewState.wheelBase)
                                    onActivated: index => {
                                        crewState.updateHardwarePreference("wheelBase", model[index])
                                        currentIndex = Qt.binding(() => crewState.wheelBaseModels.indexOf(crewState.wheelBase))
                                    }
                                }
                            }
                            Column {
                                Caption { text: "Pedals"; font.pixelSize: 11 }
                                Picker {
                                    id: pedalsPicker
                                    objectName: "pedalsPicker"
                                    model: crewState.pedalModels
                                    currentIndex: crewState.pedalModels.indexOf(crewState.pedals)
                                    onActivated: index => {
                                        crewState.updateHardwarePreference("pedals", model[index])
                                        currentIndex = Qt.binding(() => crewState.pedalModels.indexOf(crewState.pedals))
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // ---- Microphone ----
            Rectangle { width: parent.width; height: 1; color: "#55FFFFFF" }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                Caption { text: "🎤"; font.pixelSize: 20; anchors.verticalCenter: parent.verticalCenter }
                Caption { text: "Mic:"; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                Picker {
                    id: micPicker
                    objectName: "micPicker"
                    implicitWidth: 300
                    model: crewState.availableMics
                    currentIndex: crewState.availableMics.indexOf(crewState.micName)
                    displayText: currentIndex < 0 ? "Select" : currentText
                    onActivated: index => {
                        crewState.selectMic(model[index])
                        currentIndex = Qt.binding(() => crewState.availableMics.indexOf(crewState.micName))
                    }
                }
            }

            // ---- Switch card ----
            Card {
                id: switchCard
                objectName: "switchCard"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 32, 900)
                height: switchColumn.height + 32
                Column {
                    id: switchColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 10
                    Row {
                        objectName: "lockedRow"
                        visible: !crewState.signedIn
                        spacing: 10
                        Caption { text: "🔒"; font.pixelSize: 26 }
                        Column {
                            Caption { objectName: "lockedTitle"; text: "Crew Chief Locked"; font.bold: true; font.pixelSize: 16 }
                            Caption { text: "Log in to enable Crew Chief and start racing!"; color: "#CCFFFFFF" }
                        }
                    }
                    Item {
                        objectName: "enableRow"
                        visible: crewState.signedIn && crewState.userDocumentShown
                        width: parent.width
                        height: visible ? enableSwitch.height : 0
                        Column {
                            anchors.left: parent.left
                            anchors.right: enableSwitch.left
                            anchors.verticalCenter: parent.verticalCenter
                            Caption { text: "Enable Crew Chief 🎤"; font.bold: true; font.pixelSize: 16 }
                            Caption {
                                width: parent.width
                                text: "Toggle voice live updates for telemetry. Enable Crew Chief, then enter Race Mode"
                                color: "#CCFFFFFF"
                            }
                        }
                        Switch {
                            id: enableSwitch
                            objectName: "enableSwitch"
                            anchors.right: parent.right
                            checked: crewState.isEnabled
                            onToggled: {
                                crewState.enableSwitchToggled(checked)
                                checked = Qt.binding(() => crewState.isEnabled)
                            }
                        }
                    }
                    Item {
                        width: parent.width
                        height: profanitySwitch.height
                        Column {
                            anchors.left: parent.left
                            anchors.right: profanitySwitch.left
                            anchors.verticalCenter: parent.verticalCenter
                            Caption { text: "Enable Profanity & Realism"; font.bold: true; font.pixelSize: 16 }
                            Caption {
                                width: parent.width
                                text: "Let Corvin talk like a real crew chief (uncensored)"
                                color: "#CCFFFFFF"
                            }
                        }
                        Switch {
                            id: profanitySwitch
                            objectName: "profanitySwitch"
                            anchors.right: parent.right
                            checked: crewState.allowProfanity
                            onToggled: {
                                crewState.saveProfanitySetting(checked)
                                checked = Qt.binding(() => crewState.allowProfanity)
                            }
                        }
                    }
                }
            }

            // ---- Talk card ----
            Card {
                objectName: "talkCard"
                anchors.horizontalCenter: parent.horizontalCenter
                width: switchCard.width
                height: talkColumn.height + 32
                Column {
                    id: talkColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 12
                    Item {
                        width: parent.width
                        height: talkButton.height
                        Caption {
                            anchors.left: parent.left
                            anchors.right: talkButton.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: "🎤 Talk to Corvin 💬 - HotKey | SHIFT+Z"
                            font.bold: true
                            font.pixelSize: 16
                        }
                        Button {
                            id: talkButton
                            objectName: "talkButton"
                            anchors.right: parent.right
                            enabled: !crewState.isListening
                            implicitWidth: 150
                            implicitHeight: 44
                            ToolTip.visible: hovered
                            ToolTip.text: "Ask Corvin anything — real-time voice assistant"
                            onClicked: crewState.talkPressed()
                            background: Rectangle {
                                radius: 22
                                color: crewState.isListening ? "#616161" : (talkButton.down ? "#2E7D32" : "#43A047")
                            }
                            contentItem: Item {
                                id: talkLook
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 8
                                    BusyIndicator {
                                        objectName: "talkButtonSpinner"
                                        visible: crewState.isListening
                                        running: visible && PageActivity.active
                                        width: 32; height: 32
                                        // The accent blue on the button's grey would hardly show.
                                        Material.accent: "#FFFFFF"
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        visible: !crewState.isListening
                                        text: "🎤"
                                        font.pixelSize: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        objectName: "talkButtonText"
                                        text: crewState.isListening ? "Listening..." : "Talk"
                                        color: "white"
                                        font.bold: true
                                        font.pixelSize: 15
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                                // The two looks swap with a short scale transition.
                                NumberAnimation on scale { id: swapLook; from: 0.6; to: 1; duration: 300; running: false }
                                Connections {
                                    target: page.crewState
                                    property bool shown: page.crewState.isListening
                                    function onScreenUpdated() {
                                        if (shown !== page.crewState.isListening) {
                                            shown = page.crewState.isListening
                                            swapLook.restart()
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Item {
                        width: parent.width
                        height: Math.max(raceText.implicitHeight, raceModeButton.height)
                        Caption {
                            id: raceText
                            anchors.left: parent.left
                            anchors.right: raceModeButton.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Hold a conversation or ask questions mid-race. Corvin responds in real-time. Head over to the overlay HUD and enter race mode once you are ready!"
                            color: "#CCFFFFFF"
                        }
                        Button {
                            id: raceModeButton
                            objectName: "raceModeButton"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Race Mode"
                            ToolTip.visible: hovered
                            ToolTip.text: "Launch full telemetry overlay and race HUD"
                            onClicked: page.openTelemetry()
                        }
                    }
                    Rectangle {
                        objectName: "lastReplyBox"
                        // A short answer is shown whole; a long one scrolls inside this height
                        // instead of stretching the card down the page.
                        readonly property int tallest: 160
                        visible: crewState.lastReply !== ""
                        width: parent.width
                        height: visible ? Math.min(replyText.implicitHeight + 20, tallest) : 0
                        radius: 8
                        color: "#33000000"
                        border.color: "#55FFFFFF"
                        Flickable {
                            id: replyScroll
                            objectName: "lastReplyScroll"
                            anchors.fill: parent
                            anchors.margins: 10
                            clip: true
                            contentWidth: width
                            contentHeight: replyText.implicitHeight
                            boundsBehavior: Flickable.StopAtBounds
                            ScrollBar.vertical: ScrollBar {
                                policy: replyScroll.contentHeight > replyScroll.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                            }
                            Caption {
                                id: replyText
                                objectName: "lastReplyText"
                                // Room for the scroll bar, so a long answer never runs under it.
                                width: replyScroll.width - 14
                                text: "🧠 Corvin: " + crewState.lastReply
                                // A new answer is read from its start.
                                onTextChanged: replyScroll.contentY = 0
                            }
                        }
                    }
                }
            }

            // ---- Voice card ----
            Card {
                objectName: "voiceCard"
                anchors.horizontalCenter: parent.horizontalCenter
                width: switchCard.width
                height: Math.max(voiceColumn.height, 100) + 32
                Rectangle {
                    id: light
                    objectName: "statusLight"
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 100; height: 100; radius: 50
                    color: page.enabledNow ? "#2E7D32" : "#C62828"
                    Behavior on color { ColorAnimation { duration: 400 } }
                    Repeater {
                        model: 3
                        Rectangle {
                            required property int index
                            anchors.fill: parent
                            anchors.margins: -(index + 1) * 4
                            radius: width / 2
                            color: "transparent"
                            border.width: 3
                            border.color: light.color
                            opacity: 0.35 - index * 0.1
                        }
                    }
                    // The colour emoji on a light disc: its dark parts vanish on the red light.
                    Rectangle {
                        anchors.centerIn: parent
                        width: 60; height: 60; radius: 30
                        color: "#E6FFFFFF"
                        Text { anchors.centerIn: parent; text: "🎧"; font.pixelSize: 36 }
                    }
                }
                Column {
                    id: voiceColumn
                    anchors.left: light.right
                    anchors.leftMargin: 28
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    y: 16
                    spacing: 6
                    Caption { text: "AI Voice"; font.bold: true; font.pixelSize: 16 }
                    Caption { text: "🎤 More voices coming soon!"; color: "#CCFFFFFF" }
                    Picker {
                        objectName: "voicePicker"
                        model: crewState.voiceIds
                        currentIndex: crewState.voiceIds.indexOf(crewState.voiceName)
                        displayText: crewState.voiceLabel(crewState.voiceName)
                        textOf: voiceId => crewState.voiceLabel(voiceId)
                        onActivated: index => crewState.selectVoice(model[index])
                    }
                    Caption { text: "Tone"; font.bold: true; font.pixelSize: 16 }
                    Caption { text: "🛠️ More tones coming soon!"; color: "#CCFFFFFF" }
                    Picker {
                        objectName: "tonePicker"
                        model: crewState.toneChoices
                        currentIndex: crewState.toneChoices.indexOf(crewState.toneName)
                        displayText: crewState.toneName.toUpperCase()
                        textOf: tone => tone.toUpperCase()
                        onActivated: index => crewState.selectTone(model[index])
                    }
                    Row {
                        spacing: 8
                        Caption { text: "🔊"; font.pixelSize: 18; anchors.verticalCenter: parent.verticalCenter }
                        Slider {
                            id: volumeSlider
                            objectName: "volumeSlider"
                            width: 260
                            from: 0
                            to: 4
                            stepSize: 0.1
                            snapMode: Slider.SnapAlways
                            value: crewState.volume
                            onMoved: {
                                crewState.changeVolume(value)
                                value = Qt.binding(() => crewState.volume)
                            }
                            ToolTip {
                                parent: volumeSlider.handle
                                visible: volumeSlider.pressed
                                text: crewState.volumePercent + "%"
                            }
                        }
                    }
                    Caption {
                        objectName: "volumeText"
                        text: "Current Volume: " + crewState.volumePercent + "%"
                    }
                    Caption {
                        objectName: "volumeWarning"
                        visible: crewState.volumeWarning
                        width: parent.width
                        text: "⚠️ Volume above 80% is very loud and may distort audio."
                        color: "#FFAB40"
                    }
                }
            }

            // ---- Information cards ----
            GridLayout {
                id: cardsArea
                objectName: "cardsArea"
                property bool sideBySide: width > 600
                anchors.horizontalCenter: parent.horizontalCenter
                width: switchCard.width
                columns: sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16

                Card {
                    objectName: "sessionCard"
                    Layout.fillWidth: true
                    Layout.preferredHeight: cardsArea.sideBySide ? 350 : sessionColumn.height + 32
                    Layout.preferredWidth: 1
                    Column {
                        id: sessionColumn
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 8
                        Row {
                            id: sessionRow
                            spacing: 12
                            Rectangle {
                                width: 48; height: 48; radius: 24
                                color: "#424242"
                                border.width: 2
                                border.color: page.onOffColor
                                RoundAvatar {
                                    id: avatarImage
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    source: crewState.sessionAvatar
                                    visible: status === Image.Ready
                                }
                                Text {
                                    anchors.centerIn: parent
                                    visible: avatarImage.status !== Image.Ready
                                    text: "👤"
                                    font.pixelSize: 24
                                }
                            }
                            Caption {
                                objectName: "sessionName"
                                anchors.verticalCenter: parent.verticalCenter
                                // One line beside the avatar, cut short of the card's edge.
                                width: Math.min(implicitWidth, sessionColumn.width - 48 - sessionRow.spacing)
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                text: crewState.sessionUserName
                                font.bold: true
                                font.pixelSize: 16
                            }
                        }
                        Caption { text: "📡 Live iRacing Session Data"; font.bold: true }
                        Caption { objectName: "trackText"; text: "🏎️ Track: " + crewState.trackName }
                        InfoRow { objectName: "lastLapRow"; label: "⏱️ Last Lap Time"; value: crewState.lastLapText }
                        InfoRow { objectName: "flagsRow"; label: "🚩 Active Flags"; value: crewState.activeFlagsText }
                        InfoRow { objectName: "incidentRow"; label: "🚨 Incident Count"; value: String(crewState.incidentCount) }
                        Caption { text: "🎙 Last Crew Chief Message:"; font.bold: true }
                        Rectangle {
                            width: parent.width
                            height: Math.min(100, messageText.implicitHeight + 16)
                            radius: 6
                            color: "#33000000"
                            Flickable {
                                anchors.fill: parent
                                anchors.margins: 8
                                contentHeight: messageText.implicitHeight
                                clip: true
                                Caption {
                                    id: messageText
                                    objectName: "lastMessageText"
                                    width: parent.width
                                    text: crewState.lastMessage !== "" ? crewState.lastMessage : "No messages yet."
                                }
                            }
                        }
                    }
                }
                Card {
                    objectName: "aiCard"
                    Layout.fillWidth: true
                    Layout.preferredHeight: cardsArea.sideBySide ? 350 : aiColumn.height + 32
                    Layout.preferredWidth: 1
                    Column {
                        id: aiColumn
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 8
                        Caption { text: "🤖 AI-Powered Racing Assistance"; font.bold: true; font.pixelSize: 16; width: parent.width }
                        Caption {
                            width: parent.width
                            text: "Our AI is continuously learning to improve your racing experience by analyzing real-time telemetry. We will be rolling out updates to improve this."
                            color: "#CCFFFFFF"
                        }
                        Caption { text: "📊 Current AI Data (In Training) ↕️"; font.bold: true; width: parent.width }
                        Repeater {
                            model: ["🏎️ Driver behavior and racing lines", "⚡ Acceleration, braking, and throttle control",
                                    "📈 Lap consistency and tire wear analysis", "🧠 Adaptive strategy for overtakes & defense",
                                    "📡 Predictive telemetry for fuel & pit stops", "☑️ Corvin will be improved with each update!"]
                            Caption {
                                required property string modelData
                                width: aiColumn.width
                                text: "• " + modelData
                            }
                        }
                    }
                }
            }
        }
    }

    component InfoRow: Column {
        property string label
        property string value
        property alias valueText: valueLabel.text
        width: parent ? parent.width : 0
        Caption { text: label; font.bold: true }
        Caption { id: valueLabel; width: parent.width; text: value; color: "#E0E0E0" }
    }

    // ---- Notices and dialogs ----
    NotificationBar {
        id: notice
        objectName: "pageNotice"
        ownerPage: page
        plainDuration: 3000
        plainDocked: false
    }

    AppDialog {
        id: alertDialog
        objectName: "alertDialog"
        property string message
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(windowWidth - 40, 460)
        Label {
            textFormat: Text.PlainText
            objectName: "alertMessage"
            width: parent.width
            text: alertDialog.message
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        footer: DialogButtons {
            Button {
                objectName: "alertOk"
                text: "OK"
                onClicked: alertDialog.close()
            }
        }
    }

    AppDialog {
        id: registerDialog
        objectName: "registerDialog"
        title: "Login Required 🔐"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(windowWidth - 40, 460)
        Label {
            width: parent.width
            text: "You must create an account or log in to use Crew Chief."
            wrapMode: Text.WordWrap
        }
        footer: DialogButtons {
            Button {
                objectName: "registerCancel"
                text: "Cancel"
                onClicked: registerDialog.close()
            }
            Button {
                objectName: "registerOpen"
                text: "Register"
                onClicked: {
                    registerDialog.close()
                    Navigator.push("qrc:/qml/account/AccountPage.qml")
                }
            }
        }
    }

    AppDialog {
        id: infoDialog
        objectName: "infoDialog"
        title: "AI Crew Chief Info / Trouble Shooting ℹ️"
        header: DialogTitle { written: infoDialog.title }
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(windowWidth - 40, 640)
        height: Math.min(windowHeight - 40, 620)
        ScrollView {
            anchors.fill: parent
            contentWidth: availableWidth
            Column {
                width: parent.width
                spacing: 12
                Label {
                    objectName: "infoText"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "🎙 Meet Corvin - Your AI Race Manager\n\n"
                          + "Corvin is your real-time AI crew chief. He monitors your lap times, delta, and performance every second, giving you instant voice feedback like a real spotter.\n\n"
                          + "• Announces fastest laps and lap improvements\n"
                          + "• Warns when you're losing time or making mistakes\n"
                          + "• Gives motivational and tactical commentary\n"
                          + "• Learns from your telemetry for smarter updates\n\n"
                          + "☑️ Our AI model is currently in training and will improve over time.\n\n"
                          + "☑️ Voice recognition and voice prompts are actively being improved.\n\n"
                          + "⚠️ If you cannot hear Corvin or experience audio issues:\n"
                          + "→ Disable Crew Chief\n"
                          + "→ Restart iRacing and Gridhawk\n"
                }
                Label {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    font.bold: true
                    text: "✅ Recommended iRacing Settings: You can either turn spotter off or use the settings below."
                }
                Image {
                    width: parent.width
                    fillMode: Image.PreserveAspectFit
                    source: Globals.asset("iracing_audio_settings.png")
                }
            }
        }
        footer: DialogButtons {
            Button {
                objectName: "infoOk"
                text: "OK"
                onClicked: infoDialog.close()
            }
        }
    }
}
