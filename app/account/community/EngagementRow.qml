import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0

// Likes, comments and share under a community card; takes no space until the item is read.
Item {
    id: root
    property string collection
    property string docId
    property string shareText
    signal commentsRequested()
    signal notify(string text)
    property alias state: rowState

    implicitHeight: rowState.hasData ? 36 : 0
    visible: rowState.hasData

    EngagementRowState {
        id: rowState
        collection: root.collection
        docId: root.docId
        shareText: root.shareText
        onNotify: (text) => root.notify(text)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: 3
            RowLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                Item { Layout.fillWidth: true }
                GlyphToolButton {
                    objectName: ["likeButton", "commentButton", "shareButton"][index]
                    glyph: index === 0 ? (rowState.liked ? "♥" : "♡") : (index === 1 ? "💬" : "➦")
                    glyphColor: index === 0 ? (rowState.liked ? "#F44336" : "#E0E0E0") : (index === 1 ? "#E0E0E0" : "#2196F3")
                    glyphSize: 20
                    // The style's tool buttons are taller than the row: kept inside it, they do
                    // not reach over the card's button below.
                    Layout.maximumHeight: root.height
                    onClicked: {
                        if (index === 0) rowState.toggleLike()
                        else if (index === 1) root.commentsRequested()
                        else rowState.share()
                    }
                }
                Label {
                    objectName: ["likeCount", "commentCount", "shareLabel"][index]
                    text: index === 0 ? String(rowState.likeCount) : (index === 1 ? String(rowState.commentCount) : "Share")
                    color: "#E0E0E0"
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
