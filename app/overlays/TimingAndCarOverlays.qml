import QtQuick
import Gridhawk 1.0

// The timing, car and track overlays of the telemetry page: their two models and one component
// per visibility key, which the page joins into its overlay components.
QtObject {
    id: root
    property TelemetryPageState pageState: null
    property OverlayLayout layout: null

    readonly property TimingOverlayModel timing: TimingOverlayModel {
        pageState: root.pageState
        layout: root.layout
    }
    readonly property CarTrackOverlayModel carTrack: CarTrackOverlayModel {
        pageState: root.pageState
        layout: root.layout
    }

    readonly property var components: ({
        "Standings": standings,
        "TrackProgress": trackProgress,
        "LiveDelta": liveDelta,
        "SectorTracker": sectorTracker,
        "Proximity": proximity,
        "TireHeat": tireHeat,
        "TireWear": tireWear,
        "TrackOverlay": trackOverlay,
        "FlagStatus": flagStatus
    })

    property Component standings: Component { StandingsOverlay { timing: root.timing } }
    property Component trackProgress: Component { TrackProgressOverlay { timing: root.timing } }
    property Component liveDelta: Component { LiveDeltaOverlay { timing: root.timing } }
    property Component sectorTracker: Component { SectorTrackerOverlay { timing: root.timing } }
    property Component proximity: Component { ProximityOverlay { carTrack: root.carTrack } }
    property Component tireHeat: Component { TireHeatOverlay { carTrack: root.carTrack } }
    property Component tireWear: Component { TireWearOverlay { carTrack: root.carTrack } }
    property Component trackOverlay: Component { TrackConditionsOverlay { carTrack: root.carTrack } }
    property Component flagStatus: Component { FlagStatusOverlay { carTrack: root.carTrack } }
}
