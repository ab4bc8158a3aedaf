pragma Singleton
import QtQuick

// Font families the overlays name, with the closest installed family when a named one is missing.
QtObject {
    readonly property string mono: Qt.fontFamilies().indexOf("RobotoMono") >= 0 ? "RobotoMono"
                                   : Qt.fontFamilies().indexOf("Roboto Mono") >= 0 ? "Roboto Mono" : "DejaVu Sans Mono"
    readonly property string display: Qt.fontFamilies().indexOf("Horizon") >= 0 ? "Horizon" : "Nimbus Sans"
    readonly property string pixel: Qt.fontFamilies().indexOf("PressStart2P") >= 0 ? "PressStart2P"
                                    : Qt.fontFamilies().indexOf("Press Start 2P") >= 0 ? "Press Start 2P" : mono
}
