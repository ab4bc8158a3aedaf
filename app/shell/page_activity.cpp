#include "app/shell/page_activity.h"

#include "app/qml_registration.h"

#include <QEvent>
#include <QQuickWindow>

namespace gridhawk {

namespace {
const bool registered = addQmlRegistration([] {
    qmlRegisterUncreatableType<PageActivity>("Gridhawk", 1, 0, "PageActivity",
                                             QStringLiteral("PageActivity is read as an attached property: PageActivity.active"));
});

// The StackViews around an item, each with the page of it that holds the item.
struct StackLevel {
    QQuickItem* view;
    QQuickItem* page;
};

QList<StackLevel> stackLevelsOf(QQuickItem* item)
{
    QList<StackLevel> levels;
    for (QQuickItem* child = item; child; child = child->parentItem()) {
        QQuickItem* parent = child->parentItem();
        if (parent && parent->inherits("QQuickStackView"))
            levels.append(StackLevel{parent, child});
    }
    return levels;
}

}  // namespace

// One per window, shared by every PageActivity in it: whether the window is shown, not minimised
// and exposed. Exposure has no signal of its own, so its events are watched.
class WindowShowing : public QObject {
    Q_OBJECT
public:
    static WindowShowing* of(QQuickWindow* window)
    {
        if (auto* existing = window->findChild<WindowShowing*>(QString(), Qt::FindDirectChildrenOnly))
            return existing;
        return new WindowShowing(window);
    }
    bool isShowing() const
    {
        return m_window->isVisible() && m_window->visibility() != QWindow::Minimized && m_window->isExposed();
    }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Exposure is already updated when its event arrives.
        if (watched == m_window && event->type() == QEvent::Expose)
            Q_EMIT changed();
        return false;
    }

private:
    explicit WindowShowing(QQuickWindow* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        connect(window, &QWindow::visibilityChanged, this, &WindowShowing::changed);
    }
    QQuickWindow* m_window;
};

PageActivity::PageActivity(QObject* attachee)
    : QObject(attachee)
    , m_attachee(attachee)
{
    m_item = itemOf(attachee);
    if (m_item) {
        connect(m_item, &QQuickItem::windowChanged, this, &PageActivity::follow);
        connect(m_item, &QQuickItem::visibleChanged, this, &PageActivity::update);
    }
    follow();
}

PageActivity* PageActivity::qmlAttachedProperties(QObject* attachee)
{
    return new PageActivity(attachee);
}

QQuickItem* PageActivity::itemOf(QObject* attachee)
{
    QObject* object = attachee;
    while (object && !qobject_cast<QQuickItem*>(object))
        object = object->parent();
    return qobject_cast<QQuickItem*>(object);
}

bool PageActivity::isItemActive(QQuickItem* item)
{
    if (!item || !item->isVisible() || !item->window())
        return false;
    if (!WindowShowing::of(item->window())->isShowing())
        return false;
    for (const StackLevel& level : stackLevelsOf(item)) {
        if (level.view->property("currentItem").value<QQuickItem*>() != level.page)
            return false;
    }
    return true;
}

// Watches what the answer depends on: the window, each StackView around the item and each
// ancestor's parent (a move to another stack or window).
void PageActivity::follow()
{
    for (const QMetaObject::Connection& c : std::as_const(m_followed))
        disconnect(c);
    m_followed.clear();
    if (m_item) {
        if (QQuickWindow* window = m_item->window())
            m_followed << connect(WindowShowing::of(window), &WindowShowing::changed, this, &PageActivity::update);
        for (QQuickItem* ancestor = m_item; ancestor; ancestor = ancestor->parentItem())
            m_followed << connect(ancestor, &QQuickItem::parentChanged, this, &PageActivity::follow);
        for (const StackLevel& level : stackLevelsOf(m_item))
            m_followed << connect(level.view, SIGNAL(currentItemChanged()), this, SLOT(update()));
    }
    update();
}

void PageActivity::update()
{
    const bool active = isItemActive(m_item);
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

}  // namespace gridhawk

#include "page_activity.moc"
