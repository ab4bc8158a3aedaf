import QtQuick
import Gridhawk 1.0

// The last-session ticker: a red bar with the race flag, the "Last Session" label and the given
// text scrolling sideways without end. Each pass speeds up and slows down over a second, then
// rests for two seconds; the edges fade only while the text moves. The text stands on whole
// pixels and moves on the screen's stepped clock (ten steps a second): at 10 px/s that is one
// pixel a step, and one picture a step instead of one per display frame. Nothing moves while the
// page cannot be seen; each time it can again, a pass starts from the beginning.
Item {
    id: ticker
    objectName: "raceTicker"
    property string text
    // Scrolling settings, in logical pixels and milliseconds.
    readonly property real velocity: 10
    readonly property real blankSpace: 60
    readonly property real startPadding: 20
    readonly property int rampMs: 1000
    readonly property int pauseMs: 2000
    readonly property bool moving: scroll.moving
    readonly property alias scrolling: clock.running
    readonly property alias scrollX: strip.x

    implicitHeight: 42

    readonly property color barColor: "#B71C1C"
    Rectangle { anchors.fill: parent; color: ticker.barColor }

    Row {
        id: lead
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 28; height: 28
            source: Globals.asset("race_flag.png")
            fillMode: Image.PreserveAspectFit
        }
        Text {
            objectName: "tickerLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: "Last Session"
            color: "white"
            font.pixelSize: 15
            font.bold: true
        }
    }

    Item {
        id: window
        anchors.left: lead.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true
        // A text runs through this window: what it does not show yet is scrolled, not cut off.
        readonly property bool marquee: true

        // Two copies one blank space apart, so the end of one pass is the start of the next.
        Row {
            id: strip
            x: ticker.startPadding - Math.round(scroll.offset)
            anchors.verticalCenter: parent.verticalCenter
            spacing: ticker.blankSpace
            Text {
                id: first
                textFormat: Text.PlainText
                objectName: "tickerText"
                text: ticker.text
                color: "white"
                font.pixelSize: 15
            }
            Text { textFormat: Text.PlainText; text: ticker.text; color: "white"; font.pixelSize: 15 }
        }
    }

    // The edges fade into the bar over the first 5 % and the last 10 % of the width, only while
    // the text moves.
    Rectangle {
        objectName: "tickerFadeStart"
        visible: scroll.moving
        anchors.left: window.left
        anchors.top: window.top
        anchors.bottom: window.bottom
        width: window.width * 0.05
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: ticker.barColor }
            GradientStop { position: 1.0; color: Qt.rgba(ticker.barColor.r, ticker.barColor.g, ticker.barColor.b, 0) }
        }
    }
    Rectangle {
        objectName: "tickerFadeEnd"
        visible: scroll.moving
        anchors.right: window.right
        anchors.top: window.top
        anchors.bottom: window.bottom
        width: window.width * 0.10
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(ticker.barColor.r, ticker.barColor.g, ticker.barColor.b, 0) }
            GradientStop { position: 1.0; color: ticker.barColor }
        }
    }

    SteppedClock {
        id: clock
        objectName: "tickerClock"
        running: PageActivity.active && first.implicitWidth > 0
    }

    QtObject {
        id: scroll
        // One pass moves the strip by one copy and one blank space.
        readonly property real distance: first.implicitWidth + ticker.blankSpace
        // The ramps cover the distance travelled at half speed over their duration.
        readonly property real rampDistance: Math.min(distance / 2, ticker.velocity * ticker.rampMs / 2000)
        readonly property real cruiseDistance: Math.max(0, distance - 2 * rampDistance)
        readonly property real cruiseMs: cruiseDistance / ticker.velocity * 1000
        readonly property real passMs: 2 * ticker.rampMs + cruiseMs
        // Passes follow each other, each with its rest, each starting on a step of the clock.
        readonly property real cycleMs: Math.ceil((passMs + ticker.pauseMs) / clock.interval) * clock.interval
        readonly property real passTime: clock.elapsed % cycleMs
        readonly property bool moving: clock.running && passTime < passMs
        readonly property real offset: offsetAt(passTime)

        function easeOut(p) { const q = 1 - p; return 1 - q * q * q }
        // How far the strip has moved `t` ms into a pass: out of the first ramp slowing down,
        // at `velocity` across the middle, out of the last ramp slowing down again.
        function offsetAt(t) {
            if (t < ticker.rampMs)
                return rampDistance * easeOut(t / ticker.rampMs)
            if (t < ticker.rampMs + cruiseMs)
                return rampDistance + ticker.velocity * (t - ticker.rampMs) / 1000
            if (t < passMs)
                return rampDistance + cruiseDistance + rampDistance * easeOut((t - ticker.rampMs - cruiseMs) / ticker.rampMs)
            return distance
        }
    }
}
