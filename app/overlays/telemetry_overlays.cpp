#include "app/overlays/telemetry_overlays.h"

#include "app/overlays/driving_overlay_model.h"
#include "app/overlays/overlay_layout.h"
#include "app/overlays/overlay_table.h"
#include "app/qml_registration.h"
#include "app/telemetry/telemetry_page_hooks.h"
#include "app/telemetry/telemetry_page_state.h"

#include <QQmlEngine>

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    qmlRegisterUncreatableType<TelemetryOverlays>("Gridhawk", 1, 0, "TelemetryOverlays",
                                                  QStringLiteral("reached through TelemetryPageSupport.overlaysFor"));
    TelemetryOverlays::installHooks();
});

// The state's offset field for each visibility key.
QPointF* offsetField(TelemetryPageState& s, const QString& key)
{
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
    return it == fields.constEnd() ? nullptr : &(s.*(it.value()));
}

}  // namespace

TelemetryOverlays& TelemetryOverlays::of(TelemetryPageState& state)
{
    if (auto* existing = state.findChild<TelemetryOverlays*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new TelemetryOverlays(state);
}

TelemetryOverlays::TelemetryOverlays(TelemetryPageState& state)
    : QObject(&state)
    , m_state(state)
    , m_layout(new OverlayLayout(this))
    , m_driving(new DrivingOverlayModel(this))
{
    for (auto signal : {&OverlayLayout::offsetsChanged, &OverlayLayout::overlayVisibilityChanged,
                        &OverlayLayout::overlaysLockedChanged, &OverlayLayout::snappingEnabledChanged,
                        &OverlayLayout::vrModeEnabledChanged})
        connect(m_layout, signal, this, &TelemetryOverlays::copyLayoutToState);
    connect(&state, &TelemetryPageState::stateChanged, this, &TelemetryOverlays::readState);
    connect(&state, &TelemetryPageState::recordApplied, this, &TelemetryOverlays::smoothPedals);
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
    m_copying = true;
    m_state.rebuild();
    m_copying = false;
}

void TelemetryOverlays::readState()
{
    if (m_copying)
        return;
    DrivingOverlayModel& d = *m_driving;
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
    // One step per record, whatever the feed's rate and however many records one drawn frame
    // folds together: a step per frame tick (ten a second) left the bars seconds behind the
    // pedals. The screen shows the result with the record's display rebuild.
    DrivingOverlayModel& d = *m_driving;
    d.setThrottle(m_state.throttle);
    d.setBrake(m_state.brake);
    d.smoothPedals(m_layout->isVisible(QStringLiteral("Throttle")), m_layout->isVisible(QStringLiteral("Brake")));
    m_state.smoothedThrottle = d.smoothedThrottle();
    m_state.smoothedBrake = d.smoothedBrake();
}

void TelemetryOverlays::installHooks()
{
    TelemetryPageHooks& hooks = telemetryPageHooks();
    hooks.loadOverlayPosition = [](TelemetryPageState& s) { of(s).layout()->loadOverlayPosition(); };
    hooks.loadLockState = [](TelemetryPageState& s) { of(s).layout()->loadLockState(); };
    hooks.loadOverlayVisibility = [](TelemetryPageState& s) { of(s).layout()->loadOverlayVisibility(); };
    hooks.loadVRMode = [](TelemetryPageState& s) { of(s).layout()->loadVRMode(); };
}

}  // namespace gridhawk
