#pragma once

#include "app/crew_chief/crew_chief_page_state.h"
#include "platform/core/export.h"

#include <QObject>
#include <QPointer>

namespace gridhawk {

// The crew chief state in use (`crewChiefState`). None until start-up makes the first one; every
// crew chief page that opens takes it over, and gives it on when it closes (releasePageState), so
// that it is never a closed page's state. The on/off switch itself is Globals::crewChiefEnabled
// (app/globals.h).
GRIDHAWK_APP_EXPORT CrewChiefPageState* crewChiefState();
GRIDHAWK_APP_EXPORT void setCrewChiefState(CrewChiefPageState* state);

// Start-up and the telemetry page: when no state is in use, or the one in use is no longer
// attached to a page, makes a detached state (owned by the global), puts it in use and starts
// its settings, driver-name and hardware loads. Gives the state in use either way.
GRIDHAWK_APP_EXPORT CrewChiefPageState* ensureDetachedCrewChiefState();
// Always makes a new detached state and puts it in use (the same loads as above).
GRIDHAWK_APP_EXPORT CrewChiefPageState* createDetachedCrewChiefState();

// `crewChiefState` for QML: the singleton CrewChiefGlobals (import Gridhawk 1.0).
class GRIDHAWK_APP_EXPORT CrewChiefGlobals : public QObject {
    Q_OBJECT
    Q_PROPERTY(gridhawk::CrewChiefPageState* crewChiefState READ state NOTIFY crewChiefStateChanged)
public:
    static CrewChiefGlobals& instance();
    CrewChiefPageState* state() const { return m_state; }
    void setState(CrewChiefPageState* state);
    // The state of a crew chief page: owned here, not by the page, so that a switched-on crew
    // chief goes on after its page closes. The page gives it back with releasePageState once it
    // has closed it; it ends when it is no longer in use and idle. When it was the state in use,
    // the newest crew chief page still open takes over (the dashboard keeps one), or a new
    // detached state when none is.
    Q_INVOKABLE gridhawk::CrewChiefPageState* newPageState();
    Q_INVOKABLE void releasePageState(gridhawk::CrewChiefPageState* state);
    // A state that is being destroyed leaves the global without being retired again.
    void forget(CrewChiefPageState* state);

Q_SIGNALS:
    void crewChiefStateChanged();

private:
    CrewChiefGlobals() = default;
    void passOnFrom(CrewChiefPageState* closed);
    QPointer<CrewChiefPageState> m_state;
};

}  // namespace gridhawk
