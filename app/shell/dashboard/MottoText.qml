import QtQuick
import Gridhawk 1.0

// The motto with a colour sweep running across it: white, blue, white, red, repeating every four
// seconds. The glyphs take their next colour on each step of the screen's stepped clock (ten a
// second, each a tenth of the way from one colour to the next), not on every display frame; the
// sweep stands still while the page cannot be seen.
Item {
    id: root
    property string text
    property int pixelSize: 16
    readonly property int sweepMs: 4000
    // From 1 down to 0 over each sweep.
    readonly property real phase: 1 - (sweepClock.elapsed % sweepMs) / sweepMs
    signal tapped()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    // One entry per character as seen, so a surrogate pair (the trophy) is never split.
    readonly property var glyphs: root.text.match(/(?:[\uD800-\uDBFF][\uDC00-\uDFFF]|[^\uD800-\uDFFF])[\uFE0F\u200D]*/g) || []
    readonly property var stops: [Qt.color("white"), Qt.color("#2196F3"), Qt.color("white"), Qt.color("#F44336")]

    function sweepColor(position) {
        var t = position - Math.floor(position)
        var scaled = t * stops.length
        var i = Math.floor(scaled) % stops.length
        var f = scaled - Math.floor(scaled)
        var a = stops[i]
        var b = stops[(i + 1) % stops.length]
        return Qt.rgba(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, 1)
    }

    SteppedClock {
        id: sweepClock
        objectName: "mottoClock"
        running: PageActivity.active
    }

    Row {
        id: row
        Repeater {
            model: root.glyphs
            Text {
                required property string modelData
                required property int index
                text: modelData
                font.family: "Horizon"
                font.pixelSize: root.pixelSize
                font.bold: true
                color: root.sweepColor(index / Math.max(1, root.glyphs.length) + root.phase)
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
