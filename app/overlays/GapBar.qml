import QtQuick

// One true-gap bar of the Standings overlay: the car one place ahead (arrow before the text,
// left-aligned) or behind (arrow after it, right-aligned). A close car's bar grows to 1.05.
Item {
    id: bar
    property bool ahead: true
    // {present, text, colour, pulse, percent}
    property var gap: ({})
    readonly property bool present: gap.present === true
    readonly property string label: present ? gap.text : "No car"
    height: 24
    scale: present && gap.pulse === true ? 1.05 : 1.0
    Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: bar.present ? bar.gap.colour : "#424242"
        opacity: bar.present ? 0.8 : 1
    }
    Rectangle {
        anchors.fill: parent
        radius: 5
        color: "transparent"
        border.color: bar.present ? "#4DFFFFFF" : "transparent"
    }
    Text {
        textFormat: Text.PlainText
        objectName: "gapText"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: bar.ahead ? Text.AlignLeft : Text.AlignRight
        elide: Text.ElideRight
        text: bar.ahead ? "↑ " + bar.label : bar.label + " ↓"
        color: bar.present ? "white" : "#61FFFFFF"
        font.pixelSize: 11
        font.bold: bar.present
    }
}
