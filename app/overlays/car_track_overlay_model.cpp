/*
 * Turns a TelemetryPageState into what the car and track overlays show in QML: proximity looks and
 * labels, three row models for tyre heat, tyre wear and track conditions, and the flag text with
 * its blink. update refreshes only the sections whose overlay is shown; row models get fresh rows
 * each time, while a section's change signal is emitted only when one of its scalar values really
 * changed. A new flag text starts a repeating timer that toggles the state's flagBlinkOn and calls
 * its rebuild; leaving or closing the state stops every such timer.
 */
#include "app/overlays/car_track_overlay_model.h"

#include "app/globals.h"
#include "app/overlays/car_track_overlays.h"
#include "app/overlays/overlay_layout.h"
#include "app/overlays/overlay_row_model.h"
#include "app/qml_registration.h"
#include "app/telemetry/telemetry_page_state.h"
#include "platform/core/clock.h"

#include <QQmlEngine>

#include <memory>

namespace gridhawk {

namespace {

const bool registered = addQmlRegistration([] {
    qmlRegisterType<CarTrackOverlayModel>("Gridhawk", 1, 0, "CarTrackOverlayModel");
});

// The role order must match the order of the fields tyreRow fills: label, value, word, colour,
// fill.
const QStringList kTyreRoles = {QStringLiteral("label"), QStringLiteral("value"), QStringLiteral("word"),
                                QStringLiteral("colour"), QStringLiteral("fill")};

OverlayRowModel::Row tyreRow(const QString& label, const cartrack::TyreRow& row)
{
    return {label, row.value, row.word, row.colour, row.fill};
}

}  // namespace

using namespace cartrack;

// The row models are children of this object, so Qt deletes them with it.
CarTrackOverlayModel::CarTrackOverlayModel(QObject* parent)
    : PageStateOverlayModel(parent)
    , m_heatRows(new OverlayRowModel(kTyreRoles, this))
    , m_wearRows(new OverlayRowModel(kTyreRoles, this))
    , m_conditionRows(new OverlayRowModel({QStringLiteral("label"), QStringLiteral("value")}, this))
{
}

CarTrackOverlayModel::~CarTrackOverlayModel()
{
    stopBlinks();
}

void CarTrackOverlayModel::leavingState()
{
    // Clears the closed flag so that the next state can start blinks again.
    stopBlinks();
    m_pageClosed = false;
}

void CarTrackOverlayModel::stateClosed()
{
    m_pageClosed = true;
    // The flag is set before the timers stop, and each blink tick also checks it, so no tick
    // toggles the state of a closed page.
    stopBlinks();
}

void CarTrackOverlayModel::update()
{
    // Without a state nothing is touched and the values shown last stay as they are.
    if (!m_state)
        return;
    if (shown("Proximity"))
        updateProximity();
    if (shown("TireHeat"))
        updateHeat();
    if (shown("TireWear"))
        updateWear();
    if (shown("TrackOverlay"))
        updateConditions();
    if (shown("FlagStatus"))
        updateFlag();
}

void CarTrackOverlayModel::updateProximity()
{
    const ProximitySides sides = proximitySides(m_state->carLeftRight);
    // `|=` rather than `||`, so every assign runs even after an earlier one reports a change;
    // short-circuiting would leave the later fields stale.
    bool changed = assign(m_proximityLeft, lookName(sides.left));
    changed |= assign(m_proximityRight, lookName(sides.right));
    changed |= assign(m_proximityLeftLabel, proximityLabel(QStringLiteral("LEFT"), sides.left));
    changed |= assign(m_proximityRightLabel, proximityLabel(QStringLiteral("RIGHT"), sides.right));
    if (changed)
        Q_EMIT proximityChanged();
}

void CarTrackOverlayModel::updateHeat()
{
    const TelemetryPageState& s = *m_state;
    m_heatRows->setRows({tyreRow(QStringLiteral("LF"), tyreHeatRow(s.tireTempLF)),
                         tyreRow(QStringLiteral("RF"), tyreHeatRow(s.tireTempRF)),
                         tyreRow(QStringLiteral("LR"), tyreHeatRow(s.tireTempLR)),
                         tyreRow(QStringLiteral("RR"), tyreHeatRow(s.tireTempRR))});
}

void CarTrackOverlayModel::updateWear()
{
    const TelemetryPageState& s = *m_state;
    // Both front tyres share one lap count and both rears another; the first argument of
    // estimatedWear picks front (true) or rear (false).
    const int front = s.frontTireLaps();
    const int rear = s.rearTireLaps();
    m_wearRows->setRows({tyreRow(QStringLiteral("LF"), tyreWearRow(s.estimatedWear(true, front, s.peakTempLF()))),
                         tyreRow(QStringLiteral("RF"), tyreWearRow(s.estimatedWear(true, front, s.peakTempRF()))),
                         tyreRow(QStringLiteral("LR"), tyreWearRow(s.estimatedWear(false, rear, s.peakTempLR()))),
                         tyreRow(QStringLiteral("RR"), tyreWearRow(s.estimatedWear(false, rear, s.peakTempRR())))});
    if (assign(m_wearFooter, tyreWearFooter(s.lapsRemaining, front, rear)))
        Q_EMIT wearChanged();
}

void CarTrackOverlayModel::updateConditions()
{
    const TelemetryPageState& s = *m_state;
    const auto row = [](const char* label, const QString& value) -> OverlayRowModel::Row {
        return {QString::fromUtf8(label), value};
    };
    m_conditionRows->setRows(QList<OverlayRowModel::Row>{
        row("Track Temp", fahrenheitText(s.trackTemp)),
        row("Air Temp", fahrenheitText(s.airTemp)),
        row("Humidity", humidityText(s.humidity)),
        row("Wind", windText(s.windSpeed, s.windDirection)),
        row("Skies", skiesText(s.skies)),
        row("Wetness", getWetnessString(s.trackWetness)),
        row("Declared Wet", s.wetDeclared ? QStringLiteral("Yes") : QStringLiteral("No")),
    });
    if (assign(m_trackName, s.trackName))
        Q_EMIT conditionsChanged();
}

void CarTrackOverlayModel::updateFlag()
{
    TelemetryPageState& s = *m_state;
    const QString text = s.flagText.toUpper();
    // While the page is closed lastFlagText is not updated, so once m_pageClosed is false again
    // the next update still sees the change and blinks then.
    if (text != s.lastFlagText && !m_pageClosed) {
        s.lastFlagText = text;
        // The blink starts from off, so the first tick turns the flag on.
        s.flagBlinkOn = false;
        startBlink();
    }
    bool changed = false;
    if (assign(m_flagText, text)) {
        // The colour depends on the text alone, so it is worked out only when the text changes.
        m_flagColour = getFlagColor(text);
        changed = true;
    }
    changed |= assign(m_flagBlinkOn, s.flagBlinkOn);
    if (changed)
        Q_EMIT flagChanged();
}

void CarTrackOverlayModel::startBlink()
{
    // The timer sits in a shared holder because the lambda must reach the timer that every()
    // returns only after the lambda was made; the QPointer turns null if the timer is deleted
    // elsewhere.
    auto timer = std::make_shared<QPointer<Timer>>();
    auto ticks = std::make_shared<int>(0);
    *timer = appClock().every(kBlinkIntervalMs, this, [this, timer, ticks] {
        TelemetryPageState* s = m_state;
        if (!s || m_pageClosed) {
            if (*timer)
                (*timer)->stop();
            return;
        }
        s->flagBlinkOn = !s->flagBlinkOn;
        // After kBlinkTicks toggles the timer ends and the flag is left on whatever the parity;
        // with 6 ticks, for example, it goes on and off three times, then stays on.
        if (++*ticks >= kBlinkTicks) {
            (*timer)->stop();
            // Removed from the list before deleteLater, so stopBlinks and runningBlinks no longer
            // see it.
            m_blinkTimers.removeAll(*timer);
            (*timer)->deleteLater();
            s->flagBlinkOn = true;
        }
        // The toggled value reaches m_flagBlinkOn only when updateFlag next copies s.flagBlinkOn.
        s->rebuild();
    });
    m_blinkTimers.append(*timer);
}

void CarTrackOverlayModel::stopBlinks()
{
    for (const QPointer<Timer>& timer : std::as_const(m_blinkTimers)) {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    }
    m_blinkTimers.clear();
}

int CarTrackOverlayModel::runningBlinks() const
{
    // Counts only timers still alive and active, so a timer that has stopped but is not yet
    // deleted is left out.
    return static_cast<int>(std::count_if(m_blinkTimers.cbegin(), m_blinkTimers.cend(),
                                          [](const QPointer<Timer>& t) { return t && t->isActive(); }));
}

void CarTrackOverlayModel::resetTireWear(const QString& part)
{
    // Without a state the reset request is dropped.
    if (m_state)
        m_state->resetTireWear(part);
}

}  // namespace gridhawk
