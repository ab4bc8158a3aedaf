#pragma once

namespace gridhawk::testing {

// The app's root without its start-up: the dark theme and a StackView attached as the navigator,
// for building real pages on a real navigator (QQmlComponent::setData).
inline constexpr char kNavigatorRootQml[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Gridhawk 1.0
Page {
    Material.theme: Material.Dark
    Material.accent: "#448AFF"
    Material.primary: "#448AFF"
    background: Rectangle { color: "black" }
    StackView {
        id: stack
        objectName: "navigator"
        anchors.fill: parent
        function pushPage(page, properties) { return stack.push(page, properties) }
        function replacePage(page, properties) { return stack.replace(null, page, properties) }
        function popPage() { if (stack.depth > 1) stack.pop() }
        Component.onCompleted: Navigator.attach(stack)
    }
}
)";

}  // namespace gridhawk::testing
