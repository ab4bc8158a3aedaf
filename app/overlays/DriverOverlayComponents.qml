import QtQuick
import Gridhawk 1.0
import "../account"

// The driver, visor, trophy, black-box and promo overlays of one telemetry page, as components
// the page's overlay stack builds by visibility key, with the visor tint and the promo editor.
Item {
    id: parts
    required property Item page
    required property TelemetryPageState pageState
    readonly property DriverOverlayModel model: DriverOverlayModel { pageState: parts.pageState }
    readonly property PromoEditorState promoEditor: PromoEditorState { pageState: parts.pageState }

    readonly property var components: ({
        "DriverProfile": driverProfile,
        "FocusMeter": focusMeter,
        "LineDeviation": lineDeviation,
        "Simagotchi": simagotchi,
        "VisorSelector": visorSelector,
        "Trophy": trophy,
        "BlackBox": blackBox,
        "DriverPromo": driverPromo
    })
    readonly property Component visorTint: visorTintComponent

    Component { id: driverProfile; DriverProfileOverlay { model: parts.model } }
    Component { id: focusMeter; FocusMeterOverlay { model: parts.model } }
    Component { id: lineDeviation; LineDeviationOverlay { model: parts.model } }
    Component { id: simagotchi; SimagotchiOverlay { model: parts.model } }
    Component { id: visorSelector; VisorSelectorOverlay { model: parts.model } }
    Component { id: trophy; TrophyOverlay { model: parts.model } }
    Component { id: blackBox; BlackBoxOverlay { model: parts.model } }
    Component {
        id: driverPromo
        DriverPromoOverlay {
            model: parts.model
            onEditRequested: parts.promoEditor.editPromo()
        }
    }
    Component { id: visorTintComponent; VisorTint { model: parts.model } }

    Connections {
        target: parts.promoEditor
        function onNoticeRequested(text, durationMs) { parts.page.showSnackBar(text, durationMs) }
        function onOpenRequested() { editorDialog.open() }
    }
    PromoEditorDialog {
        id: editorDialog
        editor: parts.promoEditor
    }
}
