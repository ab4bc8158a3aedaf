import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// The overlay visibility menu: one row per overlay in menu order, the name in green accent when
// shown and red accent when hidden, with a switch. Each change closes the menu.
Popup {
    id: menu
    objectName: "overlayVisibilityMenu"
    required property OverlayLayout layout
    width: 280
    height: 400
    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: "#F0181C20"
        radius: 8
        border.color: Qt.rgba(1, 1, 1, 0.15)
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        model: menu.layout ? menu.layout.menuKeys : []
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
        delegate: Item {
            id: row
            required property string modelData
            required property int index
            readonly property bool shown: menu.layout?.overlayVisibility[modelData] === true
            width: list.width - 12
            height: 48
            Label {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData
                color: row.shown ? "#69F0AE" : "#FF5252"
                font.bold: true
            }
            Switch {
                objectName: "visibilitySwitch_" + row.modelData
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                checked: row.shown
                onToggled: {
                    menu.layout.setOverlayVisible(row.modelData, checked)
                    menu.close()
                }
            }
            Rectangle {
                visible: row.index > 0
                anchors.top: parent.top
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.12)
            }
        }
    }
}
