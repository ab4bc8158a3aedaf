#include "app/shell/navigator.h"

#include "app/qml_registration.h"
#include "platform/core/console.h"

#include <QQmlEngine>

namespace gridhawk {

namespace {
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
    if (m_stackView)
        disconnect(m_stackView, nullptr, this, nullptr);
    m_stackView = stackView;
    if (stackView) {
        connect(stackView, SIGNAL(depthChanged()), this, SIGNAL(depthChanged()));
        connect(stackView, SIGNAL(currentItemChanged()), this, SIGNAL(currentPageChanged()));
    }
    Q_EMIT depthChanged();
    Q_EMIT currentPageChanged();
}

QQuickItem* Navigator::overlayParent() const
{
    QQuickItem* item = m_stackView;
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
    QMetaObject::invokeMethod(m_stackView, "pushPage", Q_ARG(QVariant, page), Q_ARG(QVariant, properties));
}

void Navigator::replace(const QUrl& page, const QVariantMap& properties)
{
    if (!m_stackView) {
        printLine(QStringLiteral("⚠️ No navigator to open %1").arg(page.toString()));
        return;
    }
    QMetaObject::invokeMethod(m_stackView, "replacePage", Q_ARG(QVariant, page), Q_ARG(QVariant, properties));
}

void Navigator::pop()
{
    if (m_stackView)
        QMetaObject::invokeMethod(m_stackView, "popPage");
}

int Navigator::depth() const
{
    return m_stackView ? m_stackView->property("depth").toInt() : 0;
}

QQuickItem* Navigator::currentPage() const
{
    return m_stackView ? m_stackView->property("currentItem").value<QQuickItem*>() : nullptr;
}

}  // namespace gridhawk
