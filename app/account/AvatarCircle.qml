import QtQuick
import "qrc:/qml/shell/dashboard"

// A circular picture with a small camera badge at its lower right; a tap calls tapped().
Item {
    id: root
    property url source
    property bool showPersonIcon: false
    signal tapped()
    width: 100
    height: 100

    RoundAvatar {
        anchors.fill: parent
        source: root.source
    }
    Text {
        anchors.centerIn: parent
        visible: root.showPersonIcon
        text: "👤"
        font.pixelSize: root.width * 0.45
        color: "white"
    }
    Rectangle {
        width: 28
        height: 28
        radius: 14
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: "#2196F3"
        Text {
            anchors.centerIn: parent
            text: "📷"
            font.pixelSize: 14
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
