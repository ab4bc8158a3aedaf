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

    StackView {
        id: stack
        objectName: "navigator"
        anchors.fill: parent

        function pushPage(page, properties) { return stack.push(page, properties) }
        function replacePage(page, properties) { return stack.replace(null, page, properties) }
        function popPage() { if (stack.depth > 1) stack.pop() }

        initialItem: SplashPage {}
        Component.onCompleted: Navigator.attach(stack)
    }
}
