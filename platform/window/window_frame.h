#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QPoint>
#include <QRect>

class QWindow;

namespace gridhawk {

// The window-frame service: places a newly created main window centred on the work area of the
// monitor under the mouse pointer, keeping the standard frame.
class GRIDHAWK_PLATFORM_EXPORT WindowFrameService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void centreOnScreenUnderPointer(QWindow* window) const;

    // Where a window of `size` goes to be centred on `workArea`. A window wider or taller than the
    // work area starts at its left or top edge, so its title bar and controls stay on the screen.
    static QPoint centredTopLeft(const QRect& workArea, const QSize& size);
    // Centres the window with its frame (title bar and borders, once the window manager has drawn
    // them) on `workArea`, by the rule above.
    static void placeCentred(QWindow& window, const QRect& workArea);
};

}  // namespace gridhawk
