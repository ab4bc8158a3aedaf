import QtQuick
import Gridhawk 1.0

// A picture cut to a circle, covering it like Image.PreserveAspectCrop; around the circle, what
// lies under the avatar shows. Painted by the same circle on every renderer (the software one has
// no shader effects, and an item's clip is always a rectangle). An animated picture plays while
// its page is on screen and stops while it is not.
RoundPicture {
    id: avatar
    implicitWidth: 40
    implicitHeight: 40
    paused: !PageActivity.active
}
