import QtQuick

// Body text of the dashboard's dialogs.
Text {
    color: "white"
    font.pixelSize: 14
    wrapMode: Text.WordWrap
}
