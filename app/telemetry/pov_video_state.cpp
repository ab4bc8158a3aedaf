/*
 * Attaches point-of-view video state to a telemetry page and wires the page's hooks to it. Each
 * page has at most one PovVideoState as a direct child: of() finds it or makes it, and existing()
 * only finds it. The hooks start lookups on the record or race-mode path, or release the player. A
 * lookup runs detached; when it yields an id and the page is still mounted, it makes a
 * PovPlayerController, stores the id on the page and rebuilds the page.
 */
#include "app/telemetry/pov_video_state.h"

#include "app/qml_registration.h"
#include "app/telemetry/pov_video_lookup.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/async.h"
#include "platform/core/console.h"

#include <QQmlEngine>

namespace gridhawk {

namespace {

// The hooks are installed inside the same registration callback as the QML types.
const bool registered = addQmlRegistration([] {
    qmlRegisterUncreatableType<PovVideoState>("Gridhawk", 1, 0, "PovVideoState",
                                              QStringLiteral("reached through PovVideoSupport.forPage"));
    qmlRegisterSingletonType<PovVideoSupport>("Gridhawk", 1, 0, "PovVideoSupport",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* { return new PovVideoSupport; });
    PovVideoState::installHooks();
});

}  // namespace

PovVideoState& PovVideoState::of(TelemetryPageState& state)
{
    if (PovVideoState* pov = existing(state))
        return *pov;
    // Parented to the page, which owns it; the next of() call finds it through existing().
    return *new PovVideoState(state);
}

PovVideoState* PovVideoState::existing(TelemetryPageState& state)
{
    // Only direct children are searched, so a state held by a nested object is not taken for this
    // page's.
    return state.findChild<PovVideoState*>(QString(), Qt::FindDirectChildrenOnly);
}

PovVideoState::PovVideoState(TelemetryPageState& state) : QObject(&state), m_state(state) {}

void PovVideoState::lookUp(const QString& track, PovPlayerController::Path path)
{
    // A blocked track returns before any coroutine starts. Empty and "Unknown" names still go
    // through, so that fetchPOVVideoId() prints its skip message.
    if (!track.isEmpty() && track != QLatin1String("Unknown") && !povVideoLookup().mayLookUp(track))
        return;
    startDetached(runLookup(track, path), QStringLiteral("point-of-view lookup"));
}

QCoro::Task<> PovVideoState::runLookup(QString track, PovPlayerController::Path path)
{
    QPointer<PovVideoState> self(this);
    PovVideoLookup& lookup = povVideoLookup();
    const QString embedBase = lookup.config().embedBaseUrl;
    auto fetching = lookup.fetchPOVVideoId(track);
    const std::optional<QString> id = co_await std::move(fetching);
    // No id, a deleted state or an unmounted page all end here, and no player is made.
    if (!id || !self || !self->m_state.isMounted()) {
        // The race-mode path names the track the page shows now, the record path the one it asked for.
        const QString named = path == PovPlayerController::Path::RaceMode && self ? self->m_state.trackName : track;
        printLine(QStringLiteral("⚠️ No valid YouTube video found for: ") + named);
        co_return;
    }
    // hold() replaces any earlier controller and deletes it later.
    self->hold(new PovPlayerController(*id, embedBase, path, self));
    self->m_state.povVideoId = *id;
    self->m_state.rebuild();
}

void PovVideoState::hold(PovPlayerController* controller)
{
    QPointer<PovPlayerController> previous = m_controller;
    m_controller = controller;
    Q_EMIT povControllerChanged();
    // The replaced player goes, and the view that showed it with it.
    if (previous)
        previous->deleteLater();
}

void PovVideoState::releasePovController()
{
    QPointer<PovPlayerController> controller = m_controller;
    if (!controller)
        return;
    // The pause is tried only while the page is mounted. pause() throws when no view is attached;
    // that error is logged and the release goes on.
    if (m_state.isMounted()) {
        // The window steps have not run yet: raceMode still tells which transition this is.
        const QString transition = m_state.raceMode ? QStringLiteral("exitRaceMode") : QStringLiteral("enterRaceMode");
        try {
            if (controller->isPlaying()) {
                controller->pause();
                printLine(QStringLiteral("⏸️ YouTube video paused before dispose (%1)").arg(transition));
            }
            printLine(QStringLiteral("🧹 YouTube controller disposed on ") + transition);
        } catch (const std::exception& error) {
            printLine(QStringLiteral("⚠️ Failed to dispose YouTube controller: ") + QString::fromUtf8(error.what()));
        }
    }
    // The pointer, the id and the signal come before deletion is scheduled, so observers see no
    // controller before the old one is deleted.
    m_controller = nullptr;
    m_state.povVideoId.clear();
    Q_EMIT povControllerChanged();
    controller->deleteLater();
}

void PovVideoState::installHooks()
{
    TelemetryPageHooks& hooks = telemetryPageHooks();
    hooks.fetchPOVVideoId = [](TelemetryPageState& state, const QString& track) {
        of(state).lookUp(track, PovPlayerController::Path::Record);
    };
    hooks.fetchPOVVideoIdForRaceMode = [](TelemetryPageState& state, const QString& track) {
        of(state).lookUp(track, PovPlayerController::Path::RaceMode);
    };
    hooks.releasePovController = [](TelemetryPageState& state) {
        // existing() rather than of(), so a release never creates state for a page that had none.
        if (PovVideoState* pov = existing(state))
            pov->releasePovController();
    };
}

PovVideoState* PovVideoSupport::forPage(TelemetryPageState* state) const
{
    // A null page gives null; otherwise the page's state, made if it does not exist yet.
    return state ? &PovVideoState::of(*state) : nullptr;
}

}  // namespace gridhawk
