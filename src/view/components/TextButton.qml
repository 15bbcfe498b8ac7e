// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillbox.Theme

// A text button: flat, in the accent's hue, so that it reads as something to press and not as a
// label. `outlined` draws the thin border of a secondary action beside a filled one.
Button {
    id: button
    property bool outlined: false

    flat: true
    font.capitalization: Font.MixedCase
    Material.foreground: AppTheme.current.accentText

    // Enter on the focused button presses it, as Space does (and not the form's main button).
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // The keyboard's focus, drawn as a ring in the accent: a flat button's own focus tint is too
    // faint to tell which button Enter presses.
    Rectangle {
        objectName: "focusRing"
        anchors.fill: button.background
        visible: button.visualFocus
        color: "transparent"
        radius: 4
        border.width: 2
        border.color: AppTheme.current.accentText
    }

    // The style's own background (with its ripple) takes the border. The ring shows the focus:
    // the ripple's focus tint, which dims the label under the accent on a dark dialog, does not.
    Component.onCompleted: {
        if (!background)
            return
        for (let i = 0; i < background.children.length; ++i) {
            const child = background.children[i]
            if (child.anchor === button) // the style's Ripple
                child.active = Qt.binding(() => button.down || button.hovered) // qmllint disable
        }
        if (!outlined)
            return
        // The style draws its buttons on a Rectangle, which qmllint only knows as an Item.
        background.border.width = 1 // qmllint disable
        background.border.color = Qt.binding(() => button.Material.hintTextColor) // qmllint disable
        background.radius = 4 // qmllint disable
    }
}
