import QtQuick
import QtQuick.Controls
import Gridhawk 1.0
import "community"

// The paint showcase: signed-in users post their liveries with pictures and a Trading Paints link.
CommunityPage {
    id: page
    objectName: "paintShopPage"
    property alias paintState: paintState
    property alias paintForm: paintForm
    property alias registerDialog: registerDialog
    property alias comingSoonDialog: comingSoonDialog
    property alias guideDialog: guideDialog
    pageState: paintState
    titleText: "Gridhawk Paint Shop 🎨"
    titleColor: Qt.rgba(0, 123 / 255, 1, 1)
    bannerImage: "paint_shop.png"
    heading: "Gridhawk Paint Shop 🖌️"
    subheading: "Showcase & Promote Custom iRacing Paints"
    uploadText: "Upload Your Liveries 🎨"
    secondaryText: "Paint Shop"
    secondaryGlyph: "🖌"
    tabTexts: ["🔥 Community Liveries", "👤 My Liveries", "⭐ Featured"]
    paint: true
    featuredField: "featured"
    expires: false
    subscribeSignedOut: false
    cellRatio: 0.9
    shareTextPrefix: "Check out this paint: "
    deleteTitle: "Delete this post? ⚠️"

    PaintShopPageState { id: paintState }

    function openWebPage(link, title) {
        // Only web addresses are opened; anything else stays text on the card.
        if (!paintState.canOpenLink(link)) {
            page.showNotice("This link is not a web address and cannot be opened.")
            return
        }
        Navigator.push("qrc:/qml/shell/InAppWebViewPage.qml", { tradingPaintsLink: link, title: title })
    }

    titleActions: [
        ToolButton {
            objectName: "tradingPaintsLogo"
            implicitWidth: 65
            implicitHeight: 40
            contentItem: Image { source: Globals.asset("tradingpaints_logo.png"); fillMode: Image.PreserveAspectFit }
            onClicked: page.openWebPage(paintState.tradingPaintsUrl, "Trading Paints")
        },
        ToolButton {
            objectName: "simulatorLogo"
            implicitWidth: 65
            implicitHeight: 40
            contentItem: Image { source: Globals.asset("iracing_logo.png"); fillMode: Image.PreserveAspectFit }
            onClicked: page.openWebPage(paintState.simulatorUrl, "iRacing")
        },
        ToolButton {
            objectName: "infoButton"
            text: "ⓘ"
            font.pixelSize: 20
            palette.buttonText: "white"
            onClicked: guideDialog.open()
        },
        ToolButton {
            objectName: "helpButton"
            text: "?"
            font.pixelSize: 20
            font.bold: true
            palette.buttonText: "white"
            onClicked: Navigator.push("qrc:/qml/account/SupportChatPage.qml")
        }
    ]

    onUploadRequested: {
        if (!paintState.signedIn) {
            registerDialog.open()
            return
        }
        paintState.buildUploadModal()
        paintForm.open()
    }
    onSecondaryRequested: comingSoonDialog.open()
    onLinkRequested: (link) => page.openWebPage(link, "Trading Paints")

    PaintFormDialog {
        id: paintForm
        parent: Overlay.overlay
        form: paintState.form
    }
    ConfirmDialog {
        id: registerDialog
        objectName: "registerDialog"
        parent: Overlay.overlay
        title: "Register Required"
        text: "🚫 You must be logged in to upload your liveries."
        confirmText: "Create Account"
        confirmColor: "#2196F3"
        onConfirmed: Navigator.push("qrc:/qml/account/AccountPage.qml")
    }
    MessageDialog {
        id: comingSoonDialog
        objectName: "comingSoonDialog"
        parent: Overlay.overlay
        title: "Coming Soon 🚧"
        text: "This feature is currently in development."
    }
    MessageDialog {
        id: guideDialog
        objectName: "guideDialog"
        parent: Overlay.overlay
        title: "Custom Livery Setup Guide 🎨"
        buttonText: "Got it!"
        textFormat: Text.RichText
        text: Globals.emojiInColourFont("<b>🚗 Upload &amp; Share Your Paints</b><br>"
              + "Use this page to upload your custom iRacing livery designs and link them to your Trading Paints profile. Your designs can be showcased publicly, allowing other racers to view and follow your work.<br><br>"
              + "<b>🛠 How to Install Custom Liveries in iRacing:</b><br>"
              + "1️⃣ Download and install the Trading Paints app from the Trading Paints web site.<br>"
              + "2️⃣ Log in with your iRacing account.<br>"
              + "3️⃣ Browse or upload your paint schemes.<br>"
              + "4️⃣ Once uploaded, the paint will auto-sync when you launch iRacing.<br>"
              + "5️⃣ Make sure the Trading Paints app is running while you're in-game.<br><br>"
              + "🎨 Custom paints override the default iRacing liveries and are only visible to other users who also have Trading Paints installed.<br><br>"
              + "<b>⚠️ Troubleshooting Tips:</b><br>"
              + "• If your paint isn’t showing up, restart both iRacing and the Trading Paints app.<br>"
              + "• Ensure your paint is assigned to the correct car.<br>"
              + "• File size limit for uploads is typically under 2MB (.TGA or .PNG).<br><br>"
              + "<b>✅ Pro Tip:</b><br>"
              + "Use the high-resolution templates from iRacing or from paint-template web sites for the best results. Export your files at 2048x2048 for optimal quality.")
    }
}
