import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0

// The GIF picker: a bottom sheet with GIFs, stickers and emoji from the GIF service.
Drawer {
    id: sheet
    objectName: "gifSheet"
    required property var chatState
    signal picked(string address)

    parent: Overlay.overlay
    edge: Qt.BottomEdge
    width: parent ? parent.width : 800
    height: parent ? Math.min(parent.height * 0.7, 520) : 480
    background: Rectangle { color: "#212121"; radius: 12 }
    onOpened: sheet.chatState.loadGifs(tabs.currentIndex, search.text)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        TabBar {
            id: tabs
            objectName: "gifTabs"
            Layout.fillWidth: true
            // Drawn here: a popup does not take the page's dark theme, and a light bar sat on the dark sheet.
            background: Rectangle { color: "#212121" }
            component SheetTab: TabButton {
                id: tab
                contentItem: Text {
                    text: tab.text
                    color: tab.checked ? "#90CAF9" : "white"
                    font.pixelSize: 14
                    font.bold: tab.checked
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    color: "transparent"
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 2; color: tab.checked ? "#90CAF9" : "transparent" }
                }
            }
            SheetTab { text: "GIFs" }
            SheetTab { text: "Stickers" }
            SheetTab { text: "Emoji" }
            onCurrentIndexChanged: if (sheet.opened) sheet.chatState.loadGifs(currentIndex, search.text)
        }
        TextField {
            id: search
            objectName: "gifSearch"
            Layout.fillWidth: true
            placeholderText: "Search"
            color: "white"
            placeholderTextColor: "#99FFFFFF"
            background: Rectangle { radius: 8; color: "#26FFFFFF" }
            visible: tabs.currentIndex !== 2
            onAccepted: sheet.chatState.loadGifs(tabs.currentIndex, text)
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            GridView {
                id: grid
                objectName: "gifGrid"
                anchors.fill: parent
                clip: true
                cellWidth: 130
                cellHeight: 110
                model: sheet.chatState.gifItems
                delegate: Item {
                    required property var modelData
                    width: grid.cellWidth
                    height: grid.cellHeight
                    AnimatedImage {
                        anchors.fill: parent
                        anchors.margins: 4
                        fillMode: Image.PreserveAspectFit
                        source: modelData.previewUrl
                        paused: !PageActivity.active
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: sheet.picked(modelData.imageUrl)
                    }
                }
            }
            BusyIndicator { anchors.centerIn: parent; running: sheet.chatState.gifLoading && PageActivity.active; visible: sheet.chatState.gifLoading }
            Text {
                textFormat: Text.PlainText
                objectName: "gifError"
                anchors.centerIn: parent
                width: parent.width - 40
                visible: !sheet.chatState.gifLoading && sheet.chatState.gifError.length > 0
                text: sheet.chatState.gifError
                color: "#FFCC80"
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
