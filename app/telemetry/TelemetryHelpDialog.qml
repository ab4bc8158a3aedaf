import QtQuick
import "qrc:/qml/shell"
import QtQuick.Controls
import Gridhawk 1.0

// Overlay help and troubleshooting: texts shown as written (asterisks included, no markup); the
// bodies go through rich text only so that their keycaps are drawn as colour pictures.
AppDialog {
    id: helpDialog
    objectName: "telemetryHelpDialog"
    title: "Overlay Troubleshooting & Setup ℹ️"
    header: DialogTitle { written: helpDialog.title }
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(720, (parent ? parent.width : 800) - 40)
    height: Math.min(640, (parent ? parent.height : 600) - 40)
    standardButtons: Dialog.NoButton
    footer: DialogButtons {
        Button {
            text: "OK"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    readonly property string tipsText: "🧩 Overlay Tips:\n\n• Toggle overlays from the ☰ menu.\n• Drag them where you want — grid snapping helps align.\n• Lock overlays in place when you're happy.\n\n🚗 Only enter *Race Mode* when you're inside the car.\n📤 Exit *Race Mode* when you're back in the garage or main menu.\n\n⚠️ Overlays not working?\n• Restart iRacing & Gridhawk\n• Still stuck? Reboot your PC\n\n🖥 iRacing Display Fix (for fullscreen users):\n1️⃣ Go to Graphics Settings in iRacing\n2️⃣ Disable 'Fullscreen' and 'Border' checkboxes\n3️⃣ Restart iRacing\n\n✅ Gridhawk runs at over 150 FPS for smooth telemetry + overlays"
    readonly property string displayHeading: "🛠 iRacing Display Settings:"
    readonly property string taskbarHeading: "🧼 Hide Windows Taskbar (Recommended):"
    readonly property string taskbarText: "To prevent the taskbar from appearing over Gridhawk overlays:\n\n1️⃣ Right-click the taskbar\n2️⃣ Select **Taskbar settings**\n3️⃣ Turn on **Automatically hide the taskbar in desktop mode**\n\nThis ensures overlays stay fullscreen unless you press the Windows key."
    readonly property string vrHeading: "🥽 VR Support (Meta Quest via Link):"
    readonly property string vrText: "Running Gridhawk in VR is simple and fully supported with Meta Link and OpenXR:\n\n1️⃣ Load into your car in iRacing.\n2️⃣ Press the Oculus/Meta button on your controller to open the Meta menu.\n3️⃣ Select **Desktop** from the toolbar.\n4️⃣ Launch Gridhawk from your desktop view.\n5️⃣ Once it’s visible, **pin the Gridhawk window** so it stays inside your VR space.\n6️⃣ Enter *Race Mode* in Gridhawk — your overlays will now be visible in-headset.\n\n📍 **Recommended placement:** Pin the window near the in-car rearview mirror for optimal FPS and minimal eye movement.\n\n✅ Works great with Air Link or USB Link + OpenXR runtime."
    readonly property string firewallHeading: "🧱 Windows Firewall Settings (Important):"
    readonly property string firewallText: "If Gridhawk overlays aren't showing or telemetry isn't updating, Windows Firewall might be blocking network access.\n\n1️⃣ Press the Windows key, type **'Firewall'**, and open **'Allow an app through Windows Firewall'**\n2️⃣ Find **Gridhawk** in the list\n3️⃣ Ensure **both boxes are checked** — **Private** and **Public** networks\n\n🔒 If Gridhawk isn’t listed, click **'Allow another app'** and browse to your Gridhawk EXE.\n\n⚠️ You may need admin rights to save these changes."

    component Heading: Label {
        width: parent.width
        font.bold: true
        font.pixelSize: 16
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
    }
    component Body: Label {
        property string written
        width: parent.width
        wrapMode: Text.WordWrap
        textFormat: Text.RichText
        text: Globals.plainTextWithColourEmoji(written)
        horizontalAlignment: Text.AlignLeft
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        Column {
            width: scroller.availableWidth
            spacing: 16
            Body { written: helpDialog.tipsText }
            Heading { text: helpDialog.displayHeading }
            Image {
                width: parent.width
                fillMode: Image.PreserveAspectFit
                source: Globals.asset("overlay_placement_tips.png")
            }
            Heading { text: helpDialog.taskbarHeading }
            Body { written: helpDialog.taskbarText }
            Heading { text: helpDialog.vrHeading }
            Body { written: helpDialog.vrText }
            Heading { text: helpDialog.firewallHeading }
            Body { written: helpDialog.firewallText }
        }
    }
}
