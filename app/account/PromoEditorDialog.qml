import QtQuick
import "qrc:/qml/shell"
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0
import "qrc:/qml/shell/dashboard"

// The promo editor ("🎯 Customize Your Brand!"): the texts with their limits, the five social
// links with their switches, and the avatar and banner uploads. Its fields edit the editor
// state's copies; only Save writes them to the cloud.
AppDialog {
    id: dialog
    objectName: "promoEditorDialog"
    required property PromoEditorState editor
    title: "🎯 Customize Your Brand!"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 460
    height: Math.min(640, (Overlay.overlay ? Overlay.overlay.height : 700) - 40)

    Connections {
        target: dialog.editor
        function onCloseRequested() { dialog.close() }
        function onReopenRequested() {
            dialog.close()
            dialog.open()
        }
    }

    // A field held to `maxCharacters` characters as the back ends count them (an emoji is one);
    // 0: no limit.
    component LimitedField: TextField {
        property int maxCharacters: 0
        signal held()
        Layout.fillWidth: true
        selectByMouse: true
        onTextChanged: {
            const from = maxCharacters > 0 ? Globals.typedOverflowStart(text, cursorPosition, maxCharacters) : cursorPosition
            if (from < cursorPosition)
                remove(from, cursorPosition)
            held()
        }
    }
    component Heading: Label {
        font.bold: true
        color: "white"
    }

    contentItem: ScrollView {
        clip: true
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 8

            Heading { text: "Brand Promo Title" }
            LimitedField {
                objectName: "promoTitleField"
                placeholderText: "e.g. Pro Sim Racer | Streamer"
                maxCharacters: dialog.editor.titleMax
                text: dialog.editor.title
                onHeld: dialog.editor.title = text
            }
            Heading { text: "Brand Promo Description" }
            FontMetrics { id: descriptionMetrics; font: description.font }
            TextArea {
                id: description
                objectName: "promoDescriptionField"
                Layout.fillWidth: true
                // Room for the three lines it may hold.
                Layout.preferredHeight: 3 * descriptionMetrics.lineSpacing + topPadding + bottomPadding
                placeholderText: "Brief intro for fans, sponsors, or followers"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: dialog.editor.description
                // Held to 3 lines and 120 characters as it is typed.
                onTextChanged: {
                    const held = dialog.editor.limitDescription(text)
                    if (held !== text) {
                        const at = Math.min(cursorPosition, held.length)
                        text = held
                        cursorPosition = at
                    }
                    if (dialog.editor.description !== text)
                        dialog.editor.description = text
                }
            }
            Heading { text: "Brand Promo Link" }
            LimitedField {
                objectName: "promoLinkField"
                placeholderText: "e.g. https://www.twitch.tv/yourchannel"
                maxCharacters: dialog.editor.linkMax
                text: dialog.editor.link
                onHeld: dialog.editor.link = text
            }

            Repeater {
                model: [
                    { label: "YouTube", url: "youtube", show: "showYouTube" },
                    { label: "Twitch", url: "twitch", show: "showTwitch" },
                    { label: "Facebook", url: "facebook", show: "showFacebook" },
                    { label: "Instagram", url: "instagram", show: "showInstagram" },
                    { label: "Discord", url: "discord", show: "showDiscord" }
                ]
                // The network's name stays above its field: a placeholder is gone once a URL is typed.
                ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 0
                    Heading {
                        objectName: "promoUrlLabel_" + modelData.url
                        text: modelData.label + " URL"
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        LimitedField {
                            objectName: "promoUrl_" + modelData.url
                            text: dialog.editor[modelData.url]
                            onHeld: dialog.editor[modelData.url] = text
                        }
                        Switch {
                            objectName: "promoShow_" + modelData.url
                            checked: dialog.editor[modelData.show]
                            onToggled: dialog.editor[modelData.show] = checked
                        }
                    }
                }
            }

            RowLayout {
                spacing: 10
                Button {
                    objectName: "uploadAvatarButton"
                    visible: dialog.editor.avatarUrl === ""
                    enabled: !dialog.editor.busy
                    text: "Upload Avatar"
                    onClicked: dialog.editor.uploadImage("avatar")
                }
                Item {
                    visible: dialog.editor.avatarUrl !== ""
                    width: 64; height: 64
                    RoundAvatar {
                        objectName: "editorAvatar"
                        anchors.fill: parent
                        source: dialog.editor.avatarUrl
                        cache: false
                    }
                    CloseButton {
                        objectName: "removeAvatarButton"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: -6
                        enabled: !dialog.editor.busy
                        onClicked: dialog.editor.removeImage("avatar")
                    }
                }
            }
            Label { text: "✅ Supports .jpg, .png, and animated .gif"; color: "#B0BEC5" }
            RowLayout {
                Button {
                    objectName: "uploadBannerButton"
                    visible: dialog.editor.bannerUrl === ""
                    enabled: !dialog.editor.busy
                    text: "Upload Banner"
                    onClicked: dialog.editor.uploadImage("banner")
                }
                Item {
                    visible: dialog.editor.bannerUrl !== ""
                    width: 200; height: 70
                    // Plays an animated banner as the card does.
                    RoundPicture {
                        objectName: "editorBanner"
                        anchors.fill: parent
                        radius: 0
                        fill: "transparent"
                        source: dialog.editor.bannerUrl
                        cache: false
                        paused: !PageActivity.active
                    }
                    CloseButton {
                        objectName: "removeBannerButton"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: -6
                        enabled: !dialog.editor.busy
                        onClicked: dialog.editor.removeImage("banner")
                    }
                }
            }
            Label { text: "✅ Supports .jpg, .png, and animated .gif"; color: "#B0BEC5" }
        }
    }

    footer: DialogButtons {
        Button {
            objectName: "promoCancel"
            text: "Cancel"
            onClicked: dialog.close()
        }
        Button {
            objectName: "promoSave"
            text: "Save"
            enabled: !dialog.editor.busy
            onClicked: dialog.editor.save()
        }
    }
}
