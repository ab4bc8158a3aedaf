#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <memory>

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

// The root above filling `window`; null (with the reason in `error`) when it cannot be built.
inline std::unique_ptr<QQuickItem> makeNavigatorRoot(QQmlEngine& engine, QQuickWindow& window, QString* error = nullptr)
{
    QQmlComponent component(&engine);
    component.setData(kNavigatorRootQml, QUrl(QStringLiteral("qrc:/test/Root.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
    if (!root) {
        if (error)
            *error = component.errorString();
        return nullptr;
    }
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    return root;
}

// Builds the root above in `engine`, fills `window` (resized to `size`) with it and shows the
// window. Gives the root, or null with `error` set when the root could not be built.
inline std::unique_ptr<QObject> showNavigatorRoot(QQmlEngine& engine, QQuickWindow& window, const QSize& size, QString* error = nullptr)
{
    window.resize(size);
    std::unique_ptr<QQuickItem> root = makeNavigatorRoot(engine, window, error);
    if (!root)
        return nullptr;
    root->setSize(QSizeF(size));
    window.show();
    return std::unique_ptr<QObject>(root.release());
}

}  // namespace gridhawk::testing
