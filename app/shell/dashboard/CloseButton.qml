import QtQuick
import QtQuick.Controls

// The small round "✕" that closes or removes what it sits on. Its face is opaque in the accent
// colour and the style's padding is dropped, so the glyph fits even a small button and shows on a
// white web page, a picture or a dark dialog alike.
RoundButton {
    property int size: 24
    width: size
    height: size
    padding: 0
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    highlighted: true
    text: "✕"
    font.pixelSize: Math.round(size * 0.5)
}
