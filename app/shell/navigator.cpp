/*
 * Wraps a QML StackView as the app's single navigator, calling its pushPage, replacePage, popPage
 * and get methods by name and forwarding its depth and current-item signals. Each page made
 * through push or replace is tagged with its address in a dynamic property. That tag lets
 * keepSingle pages be found again and brought forward by popping instead of opened twice.
 * Attaching also hands the stack view's window to AppLifecycle.
 */
#include "app/shell/navigator.h"

#include "app/qml_registration.h"
#include "app/shell/app_lifecycle.h"
#include "platform/core/console.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace gridhawk {

namespace {
// Each page the navigator opens carries the address it was made from.
constexpr char kPageUrlProperty[] = "gridhawkPageUrl";

const bool registered = addQmlRegistration([] {
    qmlRegisterSingletonInstance("Gridhawk", 1, 0, "Navigator", &Navigator::instance());
});
}  // namespace

Navigator& Navigator::instance()
{
    static Navigator* navigator = [] {
        auto* n = new Navigator();
        QQmlEngine::setObjectOwnership(n, QQmlEngine::CppOwnership);
        return n;
    }();
    return *navigator;
}

void Navigator::attach(QQuickItem* stackView)
{
    // Drops every connection from the previous stack view, so its signals no longer reach the
    // navigator.
    if (m_stackView)
        disconnect(m_stackView, nullptr, this, nullptr);
    m_stackView = stackView;
    if (stackView) {
        connect(stackView, SIGNAL(depthChanged()), this, SIGNAL(depthChanged()));
        connect(stackView, SIGNAL(currentItemChanged()), this, SIGNAL(currentPageChanged()));
        // The navigator's window is the app's: its states are the app's lifecycle.
        connect(stackView, &QQuickItem::windowChanged, this, [](QQuickWindow* window) { AppLifecycle::instance().watch(window); });
        AppLifecycle::instance().watch(stackView->window());
    }
    // Emitted even when detaching, so bindings see depth 0 and no current page.
    Q_EMIT depthChanged();
    Q_EMIT currentPageChanged();
}

QQuickItem* Navigator::overlayParent() const
{
    QQuickItem* item = m_stackView;
    // Stops one level below the topmost ancestor; with no grandparent it returns the stack view
    // itself, and null when none is attached.
    while (item && item->parentItem() && item->parentItem()->parentItem())
        item = item->parentItem();
    return item;
}

void Navigator::push(const QUrl& page, const QVariantMap& properties)
{
    if (!m_stackView) {
        printLine(QStringLiteral("⚠️ No navigator to open %1").arg(page.toString()));
        return;
    }
    // An open page kept single is reached by popping down to it; if no open page carries the
    // address, a new one is pushed.
    if (m_single.contains(page)) {
        if (QQuickItem* open = openPage(page)) {
            popTo(open);
            return;
        }
    }
    QVariant made;
    QMetaObject::invokeMethod(m_stackView, "pushPage", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, page),
                              Q_ARG(QVariant, properties));
    // A result that is not an object stays untagged, so openPage can never find that page.
    remember(made, page);
}

void Navigator::replace(const QUrl& page, const QVariantMap& properties)
{
    if (!m_stackView) {
        printLine(QStringLiteral("⚠️ No navigator to open %1").arg(page.toString()));
        return;
    }
    QVariant made;
    QMetaObject::invokeMethod(m_stackView, "replacePage", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, page),
                              Q_ARG(QVariant, properties));
    remember(made, page);
}

void Navigator::remember(const QVariant& madePage, const QUrl& url)
{
    if (QObject* page = madePage.value<QObject*>())
        page->setProperty(kPageUrlProperty, url);
}

void Navigator::keepSingle(const QUrl& page)
{
    if (!m_single.contains(page))
        m_single.append(page);
}

QQuickItem* Navigator::openPage(const QUrl& page) const
{
    // Searches from the top of the stack down, so the newest matching page is returned.
    for (int index = depth() - 1; index >= 0; --index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(m_stackView, "get", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        if (item && item->property(kPageUrlProperty).toUrl() == page)
            return item;
    }
    return nullptr;
}

void Navigator::popTo(QQuickItem* page)
{
    // Each pop closes the page on top; the loop ends when nothing more can be popped.
    for (int before = depth(); currentPage() != page && before > 1; before = depth()) {
        pop();
        // A pop that leaves the depth unchanged ends the loop instead of spinning; a page not on
        // the stack pops down to one page.
        if (depth() == before)
            break;
    }
}

void Navigator::pop()
{
    if (m_stackView)
        QMetaObject::invokeMethod(m_stackView, "popPage");
}

int Navigator::depth() const
{
    // Read from the stack view's depth property; 0 when nothing is attached.
    return m_stackView ? m_stackView->property("depth").toInt() : 0;
}

QQuickItem* Navigator::currentPage() const
{
    return m_stackView ? m_stackView->property("currentItem").value<QQuickItem*>() : nullptr;
}

}  // namespace gridhawk
