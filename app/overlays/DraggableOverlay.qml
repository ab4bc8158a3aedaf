import QtQuick
import Gridhawk 1.0

// Places one overlay at its offset and forwards drags to the layout (which ignores them while
// locked). The content is built only while the overlay is visible.
Item {
    id: slot
    required property string overlayKey
    required property OverlayLayout layout
    property Component content: null
    readonly property bool shown: layout?.overlayVisibility[overlayKey] === true && content !== null
    readonly property point offset: layout?.offsets[overlayKey] ?? Qt.point(960, 540)
    objectName: "overlay_" + overlayKey

    x: offset.x
    y: offset.y
    width: loader.item ? loader.item.width : 0
    height: loader.item ? loader.item.height : 0
    visible: shown

    Loader {
        id: loader
        active: slot.shown
        sourceComponent: slot.content
    }

    DragHandler {
        id: drag
        target: null
        // An overlay with a drag handler of its own keeps its drags to itself.
        enabled: slot.shown && !(loader.item && loader.item.handlesOwnDrag === true)
        property point last: Qt.point(0, 0)
        onActiveChanged: {
            if (active) {
                last = Qt.point(0, 0)
            } else {
                slot.layout.dragEnd(slot.overlayKey)
            }
        }
        onTranslationChanged: {
            if (!active)
                return
            slot.layout.dragUpdate(slot.overlayKey, translation.x - last.x, translation.y - last.y)
            last = Qt.point(translation.x, translation.y)
        }
    }
}
