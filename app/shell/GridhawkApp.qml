import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// The root of the screen tree: one navigator over a black background.
Item {
    id: root
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    StackView {
        id: stack
        objectName: "navigator"
        anchors.fill: parent

        function pushPage(page, properties) { return stack.push(page, properties) }
        function replacePage(page, properties) { return stack.replace(null, page, properties) }
        function popPage() { if (stack.depth > 1) stack.pop() }

        initialItem: Item {
            Label {
                anchors.centerIn: parent
                color: "white"
                text: "Gridhawk Pro"
                font.pixelSize: 32
            }
        }
        Component.onCompleted: Navigator.attach(stack)
    }
}
