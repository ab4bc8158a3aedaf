/*
 * Attaches one TelemetryOverlays to each telemetry page state as its direct child, owning an
 * OverlayLayout and a DrivingOverlayModel. Layout changes are copied into the state's fields
 * followed by a rebuild; the state's stateChanged then runs readState(), which copies race values
 * into the driving model, while each applied record and each rebuild steps the pedal smoothing by
 * measured elapsed time. Registering the QML type also installs the page-opening hooks, so the
 * first load call for a state is what creates its overlays.
 */
#include "app/overlays/telemetry_overlays.h"

#include "app/globals.h"
#include "app/overlays/driving_overlay_model.h"
#include "app/overlays/overlay_layout.h"
#include "app/overlays/overlay_table.h"
#include "app/qml_registration.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"

#include <QQmlEngine>

#include <algorithm>

namespace gridhawk {

namespace {

// Registered as uncreatable, so QML cannot construct one; every instance comes from of().
const bool registered = addQmlRegistration([] {
    qmlRegisterUncreatableType<TelemetryOverlays>("Gridhawk", 1, 0, "TelemetryOverlays",
                                                  QStringLiteral("reached through TelemetryPageSupport.overlaysFor"));
    TelemetryOverlays::installHooks();
});

// The state's offset field for each visibility key.
QPointF* offsetField(TelemetryPageState& s, const QString& key)
{
    // Member pointers let one static map serve every state; a key with no entry gives nullptr, and
    // the caller then skips that key.
    static const QHash<QString, QPointF TelemetryPageState::*> fields = {
        {QStringLiteral("Speed"), &TelemetryPageState::speedOffset},
        {QStringLiteral("Fuel"), &TelemetryPageState::fuelOffset},
        {QStringLiteral("Throttle"), &TelemetryPageState::throttleOffset},
        {QStringLiteral("Brake"), &TelemetryPageState::brakeOffset},
        {QStringLiteral("Standings"), &TelemetryPageState::standingsOffset},
        {QStringLiteral("Proximity"), &TelemetryPageState::proximityOffset},
        {QStringLiteral("TireHeat"), &TelemetryPageState::tireHeatOffset},
        {QStringLiteral("LiveDelta"), &TelemetryPageState::liveDeltaOffset},
        {QStringLiteral("FocusMeter"), &TelemetryPageState::focusMeterOffset},
        {QStringLiteral("LineDeviation"), &TelemetryPageState::lineDeviationOffset},
        {QStringLiteral("CrewChief"), &TelemetryPageState::crewChiefOffset},
        {QStringLiteral("VisorSelector"), &TelemetryPageState::visorSelectorOffset},
        {QStringLiteral("DriverProfile"), &TelemetryPageState::driverProfileOffset},
        {QStringLiteral("Simagotchi"), &TelemetryPageState::simagotchiOffset},
        {QStringLiteral("TireWear"), &TelemetryPageState::tireWearOffset},
        {QStringLiteral("TrackOverlay"), &TelemetryPageState::trackOverlayOffset},
        {QStringLiteral("FlagStatus"), &TelemetryPageState::flagStatusOffset},
        {QStringLiteral("DriverPromo"), &TelemetryPageState::driverPromoOffset},
        {QStringLiteral("Trophy"), &TelemetryPageState::trophyOffset},
        {QStringLiteral("SectorTracker"), &TelemetryPageState::sectorTrackerOffset},
        {QStringLiteral("BlackBox"), &TelemetryPageState::blackBoxOffset},
        {QStringLiteral("TrackProgress"), &TelemetryPageState::trackProgressOffset},
        {QStringLiteral("YouTubePOV"), &TelemetryPageState::youTubePovOffset},
    };
    const auto it = fields.constFind(key);
    // s.*member picks the field of this particular state, so the same map entry writes speedOffset
    // on whichever state is passed.
    return it == fields.constEnd() ? nullptr : &(s.*(it.value()));
}

}  // namespace

TelemetryOverlays& TelemetryOverlays::of(TelemetryPageState& state)
{
    // Only direct children are searched, so an object of this type deeper in the tree is not taken
    // for this state's; the first one found is reused, so repeated calls give the same object.
    if (auto* existing = state.findChild<TelemetryOverlays*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    // The constructor parents the new object to the state, so it is deleted with the state and the
    // next findChild call returns it.
    return *new TelemetryOverlays(state);
}

TelemetryOverlays::TelemetryOverlays(TelemetryPageState& state)
    : QObject(&state)
    , m_state(state)
    , m_layout(new OverlayLayout(this))
    , m_driving(new DrivingOverlayModel(this))
    , m_lastSmoothingMs(appClock().nowMs())
{
    // Any of the five layout signals copies the whole layout again, not only the part that
    // changed, followed by one rebuild.
    for (auto signal : {&OverlayLayout::offsetsChanged, &OverlayLayout::overlayVisibilityChanged,
                        &OverlayLayout::overlaysLockedChanged, &OverlayLayout::snappingEnabledChanged,
                        &OverlayLayout::vrModeEnabledChanged})
        connect(m_layout, signal, this, &TelemetryOverlays::copyLayoutToState);
    // readState() runs after every rebuild of the state, including the ones copyLayoutToState()
    // causes; the m_copying flag makes those return early.
    connect(&state, &TelemetryPageState::stateChanged, this, &TelemetryOverlays::readState);
    connect(&state, &TelemetryPageState::recordApplied, this, &TelemetryOverlays::smoothPedals);
    connect(&state, &TelemetryPageState::rebuilding, this, &TelemetryOverlays::smoothPedals);
    // The state starts with every overlay shown, as the layout does.
    copyLayoutToState();
    readState();
}

void TelemetryOverlays::copyLayoutToState()
{
    for (const QString& key : overlays::menuKeys())
        if (QPointF* field = offsetField(m_state, key))
            *field = m_layout->offset(key);
    m_state.overlayVisibility = m_layout->overlayVisibility();
    m_state.overlaysLocked = m_layout->overlaysLocked();
    m_state.snappingEnabled = m_layout->snappingEnabled();
    m_state.vrModeEnabled = m_layout->vrModeEnabled();
    // While rebuild() runs, readState() sees this flag and returns, so a stateChanged raised
    // during the copy does not refill the driving model; the flag is cleared straight after.
    m_copying = true;
    m_state.rebuild();
    m_copying = false;
}

void TelemetryOverlays::readState()
{
    if (m_copying)
        return;
    DrivingOverlayModel& d = *m_driving;
    // The casts cut toward zero, so a speed of 87.9 shows as 87 and an rpm of 6999.6 as 6999.
    d.setSpeed(static_cast<int>(m_state.speed));
    d.setRpm(static_cast<int>(m_state.rpm));
    d.setGear(m_state.gear);
    d.setRedlineRpm(m_state.redlineRpm);
    d.setShiftLightFlashOn(m_state.shiftLightFlashOn);
    d.setFuelPercent(m_state.fuelPercent);
    d.setLapsRemaining(m_state.lapsRemaining);
    d.setFuelLapsEstimate(m_state.fuel.fuelLapsEstimate);
    d.setFuelSampleCount(m_state.fuel.fuelSampleCount);
    d.setThrottle(m_state.throttle);
    d.setBrake(m_state.brake);
}

void TelemetryOverlays::smoothPedals()
{
    // The bars follow the pedals by elapsed time: a step brings them up to now towards the readings
    // held since the step before, then takes the newest readings (a release empties its bar at
    // once). Counting steps instead left a bar short of the last reading once the feed stopped;
    // now every record and every rebuild (the 100 ms frame tick's among them) steps, so the bars
    // go on to the last reading and the path does not depend on the feed's rate.
    const qint64 now = appClock().nowMs();
    // Clamped at zero so a clock that steps backwards never gives a negative interval; the first
    // step measures from the moment the object was built.
    const double elapsedMs = static_cast<double>(std::max<qint64>(0, now - m_lastSmoothingMs));
    m_lastSmoothingMs = now;
    const bool throttleShown = m_layout->isVisible(QStringLiteral("Throttle"));
    const bool brakeShown = m_layout->isVisible(QStringLiteral("Brake"));
    DrivingOverlayModel& d = *m_driving;
    // The first call spends the whole elapsed time on the readings set at the previous step; only
    // then are the newest readings put in.
    d.smoothPedals(throttleShown, brakeShown, elapsedMs);
    d.setThrottle(m_state.throttle);
    d.setBrake(m_state.brake);
    // A zero-length step lets the model react to the new readings without spending time on them:
    // with 300 ms since the last step, all 300 ms go to the old readings and none to the new ones.
    d.smoothPedals(throttleShown, brakeShown, 0);
    // The smoothed values go back into the state, where the rest of the page reads them.
    m_state.smoothedThrottle = d.smoothedThrottle();
    m_state.smoothedBrake = d.smoothedBrake();
}

void TelemetryOverlays::installHooks()
{
    TelemetryPageHooks& hooks = telemetryPageHooks();
    // Each hook goes through of(), so the first load for a state also creates its overlays and
    // their layout before loading into it.
    hooks.loadOverlayPosition = [](TelemetryPageState& s) { of(s).layout()->loadOverlayPosition(); };
    hooks.loadLockState = [](TelemetryPageState& s) { of(s).layout()->loadLockState(); };
    hooks.loadOverlayVisibility = [](TelemetryPageState& s) { of(s).layout()->loadOverlayVisibility(); };
    hooks.loadVRMode = [](TelemetryPageState& s) { of(s).layout()->loadVRMode(); };
}

}  // namespace gridhawk
