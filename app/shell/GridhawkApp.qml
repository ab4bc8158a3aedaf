import QtQuick
import QtQuick.Controls

// The root of the screen tree.
Item {
    id: root
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Label {
        anchors.centerIn: parent
        color: "white"
        text: "Gridhawk Pro"
        font.pixelSize: 32
    }
}
