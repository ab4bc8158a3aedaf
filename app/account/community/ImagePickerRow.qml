import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// "Select Images (n/6)" and the picked images' thumbnails, each with its remove mark.
ColumnLayout {
    id: root
    property var form
    property bool darkMarks: false
    spacing: 8
    Button {
        objectName: "selectImagesButton"
        text: "Select Images (" + root.form.imageCount + "/6)"
        enabled: !root.form.picking && !root.form.isSubmitting
        onClicked: root.form.pickImages()
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            objectName: "thumbnails"
            model: root.form.imageSources
            Item {
                width: 80
                height: 80
                Image {
                    anchors.fill: parent
                    source: modelData
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Rectangle {
                    objectName: "removeImage" + index
                    width: 22
                    height: 22
                    radius: 11
                    anchors.right: parent.right
                    anchors.top: parent.top
                    color: root.darkMarks ? "#CC000000" : "#F44336"
                    Text {
                        anchors.centerIn: parent
                        text: "✕"
                        color: "white"
                        font.pixelSize: 12
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.form.removeImage(index)
                    }
                }
            }
        }
    }
}
