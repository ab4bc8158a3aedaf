#include "app/shell/double_click_guard.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>

namespace gridhawk {

namespace {

QQuickItem* itemOf(QObject* grabber)
{
    if (auto* item = qobject_cast<QQuickItem*>(grabber))
        return item;
    // A pointer handler grabs for the item it belongs to.
    return grabber ? qobject_cast<QQuickItem*>(grabber->parent()) : nullptr;
}

bool shownAt(QQuickItem* item, const QPointF& scenePosition)
{
    return item && item->window() && item->isVisible() && item->isEnabled()
           && item->contains(item->mapFromScene(scenePosition));
}

}  // namespace

void DoubleClickGuard::install(QQuickWindow& window)
{
    if (!window.findChild<DoubleClickGuard*>(QString(), Qt::FindDirectChildrenOnly))
        new DoubleClickGuard(window);
}

DoubleClickGuard::DoubleClickGuard(QQuickWindow& window) : QObject(&window), m_window(window)
{
    // On the application: with Qt 6.4 a filter on the window itself is not given its mouse
    // presses, only the releases.
    QCoreApplication::instance()->installEventFilter(this);
}

bool DoubleClickGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return onPress(static_cast<QMouseEvent&>(*event));
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        if (m_checkSecond)
            checkSecondGrab(static_cast<QMouseEvent&>(*event));
        return m_swallowing;
    case QEvent::MouseButtonRelease: {
        auto& release = static_cast<QMouseEvent&>(*event);
        if (m_checkSecond)
            checkSecondGrab(release);
        if (m_swallowing) {
            // The guarded control stays the one to compare with: a third quick press is
            // judged against it as well.
            m_swallowing = false;
            return true;
        }
        m_firstGrabber = release.exclusivePointGrabber();
        m_firstTook = m_firstGrabber != nullptr;
        return false;
    }
    default:
        return false;
    }
}

bool DoubleClickGuard::onPress(QMouseEvent& press)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool quick = m_hasLastPress && press.timestamp() >= m_lastPressTime
                       && press.timestamp() - m_lastPressTime < quint64(hints->mouseDoubleClickInterval());
    const bool near = (press.globalPosition() - m_lastPressPosition).manhattanLength() <= hints->mouseDoubleClickDistance();
    const bool second = quick && near && press.button() == m_lastPressButton;
    m_hasLastPress = true;
    m_lastPressTime = press.timestamp();
    m_lastPressPosition = press.globalPosition();
    m_lastPressButton = press.button();
    m_swallowing = false;
    m_checkSecond = false;
    if (!second || !m_firstTook)
        return false;
    if (!shownAt(itemOf(m_firstGrabber), press.scenePosition())) {
        // The control that took the first press is gone from under the pointer: whatever is
        // there now appeared since.
        m_swallowing = true;
        return true;
    }
    m_checkSecond = true;
    return false;
}

bool DoubleClickGuard::checkSecondGrab(QMouseEvent& event)
{
    m_checkSecond = false;
    QObject* grabber = event.exclusivePointGrabber();
    if (!grabber || grabber == m_firstGrabber)
        return false;
    // Something drawn over the first control (a dialog that opened) took the press. Taking its
    // grab away ends the press without a click: a button reports it cancelled.
    event.setExclusivePointGrabber(nullptr);
    m_swallowing = true;
    return true;
}

}  // namespace gridhawk
