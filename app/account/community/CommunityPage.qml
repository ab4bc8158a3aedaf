import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0
import "qrc:/qml/shell/dashboard"
import "qrc:/qml/shell"

// The frame both community pages share: title bar, background, banner, search and category
// filter, the three tabs with their feeds, and the dialogs every card uses. The pages fill in
// their texts, colours, feed settings and their own dialogs.
Page {
    id: page
    property var pageState
    property string titleText
    property color titleColor
    property string bannerImage
    property string heading
    property string subheading
    property string uploadText
    property string secondaryText
    property string secondaryGlyph
    property var tabTexts: []
    property bool paint: false
    property string featuredField: "isFeatured"
    property bool expires: false
    property bool subscribeSignedOut: true
    property real cellRatio: 0.7
    property string shareTextPrefix
    property string shareTextFixed
    property string deleteTitle
    property alias titleActions: actions.data
    signal uploadRequested()
    signal secondaryRequested()
    signal contactRequested(string mailto)
    signal linkRequested(string link)
    property alias notification: notification
    property alias commentsDialog: commentsDialog
    property alias deleteDialog: deleteDialog
    property alias descriptionDialog: descriptionDialog
    property alias tabBar: tabs

    function showNotice(text) { notification.showOnly(text) }

    Connections {
        target: page.pageState
        function onNotify(text) { notification.showOnly(text) }
    }

    header: ToolBar {
        objectName: "appBar"
        background: Rectangle { color: page.titleColor }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 4
            ToolButton {
                visible: page.StackView.view !== null && page.StackView.index > 0
                text: "←"
                palette.buttonText: "white"
                onClicked: page.StackView.view.pop()
            }
            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: page.titleText
                color: "white"
                font.pixelSize: 18
                font.bold: true
                elide: Text.ElideRight
            }
            Row {
                id: actions
                spacing: 4
            }
        }
    }

    Image {
        anchors.fill: parent
        source: Globals.asset("background.png")
        fillMode: Image.PreserveAspectCrop
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.4
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 16
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 12

            Item {
                objectName: "banner"
                Layout.fillWidth: true
                Layout.preferredHeight: 125
                clip: true
                Image {
                    anchors.fill: parent
                    source: Globals.asset(page.bannerImage)
                    fillMode: Image.PreserveAspectCrop
                }
                Rectangle {
                    anchors.fill: parent
                    color: "#80000000"
                }
                Image {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.margins: 6
                    height: 40
                    fillMode: Image.PreserveAspectFit
                    source: Globals.asset("gridhawklogo.png")
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: page.heading
                        color: "white"
                        font.pixelSize: 22
                        font.bold: true
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: page.subheading
                        color: "#E0E0E0"
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        PillButton {
                            objectName: "uploadButton"
                            text: page.uploadText
                            glyph: "⬆"
                            fill: "#4CAF50"
                            // White does not stand out on green or orange: dark text does.
                            textColor: "#DE000000"
                            glyphColor: "#DE000000"
                            onClicked: page.uploadRequested()
                        }
                        PillButton {
                            objectName: "secondaryButton"
                            text: page.secondaryText
                            glyph: page.secondaryGlyph
                            fill: "#FF9800"
                            textColor: "#DE000000"
                            glyphColor: "#DE000000"
                            onClicked: page.secondaryRequested()
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    objectName: "searchField"
                    Layout.fillWidth: true
                    placeholderText: "🔍 Search by keyword..."
                    text: page.pageState.searchQuery
                    onTextEdited: page.pageState.searchQuery = text
                }
                ChoiceBox {
                    objectName: "categoryFilter"
                    Layout.preferredWidth: 260
                    model: page.pageState.categories
                    displayText: "⏷ " + page.pageState.selectedCategory
                    currentIndex: Math.max(0, page.pageState.categories.indexOf(page.pageState.selectedCategory))
                    onActivated: (index) => page.pageState.selectedCategory = page.pageState.categories[index]
                }
            }

            TabBar {
                id: tabs
                objectName: "tabBar"
                Layout.fillWidth: true
                Repeater {
                    model: page.tabTexts
                    TabButton { text: modelData }
                }
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 600
                currentIndex: tabs.currentIndex
                Repeater {
                    id: feedRepeater
                    model: 3
                    CommunityFeedView {
                        objectName: "feed" + index
                        collection: page.pageState.collection
                        mine: index === 1
                        featuredOnly: index === 2
                        featuredField: page.featuredField
                        expires: page.expires
                        subscribeSignedOut: page.subscribeSignedOut
                        searchQuery: page.pageState.searchQuery
                        category: page.pageState.selectedCategory
                        signedOutText: page.pageState.signedOutText()
                        emptyText: page.pageState.emptyText(index)
                        cellRatio: page.cellRatio
                        paint: page.paint
                        shareTextPrefix: page.shareTextPrefix
                        shareTextFixed: page.shareTextFixed
                        onCommentsRequested: (docId) => commentsDialog.openFor(page.pageState.collection, docId)
                        onDeleteRequested: (docId) => { deleteDialog.docId = docId; deleteDialog.open() }
                        onDescriptionRequested: (title, text) => { descriptionDialog.title = title; descriptionDialog.text = text; descriptionDialog.open() }
                        onContactRequested: (mailto) => page.contactRequested(mailto)
                        onLinkRequested: (link) => page.linkRequested(link)
                        onNotify: (text) => notification.showOnly(text)
                    }
                }
            }
        }
    }

    // Each sign-in or sign-out draws the tabs anew.
    Connections {
        target: page.pageState
        function onSignedInChanged() {
            for (var i = 0; i < 3; ++i)
                page.feed(i).model.start()
        }
    }
    // The content of tab `index` (0 all, 1 mine, 2 featured).
    function feed(index) {
        return feedRepeater.itemAt(index)
    }

    CommentsDialog {
        id: commentsDialog
        parent: Overlay.overlay
        onNotify: (text) => notification.showOnly(text)
    }
    MessageDialog {
        id: descriptionDialog
        objectName: "descriptionDialog"
        parent: Overlay.overlay
        buttonText: "Close"
    }
    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property string docId
        parent: Overlay.overlay
        title: page.deleteTitle
        text: "This action cannot be undone."
        confirmText: "Delete"
        onConfirmed: page.pageState.deleteItem(docId)
    }

    NotificationBar {
        id: notification
        ownerPage: page
    }
}
