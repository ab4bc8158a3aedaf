import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The app's drop-down choice. The style marks the chosen entry of the open list by drawing its text
// in the accent colour, which is hard to read on the list and unreadable on the grey that marks
// the entry under the pointer: the chosen entry keeps the list's text colour and is bold instead.
// Pages say how an entry reads with `textOf` rather than with a delegate of their own, so every
// list keeps rows that span it and take a click anywhere on them.
ComboBox {
    id: control

    // How an entry reads in the list: a function of the entry's model text, or null for the text
    // itself. The box shows `displayText`, which a page sets to match.
    property var textOf: null

    function entryText(modelText) {
        return textOf ? String(textOf(modelText)) : modelText
    }

    // The widest entry, measured bold as the chosen one is drawn.
    readonly property real widestEntryWidth: {
        const entries = control.model  // re-measured when the entries change
        let widest = 0
        for (let i = 0; i < count; ++i)
            widest = Math.max(widest, boldMetrics.advanceWidth(entryText(textAt(i))))
        return Math.ceil(widest)
    }
    readonly property real rowPadding: 32

    FontMetrics {
        id: boldMetrics
        font: control.font.pixelSize > 0
              ? Qt.font({ family: control.font.family, pixelSize: control.font.pixelSize, bold: true })
              : Qt.font({ family: control.font.family, pointSize: control.font.pointSize, bold: true })
    }

    // The open list is wide enough for its widest entry and never narrower than the box, but
    // never wider than the window either (a page laid out wider than a small window holds boxes
    // wider than it); where the window is too narrow, rows elide in the middle, so entries that
    // share their start ("Heusinkveld Sim Pedals Pro", "... Race") still read apart.
    popup.width: Math.min(Math.max(control.width, widestEntryWidth + rowPadding), control.Window.width - 16)
    popup.leftMargin: 8
    popup.rightMargin: 8

    delegate: MenuItem {
        id: row
        width: ListView.view.width
        text: control.entryText(control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole]) : modelData)
        font.bold: control.currentIndex === index
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        contentItem: Text {
            text: row.text
            font: row.font
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            color: row.enabled ? row.Material.foreground : row.Material.hintTextColor
        }
    }

    // The chosen value; one that does not fit ends in "…" rather than being cut off mid-letter.
    contentItem: Text {
        leftPadding: control.mirrored ? 0 : 12
        rightPadding: control.mirrored ? 12 : 0
        text: control.displayText
        font: control.font
        elide: Text.ElideRight
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? control.Material.foreground : control.Material.hintTextColor
    }
}
