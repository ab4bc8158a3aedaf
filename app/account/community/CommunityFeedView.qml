import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// One tab of a community page: a progress indicator until the first result, the signed-out or
// empty text, or the two-column grid of cards.
Item {
    id: root
    property alias model: feed
    property string collection
    property bool mine: false
    property bool featuredOnly: false
    property string featuredField: "isFeatured"
    property bool expires: false
    property bool subscribeSignedOut: true
    property string searchQuery
    property string category: "All"
    property string signedOutText
    property string emptyText
    property real cellRatio: 0.7
    property bool paint: false
    property string shareTextPrefix
    property string shareTextFixed
    signal commentsRequested(string docId)
    signal deleteRequested(string docId)
    signal descriptionRequested(string title, string text)
    signal contactRequested(string mailto)
    signal linkRequested(string link)
    signal notify(string text)

    CommunityFeedModel {
        id: feed
        collection: root.collection
        mine: root.mine
        featuredOnly: root.featuredOnly
        featuredField: root.featuredField
        expires: root.expires
        subscribeSignedOut: root.subscribeSignedOut
        searchQuery: root.searchQuery
        category: root.category
    }

    readonly property bool showsSignedOut: !feed.signedIn && (!feed.loading || !feed.subscribed || feed.errorText.length > 0)
    readonly property bool showsError: feed.signedIn && feed.errorText.length > 0

    BusyIndicator {
        objectName: "feedSpinner"
        anchors.centerIn: parent
        visible: feed.loading && feed.subscribed && feed.errorText.length === 0
        running: visible && PageActivity.active
    }
    Label {
        textFormat: Text.PlainText
        objectName: "feedMessage"
        anchors.centerIn: parent
        width: parent.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        color: "white"
        font.pixelSize: 16
        visible: text.length > 0
        text: root.showsSignedOut ? root.signedOutText
              : root.showsError ? "❌ " + feed.errorText
              : (!feed.loading && feed.passingCount === 0) ? root.emptyText : ""
    }
    GridView {
        id: grid
        objectName: "feedGrid"
        anchors.fill: parent
        anchors.topMargin: 16
        visible: feed.signedIn && !feed.loading
        clip: true
        cellWidth: Math.floor(width / 2)
        cellHeight: (cellWidth - 16) / root.cellRatio + 16
        model: feed
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight
            CommunityCard {
                anchors.fill: parent
                anchors.rightMargin: 16
                anchors.bottomMargin: 16
                data_: card
                paint: root.paint
                collection: root.collection
                shareText: root.paint ? root.shareTextPrefix + (card.tradingPaintsLink || "") : root.shareTextFixed
                onCommentsRequested: (id) => root.commentsRequested(id)
                onDeleteRequested: (id) => root.deleteRequested(id)
                onDescriptionRequested: (title, text) => root.descriptionRequested(title, text)
                onContactRequested: (mailto) => root.contactRequested(mailto)
                onLinkRequested: (link) => root.linkRequested(link)
                onNotify: (text) => root.notify(text)
            }
        }
    }
}
