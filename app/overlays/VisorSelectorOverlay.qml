import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// The VisorSelector overlay: the helmet visor choice for the race-mode tint.
OverlayPanel {
    id: selector
    required property DriverOverlayModel model
    readonly property bool expanded: model?.visorSelectorExpanded ?? false
    width: 320
    glowColor: "#90A4AE"
    glowOpacity: 0.2
    Behavior on height { NumberAnimation { duration: 300 } }

    Column {
        width: 296
        spacing: 8
        Item {
            width: parent.width
            height: 32
            Row {
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                Image { source: Globals.asset("visor_helmet.png"); width: 26; height: 26 }
                Text { text: "HELMET VISOR TYPE"; color: "white"; font.pixelSize: 14; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
            }
            ToolButton {
                objectName: "visorToggle"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: selector.expanded ? "▲" : "▼"
                palette.buttonText: "white"
                onClicked: selector.model.toggleVisorSelector()
            }
        }
        Row {
            objectName: "selectedVisorRow"
            visible: !selector.expanded
            spacing: 6
            Text { text: "👁"; color: "white"; font.pixelSize: 13 }
            Text {
                objectName: "selectedVisorLine"
                text: selector.model?.selectedVisorLine ?? ""
                textFormat: Text.PlainText
                color: "#B0BEC5"
                font.pixelSize: 12
            }
        }
        Flow {
            objectName: "visorButtons"
            visible: selector.expanded
            width: parent.width
            spacing: 6
            Repeater {
                model: selector.model?.visorOptions ?? []
                Button {
                    id: visorButton
                    required property var modelData
                    objectName: "visor_" + modelData.value
                    text: modelData.label
                    contentItem: Text {
                        text: visorButton.text
                        color: visorButton.modelData.labelColour
                        font.bold: true
                        font.pixelSize: 12
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        implicitWidth: 90
                        implicitHeight: 32
                        radius: 6
                        color: visorButton.down ? Qt.darker(visorButton.modelData.colour, 1.3) : visorButton.modelData.colour
                        // Raised: a shadow under the button.
                        Rectangle { z: -1; x: 1; y: 2; width: parent.width; height: parent.height; radius: 6; color: "#66000000" }
                    }
                    onClicked: selector.model.selectVisor(modelData.value)
                }
            }
        }
        Rectangle { visible: selector.expanded; width: parent.width; height: 1; color: "#37474F" }
        Text {
            visible: selector.expanded
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Selected visor will apply full-screen during Race Mode."
            color: "#B0BEC5"
            font.pixelSize: 12
        }
    }
}
