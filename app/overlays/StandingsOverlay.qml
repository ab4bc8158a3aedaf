import QtQuick
import Gridhawk 1.0

// The Standings overlay: track, laps, the two true-gap bars, the car line and the field, the
// player's row first. The driver list scrolls inside the overlay.
OverlayPanel {
    id: standings
    required property TimingOverlayModel timing
    width: 360
    height: 525
    glowColor: "#448AFF"
    glowOpacity: 0.25

    component InfoLine: Row {
        property string icon
        property alias text: label.text
        property alias font: label.font
        property color textColour: "white"
        spacing: 6
        Text { text: parent.icon; font.family: Globals.colourEmoji(); font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
        Text {
            id: label
            color: parent.textColour
            font.pixelSize: 13
            elide: Text.ElideRight
            width: Math.min(implicitWidth, standings.width - 2 * standings.padding - 24)
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    component TimeBox: Rectangle {
        property string label
        property string time
        property color tint
        width: boxText.implicitWidth + 12
        height: 20
        radius: 4
        color: "#212121"
        border.color: tint
        Text {
            id: boxText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: parent.label + ": " + parent.time
            color: parent.tint
            font.pixelSize: 11
            font.bold: true
        }
    }

    Column {
        id: header
        width: standings.width - 2 * standings.padding
        spacing: 5
        InfoLine { objectName: "standingsTrack"; icon: "📍"; text: standings.timing?.trackLine ?? "" }
        InfoLine { objectName: "standingsLaps"; icon: "🛤️"; text: standings.timing?.lapsLine ?? "" }
        Row {
            width: parent.width
            spacing: 6
            GapBar { objectName: "gapAhead"; ahead: true; gap: standings.timing?.gapAhead ?? ({}); width: (parent.width - 6) / 2 }
            GapBar { objectName: "gapBehind"; ahead: false; gap: standings.timing?.gapBehind ?? ({}); width: (parent.width - 6) / 2 }
        }
        InfoLine { objectName: "standingsCar"; icon: "🚗"; text: standings.timing?.carLine ?? "" }
        InfoLine {
            icon: "ℹ️"
            text: "Lap times will show 'N/A' if not set yet or driver disconnected."
            textColour: "#B0BEC5"
            font.pixelSize: 10
        }
    }

    ListView {
        id: list
        objectName: "standingsList"
        y: header.height + 8
        width: standings.width - 2 * standings.padding
        height: standings.height - 2 * standings.padding - y
        clip: true
        spacing: 4
        boundsBehavior: Flickable.StopAtBounds
        model: standings.timing ? standings.timing.standingsRows : null
        delegate: Rectangle {
            required property int index
            required property string position
            required property string name
            required property string car
            required property string licenseClass
            required property string licenseColour
            required property string iRating
            required property string bestText
            required property string lastText
            required property bool isPlayer
            objectName: "standingsRow" + index
            width: ListView.view.width
            height: 58
            radius: 6
            color: isPlayer ? "#33448AFF" : "#8A000000"
            border.color: isPlayer ? "#448AFF" : "#4D9E9E9E"

            Column {
                id: driverColumn
                x: 8
                // What is left beside the time boxes: a driver's texts are cut to it.
                width: parent.width - 8 - times.width - 16
                anchors.verticalCenter: parent.verticalCenter
                // The three lines fill the row's 58 px (the marks' emoji font sets a tall line).
                spacing: 0
                Row {
                    Text {
                        id: positionText
                        text: position
                        color: isPlayer ? "white" : "#FFD740"
                        font.pixelSize: 13
                        font.bold: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "rowName"
                        width: Math.min(implicitWidth, driverColumn.width - positionText.width)
                        elide: Text.ElideRight
                        text: name
                        color: "white"
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
                Text { textFormat: Text.PlainText; objectName: "rowCar"; width: Math.min(implicitWidth, driverColumn.width); elide: Text.ElideRight; text: car; color: "#CFD8DC"; font.pixelSize: 11 }
                Row {
                    id: ratingRow
                    spacing: 4
                    // Licence and rating share what is left after the two marks, half each at most.
                    readonly property real room: (driverColumn.width - shield.width - arrow.width - 3 * spacing) / 2
                    Text { id: shield; text: "⛨"; color: licenseColour; font.pixelSize: 12 }
                    Text { textFormat: Text.PlainText; objectName: "rowLicence"; width: Math.min(implicitWidth, ratingRow.room); elide: Text.ElideRight; text: licenseClass; color: licenseColour; font.pixelSize: 11; font.bold: true }
                    Text { id: arrow; text: "↗"; color: "#4CAF50"; font.pixelSize: 12; font.bold: true }
                    Text { textFormat: Text.PlainText; objectName: "rowRating"; width: Math.min(implicitWidth, ratingRow.room); elide: Text.ElideRight; text: iRating; color: "#69F0AE"; font.pixelSize: 11 }
                }
            }
            Column {
                id: times
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                TimeBox { objectName: "bestBox"; label: "B"; time: bestText; tint: "#40C4FF"; anchors.right: parent.right }
                TimeBox { objectName: "lastBox"; label: "L"; time: lastText; tint: "#FFD740"; anchors.right: parent.right }
            }
        }
    }
}
