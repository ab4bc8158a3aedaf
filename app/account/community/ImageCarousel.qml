import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// The pictures of an item, one per page, changed by dragging; no wrap, no autoplay. With more
// than one picture, arrows at the edges mark that there are more.
Rectangle {
    id: root
    property var images: []
    color: "black"
    clip: true

    ListView {
        id: pages
        objectName: "carouselPages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        model: root.images
        delegate: Item {
            width: pages.width
            height: pages.height
            Image {
                id: picture
                objectName: "carouselPicture"
                anchors.fill: parent
                source: modelData
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: picture.status === Image.Loading && PageActivity.active
                visible: running
            }
        }
    }
    Text {
        visible: root.images.length > 1
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 4
        text: "‹"
        color: "white"
        // Drawn over any picture: the outline keeps the mark visible on light ones too.
        style: Text.Outline
        styleColor: "black"
        font.pixelSize: 32
    }
    Text {
        visible: root.images.length > 1
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.rightMargin: 4
        text: "›"
        color: "white"
        style: Text.Outline
        styleColor: "black"
        font.pixelSize: 32
    }
}
