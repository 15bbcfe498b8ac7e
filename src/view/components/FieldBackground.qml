// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Material

// The outline of a form's text field, of one line or several. A read-only field is filled and
// has a faint border: it shows a value, not a place to type (it still takes the focus, so that
// its text can be selected and copied).
Rectangle {
    id: outline
    objectName: "fieldBackground"

    // The field's state: whether it can be typed in, has the keys, and failed its last check.
    property bool readOnly: false
    property bool focused: false
    property bool failed: false

    implicitHeight: 48
    radius: 6
    color: readOnly ? Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.06)
                    : "transparent"
    border.width: focused && !readOnly ? 2 : 1
    border.color: failed ? Material.color(Material.Red)
                : readOnly ? Material.dividerColor
                : focused ? Material.accent : Material.hintTextColor
}
