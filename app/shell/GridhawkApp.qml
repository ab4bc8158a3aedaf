import QtQuick
import QtQuick.Controls
import Gridhawk 1.0

// The root of the screen tree: the app's one navigator (`navigatorKey`) with the splash page
// as its first page, English (United States). The dark theme with its blue accent comes from the
// style's settings (qtquickcontrols2.conf), so popups and dialogs have it too.
Page {
    id: root
    objectName: "gridhawkApp"
    anchors.fill: parent
    title: "Gridhawk"
    locale: Qt.locale("en_US")

    background: Rectangle { color: "black" }

    GridhawkAppState { id: appState }

    // Every attached tip (ToolTip.text) is shown by one shared tooltip; some tips come from the
    // configuration file, and all are shown as written.
    Component.onCompleted: {
        if (ToolTip.toolTip.contentItem)
            ToolTip.toolTip.contentItem.textFormat = Text.PlainText
    }

    // The pages are laid out for a window at least 800 wide. A window the screen holds to less
    // (a scale of 2 on a small screen) shows them at that width and scrolls them sideways with the
    // bar below them, so nothing at their right edge is out of reach. Not flicked: the overlays of
    // the telemetry page are dragged. A window short of it by no more than a frame's borders (a
    // screen 800 wide) lays them out at its own width.
    readonly property int pageMinimumWidth: 800
    readonly property int frameAllowance: 24
    Flickable {
        id: viewport
        objectName: "pageViewport"
        anchors.fill: parent
        anchors.bottomMargin: sideways.visible ? sideways.height : 0
        contentWidth: width + root.frameAllowance >= root.pageMinimumWidth ? width : root.pageMinimumWidth
        contentHeight: height
        interactive: false
        clip: contentWidth > width
        // A window grown again (race mode spans the screen) shows its pages from their left edge.
        onWidthChanged: contentX = Math.min(contentX, contentWidth - width)
        ScrollBar.horizontal: ScrollBar {
            id: sideways
            objectName: "pageScrollBar"
            parent: root
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: viewport.contentWidth > viewport.width
            policy: ScrollBar.AlwaysOn
        }

        StackView {
            id: stack
            objectName: "navigator"
            width: viewport.contentWidth
            height: viewport.height

            function pushPage(page, properties) { return stack.push(page, properties) }
            function replacePage(page, properties) { return stack.replace(null, page, properties) }
            function popPage() { if (stack.depth > 1) stack.pop() }

            initialItem: SplashPage {}
            Component.onCompleted: Navigator.attach(stack)
        }
    }
}
