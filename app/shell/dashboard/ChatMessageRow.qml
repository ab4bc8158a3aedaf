import QtQuick
import QtQuick.Layouts
import Gridhawk 1.0

// One chat message: other users' rows read left to right, the user's own rows are mirrored and
// carry the delete icon.
Item {
    id: row
    required property string messageId
    required property string message
    required property string username
    required property string timeText
    required property bool own
    required property string avatar
    required property string attachment
    required property string attachmentUrl
    signal deleteRequested(string id)
    signal pdfRequested(string address)

    implicitHeight: Math.max(avatarImage.height, column.implicitHeight)
    LayoutMirroring.enabled: own
    LayoutMirroring.childrenInherit: true

    RoundAvatar {
        id: avatarImage
        objectName: "chatAvatar"
        anchors.left: parent.left
        width: 40; height: 40
        fill: "#333"
        // A picture that cannot be loaded is given up for this address: a source that read the
        // status would swap back and forth and fetch the broken picture again and again.
        property bool failed: false
        readonly property string wanted: row.avatar
        onWantedChanged: failed = false
        onStatusChanged: if (status === Image.Error && wanted.length > 0 && source.toString() === wanted) failed = true
        source: wanted.length > 0 && !failed ? wanted : Globals.asset("avatar1.png")
    }
    Column {
        id: column
        anchors.left: avatarImage.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        spacing: 4
        Row {
            id: nameRow
            anchors.left: parent.left
            spacing: 8
            // The name gives way to the time and the delete mark.
            Text {
                textFormat: Text.PlainText
                objectName: "chatName"
                width: Math.min(implicitWidth, column.width - chatTime.width - (chatDelete.visible ? chatDelete.width + nameRow.spacing : 0) - nameRow.spacing)
                elide: Text.ElideRight
                text: row.username; color: "#90CAF9"; font.bold: true; font.pixelSize: 14
            }
            Text { id: chatTime; objectName: "chatTime"; text: row.timeText; color: "#99FFFFFF"; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
            Text {
                id: chatDelete
                objectName: "chatDelete"
                visible: row.own
                text: "🗑"
                color: "#FF8A80"
                font.pixelSize: 14
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.deleteRequested(row.messageId)
                }
            }
        }
        Text {
            objectName: "chatMessage"
            width: parent.width
            visible: text.length > 0
            text: row.message
            color: "white"
            font.pixelSize: 14
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            // Mirrored with the row: own messages end up right-aligned.
            horizontalAlignment: Text.AlignLeft
        }
        AnimatedImage {
            objectName: "chatImage"
            visible: row.attachment === "image"
            anchors.left: parent.left
            height: visible ? 150 : 0
            width: visible ? Math.min(parent.width, sourceSize.height > 0 ? 150 * sourceSize.width / sourceSize.height : 150) : 0
            fillMode: Image.PreserveAspectFit
            source: row.attachment === "image" ? row.attachmentUrl : ""
            paused: !PageActivity.active
        }
        Rectangle {
            objectName: "chatPdfChip"
            visible: row.attachment === "pdf"
            anchors.left: parent.left
            width: pdfLabel.implicitWidth + 24
            height: visible ? 32 : 0
            radius: 16
            color: "#37474F"
            Text { id: pdfLabel; anchors.centerIn: parent; text: "📄 Open PDF"; color: "white"; font.pixelSize: 13 }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: row.pdfRequested(row.attachmentUrl) }
        }
        Text {
            objectName: "chatAddressText"
            width: parent.width
            visible: row.attachment === "text"
            text: row.attachmentUrl
            color: "#B0BEC5"
            font.pixelSize: 12
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            // Mirrored with the row: own messages end up right-aligned.
            horizontalAlignment: Text.AlignLeft
        }
    }
}
