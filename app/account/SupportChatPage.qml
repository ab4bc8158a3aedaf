import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Gridhawk 1.0
import "qrc:/qml/shell"
import "qrc:/qml/shell/dashboard"

// The help page: ticket support on the maker's web site, bug reports, feature requests and the
// maker's social pages. Nothing needs a signed-in user.
Page {
    id: page
    objectName: "supportChatPage"
    property alias supportState: supportState

    SupportChatPageState {
        id: supportState
        onNotify: (text) => notification.showOnly(text)
        onBugReportRequested: bugDialog.open()
        onFeatureRequestRequested: featureDialog.open()
    }
    Component.onCompleted: supportState.open()

    header: ToolBar {
        objectName: "appBar"
        background: Rectangle { color: "#212121" }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            ToolButton {
                objectName: "backButton"
                visible: page.StackView.view !== null && page.StackView.index > 0
                contentItem: Text { text: "←"; color: "white"; font.pixelSize: 20 }
                onClicked: page.StackView.view.pop()
            }
            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: "Website Ticket Support 👋"
                color: "white"
                font.pixelSize: 18
                elide: Text.ElideRight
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
        opacity: 0.6
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.margins: 16
        contentWidth: width
        contentHeight: Math.max(card.height, height)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Rectangle {
            id: card
            objectName: "supportCard"
            width: Math.min(520, scroller.width)
            height: cardColumn.implicitHeight + 56
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (scroller.height - height) / 2)
            radius: 16
            color: "#E6212121"

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                anchors.margins: 28
                spacing: 16

                Text {
                    objectName: "headsetIcon"
                    Layout.alignment: Qt.AlignHCenter
                    text: "🎧"
                    // The colour glyph; a plain font's outline would vanish on the dark card.
                    font.family: "Noto Color Emoji"
                    font.pixelSize: 52
                }
                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredHeight: 60
                    Layout.preferredWidth: 220
                    source: Globals.asset("gridhawklogo.png")
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    objectName: "introText"
                    Layout.fillWidth: true
                    text: supportState.introText
                    color: "white"
                    font.pixelSize: 15
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                }
                PillButton {
                    objectName: "ticketButton"
                    Layout.fillWidth: true
                    implicitHeight: 44
                    text: "Open Our Website Ticket Support 💬"
                    fill: "#1565C0"
                    available: supportState.linkAvailable("website")
                    onClicked: supportState.openTidioChat()
                }
                PillButton {
                    objectName: "bugButton"
                    Layout.fillWidth: true
                    implicitHeight: 44
                    text: "Report a Bug 🐞"
                    fill: "#D32F2F"
                    onClicked: supportState.showBugReportModal()
                }
                PillButton {
                    objectName: "featureButton"
                    Layout.fillWidth: true
                    implicitHeight: 44
                    text: "Submit a Feature Request 💡"
                    fill: "#F9A825"
                    textColor: "black"
                    onClicked: supportState.showFeatureRequestModal()
                }
                Row {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    spacing: 24
                    ImageButton {
                        objectName: "facebookIcon"
                        width: 40; height: 40
                        source: Globals.asset("brand_facebook.png")
                        available: supportState.linkAvailable("facebook")
                        tip: "Gridhawk on Facebook"
                        onClicked: supportState.openFacebook()
                    }
                    ImageButton {
                        objectName: "instagramIcon"
                        width: 40; height: 40
                        source: Globals.asset("brand_instagram.png")
                        available: supportState.linkAvailable("instagram")
                        tip: "Follow us on Instagram"
                        onClicked: supportState.openInstagram()
                    }
                    ImageButton {
                        objectName: "discordIcon"
                        width: 40; height: 40
                        source: Globals.asset("brand_discord.png")
                        available: supportState.linkAvailable("discord")
                        tip: supportState.discordTip
                        onClicked: supportState.openDiscord()
                    }
                }
            }
        }
    }

    // The page's plain notification bar: a new notice replaces the one shown.
    NotificationBar {
        id: notification
        objectName: "notificationBar"
        ownerPage: page
    }

    SupportReportDialog {
        id: bugDialog
        objectName: "bugReportDialog"
        form: supportState.bugReport
    }
    SupportReportDialog {
        id: featureDialog
        objectName: "featureRequestDialog"
        form: supportState.featureRequest
    }
}
