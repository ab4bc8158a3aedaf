import QtQuick
import QtQuick.Controls
import Gridhawk 1.0
import "dashboard"

// The app's notification bar: a text on a background colour at the bottom of the window. It is
// drawn in the window's overlay, above open dialogs and their dimming. A page's bar belongs to its
// page (`ownerPage`) and shows only while that page is the one on top of the navigator; the app's own
// bar has no page. Messages queue, each shown for its time, or, given a negative time, with a "✕"
// until the user closes it; `showOnly` first drops what is shown or waiting, and the app's global
// notification drops every bar's messages (NotificationBars).
Rectangle {
    id: bar
    objectName: "notificationBar"
    // The page that owns the bar; null for the app's own bar.
    property Item ownerPage: null
    // What a message without its own colour, time or form gets.
    property color plainColor: "#323232"
    property int plainDuration: 4000
    property bool plainDocked: true

    // The message on screen ("" when none), its time (negative: until closed) and form, and those
    // waiting.
    property string text: ""
    property int duration: plainDuration
    // Docked: across the whole bottom edge; otherwise floating, centred above it.
    property bool docked: plainDocked
    property var queue: []
    // White, as the bars are drawn, where it stands out from the bar's colour by 4.5:1; black on
    // the light and bright colours where white does not (black then reaches at least 4.5:1).
    property color textColor: contrastWithWhite(color) >= 4.5 ? "white" : "black"
    readonly property bool pageOnTop: ownerPage === null || ownerPage.StackView.view === null
                                      || ownerPage.StackView.status === StackView.Active
    readonly property bool opened: visible
    // The message on screen stays until the user closes it; those after it wait.
    readonly property bool untilClosed: text !== "" && duration < 0

    // The contrast ratio of white text on `background` (relative luminance as for sRGB).
    function contrastWithWhite(background) {
        const linear = c => c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        const luminance = 0.2126 * linear(background.r) + 0.7152 * linear(background.g) + 0.0722 * linear(background.b)
        return 1.05 / (luminance + 0.05)
    }
    function show(message, background, durationMs, dockedBar) {
        queue = queue.concat([{
            text: message,
            color: background !== undefined && background !== null && background !== "" ? background : plainColor,
            duration: durationMs > 0 || durationMs < 0 ? durationMs : plainDuration,
            docked: dockedBar !== undefined ? dockedBar : plainDocked
        }])
        if (!hideTimer.running && !untilClosed)
            next()
    }
    function showOnly(message, background, durationMs, dockedBar) {
        clear()
        show(message, background, durationMs, dockedBar)
    }
    function next() {
        if (queue.length === 0) {
            text = ""
            return
        }
        const entry = queue[0]
        queue = queue.slice(1)
        color = entry.color
        duration = entry.duration
        docked = entry.docked
        text = entry.text
        if (entry.duration > 0) {
            hideTimer.interval = entry.duration
            hideTimer.restart()
        } else {
            hideTimer.stop()
        }
    }
    function clear() {
        queue = []
        hideTimer.stop()
        text = ""
    }
    // Empties the bar, except of messages the user must close: on screen or waiting, they stay.
    function clearPassing() {
        queue = queue.filter(entry => entry.duration < 0)
        hideTimer.stop()
        if (!untilClosed)
            next()
    }

    parent: Overlay.overlay
    z: 1000
    visible: text !== "" && pageOnTop
    color: plainColor
    radius: docked ? 0 : 6
    width: parent ? (docked ? parent.width : Math.min(parent.width - 48, label.implicitWidth + 40)) : 0
    height: label.implicitHeight + (docked ? 28 : 24)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - (docked ? 0 : 24) : 0

    Component.onCompleted: NotificationBars.add(bar)

    Label {
        id: label
        textFormat: Text.PlainText
        objectName: "notificationText"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: closeButton.visible ? closeButton.left : parent.right
        anchors.margins: 16
        horizontalAlignment: bar.docked ? Text.AlignLeft : Text.AlignHCenter
        text: bar.text
        color: bar.textColor
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        font.pixelSize: 14
    }
    CloseButton {
        id: closeButton
        objectName: "notificationClose"
        visible: bar.untilClosed
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 12
        onClicked: bar.next()
    }
    // Closing a message is not drawing: the timer runs whether or not the bar can be seen.
    Timer {
        id: hideTimer
        objectName: "notificationTimer"
        onTriggered: bar.next()
    }
}
