import QtQuick
import QtQuick.Controls
import Gridhawk 1.0
import "community"

// The sim marketplace: signed-in users list gear for sale; everyone signed in browses, likes,
// comments, shares and contacts the seller.
CommunityPage {
    id: page
    objectName: "simMarketplacePage"
    property alias marketState: marketState
    property alias listingForm: listingForm
    property alias registerDialog: registerDialog
    property alias comingSoonDialog: comingSoonDialog
    property alias safetyDialog: safetyDialog
    pageState: marketState
    titleText: "Gridhawk Sim Marketplace 🏆"
    titleColor: "#FF5722"
    bannerImage: "store_banner.png"
    heading: "Gridhawk Sim Marketplace 🛒"
    subheading: "Buy & Sell Sim Racing Gear"
    uploadText: "List Your Gear 🔧"
    secondaryText: "Gridhawk Sim Products"
    secondaryGlyph: "🛍"
    tabTexts: ["🛍 All Listings", "👤 My Listings", "⭐ Featured"]
    featuredField: "isFeatured"
    expires: true
    subscribeSignedOut: true
    cellRatio: 0.7
    shareTextFixed: "Check out this listing on Gridhawk!"
    deleteTitle: "Delete this listing? ⚠️"

    SimMarketplacePageState { id: marketState }

    titleActions: [
        ToolButton {
            objectName: "infoButton"
            text: "ⓘ"
            font.pixelSize: 20
            // The thin circle alone does not stand out on deep orange.
            font.bold: true
            palette.buttonText: "white"
            onClicked: safetyDialog.open()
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
        if (!marketState.signedIn) {
            registerDialog.open()
            return
        }
        marketState.buildUploadModal()
        listingForm.open()
    }
    onSecondaryRequested: comingSoonDialog.open()
    onContactRequested: (mailto) => marketState.contactSeller(mailto)

    ListingFormDialog {
        id: listingForm
        parent: Overlay.overlay
        form: marketState.form
    }
    ConfirmDialog {
        id: registerDialog
        objectName: "registerDialog"
        parent: Overlay.overlay
        title: "Register Required 🚫"
        text: "You must register or log in to list items for sale on the Sim Marketplace."
        confirmText: "Create Account"
        confirmColor: "#2196F3"
        onConfirmed: Navigator.push("qrc:/qml/account/AccountPage.qml")
    }
    MessageDialog {
        id: comingSoonDialog
        objectName: "comingSoonDialog"
        parent: Overlay.overlay
        title: "Coming Soon 🚧"
        text: "Our products are currently in development."
    }
    MessageDialog {
        id: safetyDialog
        objectName: "safetyDialog"
        parent: Overlay.overlay
        title: "Sim Marketplace Safety & Disclaimer 🛡️"
        buttonText: "I Understand"
        textFormat: Text.StyledText
        text: "<b>🔒 Buy &amp; Sell Safely</b><br>"
              + "The Gridhawk Sim Marketplace is a community-driven platform designed to help racers buy and sell sim racing gear.<br><br>"
              + "We do NOT handle payments, transactions, shipping, or disputes. All communication, payments, and exchanges happen directly between buyers and sellers.<br><br>"
              + "<b>⚠️ Use Common Sense and Caution:</b><br>"
              + "• Always verify the seller’s identity and the condition of the item before sending payment.<br>"
              + "• Prefer local meetups or tracked shipping.<br>"
              + "• Never share personal or financial info outside trusted channels.<br>"
              + "• Use secure payment methods (e.g. PayPal Goods &amp; Services).<br><br>"
              + "<b>🚫 Fraud Warning:</b><br>"
              + "Gridhawk is not responsible for any losses, scams, or miscommunications. Use this platform at your own risk.<br><br>"
              + "<b>✅ Pro Tip:</b><br>"
              + "Trust your instincts. If something feels off — walk away."
    }
}
