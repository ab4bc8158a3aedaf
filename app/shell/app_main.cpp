#include "app/shell/app_main.h"

#include "app/shell/gridhawk_logger.h"
#include "platform/core/console.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace gridhawk {

bool runApp(EngineContext& context)
{
    GridhawkLogger::clearLog();
    QQmlComponent component(context.engine, QUrl(QStringLiteral("qrc:/qml/shell/GridhawkApp.qml")));
    QObject* root = component.create();
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) {
        printLine(QStringLiteral("❌ Cannot build the app's root screen: %1").arg(component.errorString()));
        delete root;
        return false;
    }
    item->setParent(context.window);
    item->setParentItem(context.window->contentItem());
    return true;
}

}  // namespace gridhawk
