import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The row of buttons at the foot of the app's dialogs. The style's box colours its buttons' texts
// in the accent, which suits flat buttons on the dialog but not our raised buttons, whose grey face
// leaves blue text hard to read: their texts keep the theme's own text colour.
DialogButtonBox {
    Material.foreground: Material.theme === Material.Dark ? "#FFFFFF" : "#DE000000"
}
