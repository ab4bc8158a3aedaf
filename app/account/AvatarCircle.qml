import QtQuick
import Qt5Compat.GraphicalEffects

// A circular picture with a small camera badge at its lower right; a tap calls tapped().
Item {
    id: root
    property url source
    property bool showPersonIcon: false
    signal tapped()
    width: 100
    height: 100

    Rectangle {
        id: circle
        anchors.fill: parent
        radius: width / 2
        color: "#424242"
    }
    // The software renderer has no shader effects: there the picture is shown in a square inset
    // into the circle instead of masked by it.
    readonly property bool canMask: GraphicsInfo.api !== GraphicsInfo.Software
    Image {
        id: picture
        anchors.centerIn: parent
        width: root.canMask ? parent.width : parent.width * 0.72
        height: width
        source: root.source
        // Decoded at the size it is shown: a picked camera photo is never held whole.
        sourceSize.width: 256
        sourceSize.height: 256
        fillMode: Image.PreserveAspectCrop
        visible: !root.canMask
        asynchronous: true
    }
    OpacityMask {
        anchors.fill: parent
        source: picture
        maskSource: circle
        visible: root.canMask && picture.status === Image.Ready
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
