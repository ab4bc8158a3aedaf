#pragma once

#include "app/telemetry/pov_player_controller.h"
#include "platform/core/export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

namespace gridhawk {

class TelemetryPageState;

// The point-of-view side of one telemetry page: starts the video lookups of the record path and
// of race mode, holds the page's player (`povController`) and releases it when it is replaced, on
// each race-mode transition and when the page closes. A released player is deleted, and with it
// the web view that showed it.
class GRIDHAWK_APP_EXPORT PovVideoState : public QObject {
    Q_OBJECT
    Q_PROPERTY(gridhawk::PovPlayerController* povController READ povController NOTIFY povControllerChanged)
public:
    static PovVideoState& of(TelemetryPageState& state);
    static PovVideoState* existing(TelemetryPageState& state);

    PovPlayerController* povController() const { return m_controller; }

    // Starts a lookup for the track unless one for it is running or it failed a short while ago
    // (a new lookup would send nothing); its result is handled by `path`.
    void lookUp(const QString& track, PovPlayerController::Path path);
    // Releases the held player: before a race-mode transition (pausing it and printing what
    // happens) or, when the page has closed, quietly.
    void releasePovController();

    // Fills the telemetry page's point-of-view hooks.
    static void installHooks();

Q_SIGNALS:
    void povControllerChanged();

private:
    explicit PovVideoState(TelemetryPageState& state);
    QCoro::Task<> runLookup(QString track, PovPlayerController::Path path);
    void hold(PovPlayerController* controller);

    TelemetryPageState& m_state;
    QPointer<PovPlayerController> m_controller;
};

// Reaches a page's point-of-view side from QML (`PovVideoSupport.forPage(pageState)`).
class GRIDHAWK_APP_EXPORT PovVideoSupport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE gridhawk::PovVideoState* forPage(gridhawk::TelemetryPageState* state) const;
};

}  // namespace gridhawk
