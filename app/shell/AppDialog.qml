import QtQuick
import QtQuick.Controls

// The base of the program's dialogs. Once it starts to close it takes no more input, although its
// exit transition still shows it for a moment: a second click on the button that closed it, or
// Enter in one of its fields, reaches nothing, so a form that stored its document cannot be sent
// again on its way out.
// It is sized and centred against the window, not the page that declares it: on a small screen at
// a large scale the page is wider than the window (it scrolls sideways), and a dialog centred on
// the page would lie partly off the window. Whatever size a dialog asks for, the margins keep it
// inside the window (it is narrowed or shortened to fit, and its content wraps or scrolls).
Dialog {
    id: dialog
    property bool leaving: false
    enabled: !leaving
    parent: Overlay.overlay
    anchors.centerIn: parent
    margins: 8
    // The room the window gives: what a dialog's own size is measured against.
    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    // The veil behind a dialog darkens the page, as it should over a dark program (the style's own
    // is a light wash that lifts the page's near-black to grey).
    Overlay.modal: Rectangle { objectName: "dialogVeil"; color: "#99000000" }
    Overlay.modeless: Rectangle { objectName: "dialogVeil"; color: "#99000000" }
    onAboutToShow: leaving = false
    onAboutToHide: leaving = true
}
