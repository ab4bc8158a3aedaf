import QtQuick

// Body text of the dashboard's dialogs.
Text {
    textFormat: Text.PlainText
    color: "white"
    font.pixelSize: 14
    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
}
