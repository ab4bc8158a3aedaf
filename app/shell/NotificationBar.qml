import QtQuick
import QtQuick.Controls

// The page's plain notification bar at the bottom, shown for four seconds.
Rectangle {
    id: bar
    objectName: "notificationBar"
    property string text: ""
    function show(message) {
        text = message
        visible = true
        hideTimer.restart()
    }
    visible: false
    z: 100
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    height: label.implicitHeight + 28
    color: "#323232"
    Label {
        id: label
        objectName: "notificationText"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        text: bar.text
        color: "white"
        wrapMode: Text.WordWrap
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: bar.visible = false
    }
}
