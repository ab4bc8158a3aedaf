import QtQuick
import QtQuick.Controls
import Gridhawk 1.0
import "qrc:/qml/shell/dashboard"

// The DriverPromo overlay: the driver's promo card over its banner, with the editor button. Texts
// from the profile are shown as plain text, never as markup.
Item {
    id: card
    required property DriverOverlayModel model
    signal editRequested()
    width: 340
    height: content.height + 32

    // Amber border and glow.
    Repeater {
        model: 4
        Rectangle {
            anchors.fill: parent
            anchors.margins: -(index + 1) * 2
            radius: 16 + (index + 1) * 2
            color: "transparent"
            border.width: 2
            border.color: "#FFD740"
            opacity: 0.35 * (1 - index / 4)
        }
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 16
        color: "#101418"
        // An animated banner plays while the page is on screen. Cut to the card's rounded
        // corners by its own painting: an item's clip is always a rectangle.
        RoundPicture {
            objectName: "promoBanner"
            anchors.fill: parent
            radius: parent.radius
            fill: "transparent"
            source: card.model?.promoBannerSource ?? ""
            cache: false
            paused: !PageActivity.active
        }
        Rectangle { anchors.fill: parent; radius: parent.radius; color: "#B3000000" }
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 2
        border.color: "#FFD740"
    }
    ToolButton {
        objectName: "promoEditButton"
        anchors.top: parent.top
        anchors.right: parent.right
        text: "🎛"
        palette.buttonText: "white"
        ToolTip.visible: hovered
        ToolTip.text: "Edit Promo Overlay"
        onClicked: card.editRequested()
    }
    Column {
        id: content
        x: 16; y: 16
        width: parent.width - 32 - 28
        spacing: 6
        Row {
            spacing: 10
            RoundAvatar {
                objectName: "promoAvatar"
                width: 44; height: 44
                source: card.model?.promoAvatarSource ?? ""
                cache: false
            }
            Item {
                width: content.width - 54
                height: 44
                GradientText {
                    objectName: "promoTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 26
                    text: card.model?.promoTitleText ?? ""
                    font.pixelSize: 18
                    font.bold: true
                    from: "#FFD740"
                    to: "white"
                }
            }
        }
        Text {
            objectName: "promoDescription"
            width: parent.width
            text: card.model?.promoDescriptionText ?? ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: "#ECEFF1"
            font.pixelSize: 13
        }
        Text {
            objectName: "promoLink"
            visible: text !== ""
            width: parent.width
            text: card.model?.promoLinkText ?? ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#40C4FF"
            font.pixelSize: 12
        }
        Repeater {
            objectName: "promoSocialRows"
            model: card.model?.socialRows ?? []
            Row {
                required property var modelData
                objectName: "promoSocial_" + modelData.key
                spacing: 6
                Image { source: modelData.icon; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    width: content.width - 22
                    text: modelData.url
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 12
                }
            }
        }
    }
}
