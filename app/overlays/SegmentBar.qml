import QtQuick

// A row of equal segments; the first `lit` run from white at the top to `colour` at the bottom,
// the others from grey 800 to grey 900. Each segment eases to its new look over `duration` ms.
Row {
    id: bar
    property int count: 10
    property int lit: 0
    property color colour: "#69F0AE"
    property int duration: 300
    property real segmentHeight: 22
    spacing: 3

    Repeater {
        model: bar.count
        Rectangle {
            required property int index
            readonly property bool on: index < bar.lit
            objectName: "segment" + index
            width: (bar.width - (bar.count - 1) * bar.spacing) / bar.count
            height: bar.segmentHeight
            radius: 3
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: on ? "#FFFFFF" : "#424242"
                    Behavior on color { ColorAnimation { duration: bar.duration } }
                }
                GradientStop {
                    position: 1
                    color: on ? bar.colour : "#212121"
                    Behavior on color { ColorAnimation { duration: bar.duration } }
                }
            }
        }
    }
}
