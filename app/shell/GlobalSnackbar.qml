import QtQuick
import QtQuick.Controls

// The app-wide notification bar: white text on `color`, docked at the bottom; it removes itself
// after the standard time (hidden, then deleted by its owner).
Rectangle {
    id: bar
    objectName: "globalSnackbar"
    property alias text: label.text
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    height: label.implicitHeight + 28
    color: "#FF5252"

    Label {
        id: label
        objectName: "globalSnackbarText"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        color: "white"
        font.pixelSize: 14
    }
    Timer {
        interval: 4000
        running: true
        onTriggered: bar.visible = false
    }
}
