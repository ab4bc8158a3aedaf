import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// One feature card: the card image under a dark veil, and centred its icon, title and subtitle.
Item {
    id: root
    property url background
    property url icon
    property string title
    property string subtitle
    property string tip
    property bool available: true
    signal clicked()

    height: 180
    // Painted inside the card's rounded shape: an item's clip is a rectangle, and the picture's
    // corners would show past the rounded border.
    RoundPicture {
        objectName: "cardPicture"
        anchors.fill: parent
        radius: 14
        fill: "#222"
        source: root.background
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "black"
        opacity: mouse.containsMouse ? 0.35 : 0.5
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.color: mouse.containsMouse ? "#448AFF" : "#55FFFFFF"
        border.width: 2
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 6
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: root.icon
            width: 56
            height: 56
            fillMode: Image.PreserveAspectFit
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.subtitle
            color: "#B3FFFFFF"
            font.pixelSize: 13
        }
        Text {
            width: parent.width
            visible: !root.available
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Not available yet"
            color: "#FFAB40"
            font.pixelSize: 12
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    ToolTip.visible: mouse.containsMouse && root.tip.length > 0
    ToolTip.text: root.tip
    ToolTip.delay: 400
}
