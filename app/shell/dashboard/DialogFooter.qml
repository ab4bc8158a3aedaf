import QtQuick

// The dialogs' button row, at the right.
Item {
    default property alias buttons: row.data
    implicitHeight: row.implicitHeight + 32
    Row {
        id: row
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
    }
}
