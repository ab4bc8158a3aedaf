#pragma once

#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QRect>

#include <functional>
#include <optional>

namespace gridhawk {

class TelemetryPageState;
class WindowManager;

// The window bounds that cover every display's usable area: from the smallest left and top to
// the largest right and bottom. Displays may lie at negative coordinates. Throws WindowError when
// there is no display or one of them has no usable area.
GRIDHAWK_APP_EXPORT QRect spanningRectangle(const QList<QRect>& usableAreas);

// Race mode of one telemetry page: the window arrangements (the layout arrangement after opening,
// race mode over the simulator, back), the Enter and Exit buttons, and the Shift+X black-box
// toggle (mouse click-through). Lives as a child of its page state and writes the state's
// raceMode, savedWindowBounds and blackBoxEnabled. Every window step is awaited in order; a
// failing step ends the transition there and raceMode keeps its value.
class GRIDHAWK_APP_EXPORT RaceModeController : public QObject {
    Q_OBJECT
    // True from a button press until its transition has finished or failed.
    Q_PROPERTY(bool transitionRunning READ transitionRunning NOTIFY transitionRunningChanged)
public:
    static RaceModeController& of(TelemetryPageState& state);

    bool transitionRunning() const { return m_transitionRunning; }

    // The layout arrangement, 100 ms after the page opens: remembers the bounds, then spans all
    // displays (several) or goes full screen (one).
    QCoro::Task<> initialWindowLayout();
    QCoro::Task<> enterRaceMode();
    QCoro::Task<> exitRaceMode();

    // The "Enter Race Mode 🏁" button: asks for sign-in when nobody is signed in.
    Q_INVOKABLE void enterPressed();
    // The "Exit Race Mode ↩️" button: restores the layout arrangement and logs the session.
    Q_INVOKABLE void exitPressed();
    // Shift+X.
    void toggleBlackBox();

    // After the page has closed: back to a normal app window.
    static QCoro::Task<> restoreWindow(std::optional<QRect> savedBounds);

    // Starts the session log when race mode is left (not awaited); empty: none.
    static void setSessionLogger(std::function<void(TelemetryPageState&)> logger);
    // Fills the telemetry page's window and hotkey steps.
    static void installHooks();

Q_SIGNALS:
    void transitionRunningChanged();
    // Enter was pressed while signed out: the page shows "Login Required 🔐".
    void signInRequired();

private:
    explicit RaceModeController(TelemetryPageState& state);
    QCoro::Task<> runTransition(bool enter);
    // Steps 1 and 2 of both transitions: the point-of-view player is released and a new video
    // looked up for the track (both by the point-of-view overlay's hooks).
    void releasePointOfView();
    void setTransitionRunning(bool running);
    QCoro::Task<> applyBlackBox(bool on);

    TelemetryPageState& m_state;
    bool m_transitionRunning = false;
};

}  // namespace gridhawk
