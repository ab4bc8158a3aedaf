import QtQuick
import "qrc:/qml/shell"
import QtQuick.Controls
import QtQuick.Controls.Material
import Gridhawk 1.0

// The crew chief overlay: whether the crew chief is on, the driver's laps, incidents, position
// and laps remaining, and a talk control that asks Corvin a question by voice.
Item {
    id: overlay
    objectName: "crewChiefOverlay"
    required property TelemetryPageState pageState
    // Shows the once-per-page notice (the page's notification host).
    signal noticeRequested(string text)

    implicitWidth: 340 + 24
    implicitHeight: card.height + 24

    readonly property bool enabledNow: Globals.crewChiefEnabled
    readonly property color green: "#69F0AE"
    readonly property color orange: "#FFAB40"
    readonly property color red: "#FF5252"
    readonly property color lightBlue: "#40C4FF"

    function talkPressed() {
        const outcome = CrewChiefOverlaySupport.talk(overlay.pageState)
        if (outcome === "login")
            overlay.noticeRequested(CrewChiefOverlaySupport.loginNotice)
        else if (outcome === "disabled")
            disabledDialog.open()
    }

    component StatusRow: Row {
        id: statusRow
        property string icon
        property string label
        property string value
        property color valueColor: "white"
        width: parent ? parent.width : 0
        spacing: 8
        Text { id: statusIcon; text: icon; font.pixelSize: 16; width: 22 }
        Text { id: statusLabel; text: label + ": "; color: "#E0E0E0"; font.pixelSize: 15 }
        // A value from the feed (the laps text) is cut to what the card leaves it.
        Text {
            objectName: parent.objectName + "Value"
            width: Math.min(implicitWidth, statusRow.width - statusIcon.width - statusLabel.width - 2 * statusRow.spacing)
            elide: Text.ElideRight
            text: value
            textFormat: Text.PlainText
            color: valueColor; font.pixelSize: 15; font.bold: true
        }
    }

    OverlayPanel {
        id: card
        width: 340
        glowColor: overlay.enabledNow ? overlay.green : overlay.red
        Column {
            spacing: 8
            width: 340 - 24
            Row {
                spacing: 10
                Image { source: Globals.asset("crew.png"); width: 32; height: 32; fillMode: Image.PreserveAspectFit }
                Text {
                    text: "AI CREW CHIEF (CORVIN)"
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                spacing: 8
                Text {
                    objectName: "crewChiefSwitchIcon"
                    text: overlay.enabledNow ? "🎤" : "🔇"
                    color: overlay.enabledNow ? overlay.green : overlay.red
                    font.pixelSize: 16
                }
                Text {
                    objectName: "crewChiefSwitchText"
                    text: overlay.enabledNow ? "Crew Chief Enabled | Hot Key SHIFT+Z" : "Crew Chief Disabled | Hot Key SHIFT+Z"
                    color: overlay.enabledNow ? overlay.green : overlay.red
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            StatusRow {
                objectName: "bestLapRow"
                icon: "⏱️"; label: "Best Lap"
                value: CrewChiefOverlaySupport.lapText(overlay.pageState ? overlay.pageState.bestLapTime : -1)
                valueColor: overlay.green
            }
            StatusRow {
                objectName: "lastLapRow"
                icon: "⏲️"; label: "Last Lap"
                value: CrewChiefOverlaySupport.lapText(overlay.pageState ? overlay.pageState.lastLapTime : -1)
                valueColor: overlay.orange
            }
            StatusRow {
                objectName: "incidentsRow"
                icon: "⚠️"; label: "Incidents"
                value: String(overlay.pageState ? overlay.pageState.incidentCount : 0)
                valueColor: CrewChiefOverlaySupport.incidentColor(overlay.pageState ? overlay.pageState.incidentCount : 0)
            }
            StatusRow {
                objectName: "positionRow"
                icon: "🚩"; label: "Current Position"
                value: "P" + (overlay.pageState ? overlay.pageState.position : -1)
                valueColor: overlay.lightBlue
            }
            StatusRow {
                objectName: "lapsRow"
                icon: "🛣️"; label: "Laps Remaining"
                value: overlay.pageState ? overlay.pageState.lapsRemaining : "N/A"
            }
            Item { width: 1; height: 22 }
        }
    }

    // The talk control over the card's lower right corner.
    RoundButton {
        id: talkButton
        objectName: "crewChiefTalkButton"
        x: card.x + card.width - width / 2 - 8
        y: card.y + card.height - height / 2 - 8
        width: 52
        height: 52
        background: Rectangle { radius: 26; color: talkButton.down ? "#2962FF" : "#448AFF" }
        contentItem: Item {
            BusyIndicator {
                objectName: "crewChiefTalkSpinner"
                anchors.centerIn: parent
                width: 32; height: 32
                // The app's accent is the button's own blue: in it the spinner would not show.
                Material.accent: "#FFFFFF"
                visible: Globals.voiceCommandActive
                running: visible && PageActivity.active
            }
            Text {
                anchors.centerIn: parent
                visible: !Globals.voiceCommandActive
                text: "🎤"
                font.pixelSize: 22
            }
        }
        onClicked: overlay.talkPressed()
    }

    AppDialog {
        id: disabledDialog
        objectName: "crewChiefDisabledDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "Crew Chief Disabled ⚠️"
        Label { text: "You must enable Crew Chief before using Push-to-Talk." }
        footer: DialogButtons {
            Button {
                objectName: "crewChiefDialogCancel"
                text: "Cancel"
                onClicked: disabledDialog.close()
            }
            Button {
                objectName: "crewChiefDialogSettings"
                text: "Go to Crew Chief Settings"
                onClicked: {
                    disabledDialog.close()
                    Navigator.push("qrc:/qml/crew_chief/CrewChiefPage.qml")
                }
            }
        }
    }
}
