import QtQuick

// The four tyre rows of TireHeat and TireWear: label, a bar filled in the row's colour, and at
// its right end the value over the state word.
Column {
    id: rows
    property var model: null
    spacing: 6

    Repeater {
        model: rows.model
        Row {
            required property int index
            required property string label
            required property string value
            required property string word
            required property string colour
            required property real fill
            objectName: "tyreRow" + index
            spacing: 6
            Text {
                width: 26
                text: label + ":"
                color: "white"
                font.pixelSize: 12
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                width: rows.width - 26 - 62 - 12
                height: 14
                radius: 4
                color: "#424242"
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    objectName: "tyreFill"
                    width: parent.width * fill
                    height: parent.height
                    radius: 4
                    color: colour
                }
            }
            Column {
                width: 62
                Text {
                    objectName: "tyreValue"
                    anchors.right: parent.right
                    text: value
                    color: "white"
                    font.pixelSize: 11
                    font.bold: true
                }
                Text {
                    objectName: "tyreWord"
                    anchors.right: parent.right
                    text: word
                    color: colour
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }
    }
}
