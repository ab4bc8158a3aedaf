#pragma once

#include "platform/core/export.h"

#include <QObject>
#include <QPointer>

namespace gridhawk {

class DrivingOverlayModel;
class OverlayLayout;
class TelemetryPageState;

// The overlay side of one telemetry page state: its layout (positions, visibility, lock,
// snapping, VR flag, with their settings) and the driving-overlay model. It lives as a child of
// the state, copies every layout change into the state's layout fields (so the rest of the page
// reads them there), feeds the driving overlays from the state's race values, and runs the pedal
// smoothing by elapsed time, stepped by each record and each rebuild.
class GRIDHAWK_APP_EXPORT TelemetryOverlays : public QObject {
    Q_OBJECT
    Q_PROPERTY(OverlayLayout* layout READ layout CONSTANT)
    Q_PROPERTY(DrivingOverlayModel* driving READ driving CONSTANT)
public:
    // The state's overlays, made on first use.
    static TelemetryOverlays& of(TelemetryPageState& state);

    OverlayLayout* layout() const { return m_layout; }
    DrivingOverlayModel* driving() const { return m_driving; }

    // Installs the layout loads into the telemetry page's opening steps.
    static void installHooks();

private:
    explicit TelemetryOverlays(TelemetryPageState& state);
    void copyLayoutToState();
    void readState();
    void smoothPedals();

    TelemetryPageState& m_state;
    OverlayLayout* m_layout;
    DrivingOverlayModel* m_driving;
    bool m_copying = false;
    qint64 m_lastSmoothingMs;
};

}  // namespace gridhawk
