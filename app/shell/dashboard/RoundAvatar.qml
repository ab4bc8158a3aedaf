import QtQuick

// A picture cut to a circle, covering it like Image.PreserveAspectCrop. Drawn on a canvas, so
// every renderer shows the same circle (the software renderer has no shader effects, and an
// item's clip is always a rectangle); around the circle, what lies under the avatar shows.
Item {
    id: avatar
    property url source
    // Shown in the circle while there is no picture.
    property color fill: "#424242"
    property alias cache: picture.cache
    // Decoded at most at this size: a picked camera photo is never held whole.
    property alias sourceSize: picture.sourceSize
    readonly property alias status: picture.status
    // An animated picture (an AnimatedImage kept invisible) drawn in place of `source`, frame by
    // frame: a canvas cannot play one itself.
    property Image frames: null
    implicitWidth: 40
    implicitHeight: 40

    // Loads the picture; the canvas draws what it decoded.
    Image {
        id: picture
        objectName: avatar.objectName.length > 0 ? avatar.objectName + "Picture" : ""
        visible: false
        asynchronous: true
        source: avatar.source
        onStatusChanged: canvas.requestPaint()
    }
    Connections {
        target: avatar.frames
        function onCurrentFrameChanged() { canvas.requestPaint() }
        function onStatusChanged() { canvas.requestPaint() }
    }

    Canvas {
        id: canvas
        anchors.fill: parent
        onAvailableChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI)
            ctx.closePath()
            ctx.fillStyle = avatar.fill
            ctx.fill()
            const shown = avatar.frames ? avatar.frames : picture
            const w0 = shown.implicitWidth
            const h0 = shown.implicitHeight
            if (shown.status !== Image.Ready || w0 <= 0 || h0 <= 0)
                return
            ctx.clip()
            const scale = Math.max(width / w0, height / h0)
            const w = w0 * scale
            const h = h0 * scale
            ctx.drawImage(shown, (width - w) / 2, (height - h) / 2, w, h)
        }
    }
}
