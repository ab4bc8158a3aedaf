import QtQuick
import QtQuick.Controls

// An image that opens something, with a tooltip; dimmed when its target is not available.
Item {
    id: root
    property url source
    property string tip
    property bool available: true
    signal clicked()

    opacity: available ? 1.0 : 0.45
    Image {
        anchors.fill: parent
        source: root.source
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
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
