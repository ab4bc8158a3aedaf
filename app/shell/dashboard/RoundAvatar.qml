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
    readonly property alias status: picture.status
    implicitWidth: 40
    implicitHeight: 40

    // Loads the picture and tells its status; the canvas draws it.
    Image {
        id: picture
        objectName: avatar.objectName.length > 0 ? avatar.objectName + "Picture" : ""
        visible: false
        asynchronous: true
        source: avatar.source
        onStatusChanged: if (status === Image.Ready) canvas.load()
                         else canvas.requestPaint()
    }

    Canvas {
        id: canvas
        anchors.fill: parent
        property url loaded

        function load() {
            if (loaded.toString().length > 0 && loaded !== picture.source)
                unloadImage(loaded)
            // A picture not cached by the Image may have changed behind the same address.
            if (!picture.cache && isImageLoaded(picture.source))
                unloadImage(picture.source)
            loaded = picture.source
            // A picture already in the pixmap cache loads at once, and then the canvas sends no
            // imageLoaded: paint whenever it is there after the call.
            if (!isImageLoaded(loaded))
                loadImage(loaded)
            if (isImageLoaded(loaded))
                requestPaint()
        }
        // The picture may be ready before the canvas can load it.
        onAvailableChanged: if (available && picture.status === Image.Ready) load()
        Component.onCompleted: if (available && picture.status === Image.Ready) load()
        onImageLoaded: requestPaint()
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
            const size = picture.sourceSize
            if (picture.status !== Image.Ready || !isImageLoaded(loaded) || size.width <= 0 || size.height <= 0)
                return
            ctx.clip()
            const scale = Math.max(width / size.width, height / size.height)
            const w = size.width * scale
            const h = size.height * scale
            ctx.drawImage(loaded, (width - w) / 2, (height - h) / 2, w, h)
        }
    }
}
