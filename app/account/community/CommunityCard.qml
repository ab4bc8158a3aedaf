import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "qrc:/qml/shell/dashboard"

// One card of a community feed: author, category, pictures, the item's lines, the engagement row
// and the bottom row. `paint` switches between a listing card and a paint post card.
Rectangle {
    id: card
    property var data_: ({})
    property bool paint: false
    property string collection
    property string shareText
    signal descriptionRequested(string title, string text)
    signal commentsRequested(string docId)
    signal deleteRequested(string docId)
    signal contactRequested(string mailto)
    signal linkRequested(string link)
    signal notify(string text)

    radius: 10
    color: "#E6212121"
    border.color: "#424242"
    clip: true

    readonly property string description: data_.description || ""
    readonly property bool hasDescription: description.trim().length > 0

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            RoundAvatar {
                objectName: "cardAvatar"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                source: card.data_.avatar || ""
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    textFormat: Text.PlainText
                    objectName: "authorName"
                    Layout.fillWidth: true
                    text: card.data_.authorName || ""
                    font.bold: true
                    color: "white"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "cardCategory"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    visible: (card.data_.category || "").length > 0
                    text: card.data_.category || ""
                    color: "#FF9800"
                    font.pixelSize: 11
                }
            }
            GlyphToolButton {
                objectName: "descriptionButton"
                visible: !card.paint || card.hasDescription
                glyph: "ⓘ"
                glyphColor: "#E0E0E0"
                onClicked: card.descriptionRequested(card.paint ? "Paint Description ℹ️" : "Listing Description ℹ️",
                                                     card.paint ? card.description
                                                                : (card.hasDescription ? card.description : "No description provided."))
            }
        }

        ImageCarousel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            images: card.data_.images || []
        }

        Label {
            textFormat: Text.PlainText
            objectName: "titleLine"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: card.paint ? (card.data_.title || "") : (card.data_.titleLine || "")
            font.bold: true
            color: "white"
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Label {
            textFormat: Text.PlainText
            objectName: "locationLine"
            visible: !card.paint
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: card.data_.locationLine || ""
            color: "#E0E0E0"
            elide: Text.ElideRight
        }
        Repeater {
            model: card.paint ? [] : [card.data_.listedLine, card.data_.emailLine, card.data_.phoneLine]
            Label {
                textFormat: Text.PlainText
                objectName: "factLine" + index
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: modelData || ""
                color: "#BDBDBD"
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }

        EngagementRow {
            objectName: "engagementRow"
            Layout.fillWidth: true
            collection: card.collection
            docId: card.data_.docId || ""
            shareText: card.shareText
            onCommentsRequested: card.commentsRequested(card.data_.docId)
            onNotify: (text) => card.notify(text)
        }

        // A paint link that is not a web address is only shown as text.
        Label {
            textFormat: Text.PlainText
            objectName: "linkText"
            visible: card.paint && !card.data_.linkOpenable && (card.data_.tradingPaintsLink || "").length > 0
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: card.data_.tradingPaintsLink || ""
            color: "#BDBDBD"
            font.pixelSize: 11
            elide: Text.ElideMiddle
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Button {
                objectName: card.paint ? "viewLinkButton" : "contactButton"
                Layout.fillWidth: true
                text: card.paint ? "↗ View on Trading Paints" : "✉ Contact Seller"
                enabled: !card.paint || card.data_.linkOpenable === true
                onClicked: card.paint ? card.linkRequested(card.data_.tradingPaintsLink) : card.contactRequested(card.data_.mailto || "")
            }
            GlyphToolButton {
                objectName: "deleteButton"
                visible: card.data_.isMine === true
                glyph: "🗑"
                glyphColor: "#F44336"
                onClicked: card.deleteRequested(card.data_.docId)
            }
        }
    }
}
