import QtQuick
import Gridhawk 1.0

// An overlay's title line: its picture and its name.
Row {
    id: header
    property string image
    property string title
    property int iconSize: 24
    spacing: 8

    Image {
        source: header.image !== "" ? Globals.asset(header.image) : ""
        width: header.iconSize
        height: header.iconSize
        fillMode: Image.PreserveAspectFit
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: header.title
        color: "white"
        font.pixelSize: 14
        font.bold: true
        anchors.verticalCenter: parent.verticalCenter
    }
}
