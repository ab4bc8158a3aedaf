#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QQuickWindow;

namespace gridhawk::host {

inline constexpr char kMainWindowTitle[] = "gridhawk_main_dev";
inline constexpr QPoint kMainWindowOrigin{10, 10};
inline constexpr QSize kMainWindowSize{1280, 720};

// The main window's rectangle in device pixels: origin and size in logical pixels times the
// monitor's scale (DPI / 96), each product truncated.
QRect scaledWindowRect(QPoint origin, QSize size, double dpi);

// Asks every window and GL context for an alpha channel. Called before the first of them exists (a
// window's visual is fixed when it is created): race mode clears the window to transparent so the
// game shows beneath the overlays, where the desktop composes windows.
void requestAlphaChannel();

// Makes the main window: hidden, titled, sized by the monitor's DPI, centred on the monitor under
// the pointer. It is revealed by revealAtFirstFrame().
void prepareMainWindow(QQuickWindow& window);

// A hidden Qt Quick window renders no frames, so the window is shown fully transparent and made
// opaque when the first frame showing the app's screen (an item on the window's content item) has
// been presented: it is never visible before that frame, nor around an empty inside.
void revealAtFirstFrame(QQuickWindow& window);

}  // namespace gridhawk::host
