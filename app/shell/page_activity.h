#pragma once

#include "platform/core/export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>

namespace gridhawk {

class WindowShowing;

// Whether a page's picture can be seen right now: the attached property `PageActivity.active`
// (import Gridhawk 1.0), for anything in a page that only serves the screen (endless animations,
// spinners, animated images, drawing timers):
//
//   NumberAnimation on phase { loops: Animation.Infinite; running: PageActivity.active }
//   AnimatedImage { paused: !PageActivity.active }
//
// Active means all of: the item is visible (a page a StackView covers is hidden by it, so is a
// closed popup); in every StackView around it, the page holding it is the current one (true from
// the moment a page is pushed over it, before the transition ends); and its window is shown, not
// minimised and exposed. An item that is in no StackView follows its visibility and window only;
// a non-visual object (a Timer, an animation) answers for the nearest item holding it, and one
// that no item holds is never active.
// Timers whose work outlives the picture (saving, closing a notice) must not bind to it.
class GRIDHAWK_APP_EXPORT PageActivity : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    QML_ATTACHED(PageActivity)
public:
    explicit PageActivity(QObject* attachee);
    static PageActivity* qmlAttachedProperties(QObject* attachee);

    bool isActive() const { return m_active; }
    // The same test for any item, for C++ that decides once rather than binding.
    static bool isItemActive(QQuickItem* item);

Q_SIGNALS:
    void activeChanged();

private:
    // The item the attachee shows in: itself, or the nearest item holding it.
    static QQuickItem* itemOf(QObject* attachee);

private Q_SLOTS:
    void follow();
    void update();

private:

    QPointer<QObject> m_attachee;
    QPointer<QQuickItem> m_item;
    QList<QMetaObject::Connection> m_followed;
    bool m_active = false;
};

}  // namespace gridhawk
