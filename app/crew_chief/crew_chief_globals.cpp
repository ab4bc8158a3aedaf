#include "app/crew_chief/crew_chief_globals.h"

#include "app/crew_chief/crew_chief_page_state.h"
#include "app/globals.h"
#include "app/qml_registration.h"
#include "platform/core/async.h"

#include <QQmlEngine>

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    qmlRegisterSingletonInstance("Gridhawk", 1, 0, "CrewChiefGlobals", &CrewChiefGlobals::instance());
});

// A detached state, or the state of a page that has closed, ends once it is no longer in use and
// idle: not listening to the feed, not speaking and not running a voice command (a switched-on
// crew chief keeps talking after it has been replaced or its page has closed, and a question asked
// just before still gets its answer).
void retireWhenIdle(CrewChiefPageState* state)
{
    if (!state || !(state->isDetached() || state->isPageClosed()))
        return;
    auto tryRetire = [state] {
        if (crewChiefState() == state)
            return false;
        if (state->isSpeaking || state->isListeningToCrewTelemetry() || state->isVoiceCommandRunning())
            return false;
        state->deleteLater();
        return true;
    };
    if (tryRetire())
        return;
    auto* guard = new QObject(state);
    QObject::connect(state, &CrewChiefPageState::screenUpdated, guard, [guard, tryRetire] {
        if (tryRetire())
            guard->deleteLater();
    });
    QObject::connect(state, &CrewChiefPageState::speechFinished, guard, [guard, tryRetire] {
        if (tryRetire())
            guard->deleteLater();
    });
}

// The crew feed follows the state in use: while the crew chief is on, that state listens (so no
// change of state leaves the crew chief deaf) and the one it replaces stops, so that the race
// calls and the answers come from one state and a replaced state can end.
void handOverFeed(CrewChiefPageState* from, CrewChiefPageState* to)
{
    if (!Globals::instance().crewChiefEnabled())
        return;
    if (to && !to->isListeningToCrewTelemetry())
        startDetached(to->startListeningToCrewTelemetry(), QStringLiteral("crew feed listener"));
    if (from && from != to && from->isListeningToCrewTelemetry())
        startDetached(from->stopListeningToCrewTelemetry(), QStringLiteral("crew feed listener"));
}

}  // namespace

CrewChiefGlobals& CrewChiefGlobals::instance()
{
    static CrewChiefGlobals* globals = [] {
        auto* g = new CrewChiefGlobals();
        QQmlEngine::setObjectOwnership(g, QQmlEngine::CppOwnership);
        return g;
    }();
    return *globals;
}

void CrewChiefGlobals::setState(CrewChiefPageState* state)
{
    if (m_state == state)
        return;
    CrewChiefPageState* previous = m_state;
    m_state = state;
    Q_EMIT crewChiefStateChanged();
    handOverFeed(previous, state);
    retireWhenIdle(previous);
}

void CrewChiefGlobals::forget(CrewChiefPageState* state)
{
    if (m_state != state)
        return;
    m_state = nullptr;
    Q_EMIT crewChiefStateChanged();
}

CrewChiefPageState* CrewChiefGlobals::newPageState()
{
    auto* state = new CrewChiefPageState();
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return state;
}

void CrewChiefGlobals::releasePageState(CrewChiefPageState* state)
{
    if (state && state == m_state) {
        // Push-to-talk, the overlay's Talk and the race context all read the state in use, and a
        // closed page's state takes no voice command: a page still open takes over, and the
        // closed state is retired once idle as any replaced one is.
        passOnFrom(state);
        return;
    }
    retireWhenIdle(state);
}

void CrewChiefGlobals::passOnFrom(CrewChiefPageState* closed)
{
    const QList<CrewChiefPageState*> states = CrewChiefPageState::liveStates();
    for (auto it = states.crbegin(); it != states.crend(); ++it) {
        if (*it != closed && (*it)->isPageOpen()) {
            setState(*it);
            return;
        }
    }
    createDetachedCrewChiefState();
}

CrewChiefPageState* crewChiefState()
{
    return CrewChiefGlobals::instance().state();
}

void setCrewChiefState(CrewChiefPageState* state)
{
    CrewChiefGlobals::instance().setState(state);
}

CrewChiefPageState* createDetachedCrewChiefState()
{
    auto* state = new CrewChiefPageState();
    state->markDetached();
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    setCrewChiefState(state);
    startDetached(state->loadSettings(), QStringLiteral("crew chief settings"));
    startDetached(state->loadDriverName(), QStringLiteral("crew chief driver name"));
    startDetached(state->loadHardwarePreferences(), QStringLiteral("crew chief hardware"));
    // Every state filters speech by the user's choice, the detached ones included.
    state->loadProfanitySetting();
    return state;
}

CrewChiefPageState* ensureDetachedCrewChiefState()
{
    CrewChiefPageState* current = crewChiefState();
    if (current && current->isMounted())
        return current;
    return createDetachedCrewChiefState();
}

}  // namespace gridhawk
