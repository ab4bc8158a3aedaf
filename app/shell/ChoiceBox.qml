import QtQuick
import QtQuick.Controls

// The app's drop-down choice. The style marks the chosen entry of the open list by drawing its text
// in the accent colour, which is hard to read on the list and unreadable on the grey that marks
// the entry under the pointer: the chosen entry keeps the list's text colour and is bold instead.
ComboBox {
    id: control

    // A list row is a button, and a button's text takes "&" as the mark of its shortcut letter
    // ("Cables & Power" would read "Cables Power" with the P underlined): doubled, it is shown
    // as written. Rows of a box that brings its own delegate pass their text through this too.
    function asWritten(text) { return String(text).replace(/&/g, "&&") }

    delegate: MenuItem {
        width: ListView.view.width
        text: control.asWritten(control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole]) : modelData)
        font.bold: control.currentIndex === index
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }
}
