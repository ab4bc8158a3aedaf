/*
 * Tracks the app's notification bars and shows global notifications on one bar built from
 * NotificationBar.qml under the navigator's overlay parent. A file-level set records every message
 * shown, and both show functions drop a text already in it. showGlobalSnackbar first clears the
 * other bars, while the queued variant leaves them alone. The registry holds weak pointers and
 * prunes the dead ones whenever bars() is read.
 */
#include "app/shell/global_snackbar.h"

#include "app/qml_registration.h"
#include "app/shell/navigator.h"
#include "platform/core/console.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

namespace gridhawk {

namespace {

// Runs at static initialisation; the lambda registers the singleton for QML under Gridhawk 1.0.
const bool registered = addQmlRegistration([] {
    qmlRegisterSingletonInstance("Gridhawk", 1, 0, "NotificationBars", &NotificationBars::instance());
});

QSet<QString>& shownSet()
{
    // Function-local static, built on first use, so it exists whatever the order of static
    // initialisation.
    static QSet<QString> set;
    return set;
}

}  // namespace

NotificationBars& NotificationBars::instance()
{
    static NotificationBars* bars = [] {
        auto* made = new NotificationBars();
        // CppOwnership keeps the QML engine from deleting the singleton; nothing here ever frees
        // it.
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        return made;
    }();
    return *bars;
}

void NotificationBars::add(QQuickItem* bar)
{
    if (bar && !m_bars.contains(bar))
        m_bars.append(bar);
}

QList<QQuickItem*> NotificationBars::bars()
{
    // Bars destroyed in QML leave null pointers behind; pruning here means the returned list holds
    // only live items.
    m_bars.removeIf([](const QPointer<QQuickItem>& bar) { return bar.isNull(); });
    QList<QQuickItem*> alive;
    for (const QPointer<QQuickItem>& bar : std::as_const(m_bars))
        alive << bar.data();
    return alive;
}

void NotificationBars::clearAll(bool untilClosedToo)
{
    for (QQuickItem* bar : bars())
        QMetaObject::invokeMethod(bar, untilClosedToo ? "clear" : "clearPassing");
}

const QSet<QString>& shownSnackMessages()
{
    return shownSet();
}

void forgetShownSnackMessagesForTests()
{
    shownSet().clear();
}

namespace {

void showOnAppBar(const QString& message, const QColor& color, SnackbarLife life)
{
    QQuickItem* host = navigatorKey().overlayParent();
    QQmlEngine* engine = host ? qmlEngine(host) : nullptr;
    if (!engine) {
        printLine(QStringLiteral("⚠️ No screen for the notification: ") + message);
        return;
    }
    // The app's own bar, made once and kept with the root screen.
    static QPointer<QQuickItem> appBar;
    // Rebuilt when the bar has been destroyed or the overlay parent is now a different item.
    if (!appBar || appBar->parent() != host) {
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qml/shell/NotificationBar.qml")));
        // beginCreate lets the parents be set before completeCreate, so the bar's completion code
        // already sees its window.
        QObject* made = component.beginCreate(qmlContext(host));
        auto* bar = qobject_cast<QQuickItem*>(made);
        if (!bar) {
            delete made;
            printLine(QStringLiteral("⚠️ Could not show the notification: ") + component.errorString());
            return;
        }
        bar->setObjectName(QStringLiteral("globalSnackbar"));
        bar->setParent(host);
        // In the window first: the bar then lifts itself into the window's overlay.
        bar->setParentItem(host);
        component.completeCreate();
        appBar = bar;
    }
    // The bar's own time (0), or a negative one: until closed.
    const int durationMs = life == SnackbarLife::UntilClosed ? -1 : 0;
    QMetaObject::invokeMethod(appBar, "show", Q_ARG(QVariant, message), Q_ARG(QVariant, color),
                              Q_ARG(QVariant, durationMs), Q_ARG(QVariant, true));
}

}  // namespace

void showGlobalSnackbar(const QString& message, const QColor& color, SnackbarLife life)
{
    // The check and insert come before any clearing, so a repeated text leaves every bar
    // untouched.
    if (shownSet().contains(message))
        return;
    shownSet().insert(message);
    NotificationBars::instance().clearAll();
    showOnAppBar(message, color, life);
}

void showGlobalSnackbarAfterOthers(const QString& message, const QColor& color)
{
    if (shownSet().contains(message))
        return;
    shownSet().insert(message);
    showOnAppBar(message, color, SnackbarLife::Timed);
}

}  // namespace gridhawk
