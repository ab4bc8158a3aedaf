#include "app/shell/global_snackbar.h"

#include "app/shell/navigator.h"
#include "platform/core/console.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace gridhawk {

namespace {

QSet<QString>& shownSet()
{
    static QSet<QString> set;
    return set;
}

QPointer<QQuickItem>& barOnScreen()
{
    static QPointer<QQuickItem> bar;
    return bar;
}

}  // namespace

const QSet<QString>& shownSnackMessages()
{
    return shownSet();
}

void forgetShownSnackMessagesForTests()
{
    shownSet().clear();
}

void showGlobalSnackbar(const QString& message, const QColor& color)
{
    if (shownSet().contains(message))
        return;
    shownSet().insert(message);
    if (barOnScreen())
        barOnScreen()->deleteLater();
    barOnScreen() = nullptr;

    QQuickItem* host = navigatorKey().overlayParent();
    QQmlEngine* engine = host ? qmlEngine(host) : nullptr;
    if (!engine) {
        printLine(QStringLiteral("⚠️ No screen for the notification: ") + message);
        return;
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qml/shell/GlobalSnackbar.qml")));
    QObject* made = component.createWithInitialProperties({{QStringLiteral("text"), message}, {QStringLiteral("color"), color}},
                                                          qmlContext(host));
    auto* bar = qobject_cast<QQuickItem*>(made);
    if (!bar) {
        delete made;
        printLine(QStringLiteral("⚠️ Could not show the notification: ") + component.errorString());
        return;
    }
    bar->setParentItem(host);
    bar->setParent(host);
    bar->setZ(1000001);
    QObject::connect(bar, &QQuickItem::visibleChanged, bar, [bar] {
        if (!bar->isVisible())
            bar->deleteLater();
    });
    barOnScreen() = bar;
}

}  // namespace gridhawk
