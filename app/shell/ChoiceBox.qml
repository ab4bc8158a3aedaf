import QtQuick
import QtQuick.Controls

// The app's drop-down choice. The style marks the chosen entry of the open list by drawing its text
// in the accent colour, which is hard to read on the list and unreadable on the grey that marks
// the entry under the pointer: the chosen entry keeps the list's text colour and is bold instead.
ComboBox {
    id: control
    delegate: MenuItem {
        width: ListView.view.width
        text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole]) : modelData
        font.bold: control.currentIndex === index
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }
}
