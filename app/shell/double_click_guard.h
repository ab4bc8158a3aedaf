#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

class QMouseEvent;
class QQuickWindow;

namespace gridhawk {

// The second press of a double-click (as the platform tells one, within
// QStyleHints::mouseDoubleClickInterval of the first) goes to the control that took the first
// press, or to nothing. A control that appeared under the pointer in between, because the first
// click swapped one button for another, closed a page or opened a dialog over it, takes no click
// from it. One guard per window watches every control of that window.
class GRIDHAWK_APP_EXPORT DoubleClickGuard : public QObject {
    Q_OBJECT
public:
    // Watches `window` from now on; the guard belongs to the window.
    static void install(QQuickWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DoubleClickGuard(QQuickWindow& window);
    bool onPress(QMouseEvent& press);
    // The second press went through to whatever lies under it: it keeps its grab only when that
    // is the first press's control.
    bool checkSecondGrab(QMouseEvent& event);

    QQuickWindow& m_window;
    bool m_hasLastPress = false;
    quint64 m_lastPressTime = 0;
    QPointF m_lastPressPosition;
    Qt::MouseButton m_lastPressButton = Qt::NoButton;
    // The control that took the press of the last click; m_firstTook tells a control that has
    // gone (a closed page) from a click that nothing took.
    QPointer<QObject> m_firstGrabber;
    bool m_firstTook = false;
    bool m_checkSecond = false;
    bool m_swallowing = false;
};

}  // namespace gridhawk
