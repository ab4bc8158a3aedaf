#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QPoint>
#include <QMargins>
#include <QRect>
#include <QSize>

class QWindow;

namespace gridhawk {

// The window-frame service: places a newly created main window centred on the work area of the
// monitor under the mouse pointer, keeping the standard frame.
class GRIDHAWK_PLATFORM_EXPORT WindowFrameService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void centreOnScreenUnderPointer(QWindow* window) const;

    // The largest size up to `wanted` whose window, with its frame, fits `workArea`: a scaled
    // window asks for more logical pixels than a small screen has (800 x 600 at a scale of 2 on a
    // 1600 x 900 screen). Never below 1 x 1.
    static QSize fittedSize(const QSize& wanted, const QRect& workArea, const QMargins& frame);
    // Where a window of `size` goes to be centred on `workArea`. A window wider or taller than the
    // work area starts at its left or top edge, so its title bar and controls stay on the screen.
    static QPoint centredTopLeft(const QRect& workArea, const QSize& size);
    // Makes the window fit `workArea` with its frame (title bar and borders, once the window
    // manager has drawn them) and centres it there, by the rules above.
    static void placeCentred(QWindow& window, const QRect& workArea);
};

}  // namespace gridhawk
