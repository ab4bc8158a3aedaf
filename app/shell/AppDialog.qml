import QtQuick
import QtQuick.Controls

// The base of the program's dialogs that take input. Once it starts to close it takes no more,
// although its exit transition still shows it for a moment: a second click on the button that
// closed it, or Enter in one of its fields, reaches nothing, so a form that stored its document
// cannot be sent again on its way out.
Dialog {
    id: dialog
    property bool leaving: false
    enabled: !leaving
    onAboutToShow: leaving = false
    onAboutToHide: leaving = true
}
