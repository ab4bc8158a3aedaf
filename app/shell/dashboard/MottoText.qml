import QtQuick

// The motto with a colour sweep running across it: white, blue, white, red, repeating.
Item {
    id: root
    property string text
    property int pixelSize: 16
    property real phase: 0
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

    NumberAnimation on phase {
        from: 1
        to: 0
        duration: 4000
        loops: Animation.Infinite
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
