// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// A raised button that is never disabled: while busy its label is a small spinner beside a
// progress text.
Button {
    id: button

    property string idleText
    property string busyText
    property bool busy: false

    implicitHeight: 48
    highlighted: true
    // Disabled only where a step waits for the user, never while a request is under way: then
    // drawn without its fill, outlined, its label in the hint colour (which keeps AA contrast on
    // the pages and dialogs of both themes), so that it cannot pass for one to press.
    Material.elevation: enabled ? (down ? 8 : 2) : 0 // no raised surface: the style leaves no fill
    // Drawn by the labels below; read by assistive technology as the button's name.
    text: busy ? busyText : idleText

    // Enter on the focused button presses it, as Space does; while busy it takes the key and does
    // nothing, so that a second Enter sends no second request.
    Keys.onReturnPressed: if (!busy) clicked()
    Keys.onEnterPressed: if (!busy) clicked()

    Rectangle {
        objectName: "disabledOutline"
        anchors.fill: button.background
        visible: !button.enabled
        color: "transparent"
        radius: 2
        border.width: 1
        border.color: button.Material.hintTextColor
    }

    contentItem: Item {
        implicitHeight: 24
        Label {
            anchors.centerIn: parent
            visible: !button.busy
            text: button.idleText
            Accessible.ignored: true
            font.pixelSize: 18
            color: button.enabled ? button.Material.primaryHighlightedTextColor : AppTheme.current.hintText
        }
        RowLayout {
            anchors.centerIn: parent
            visible: button.busy
            spacing: 10
            Spinner {
                Accessible.ignored: true
                Layout.preferredWidth: 25
                Layout.preferredHeight: 25
                strokeWidth: 3
                color: button.Material.primaryHighlightedTextColor
                running: button.busy
            }
            Label {
                objectName: "busyLabel"
                text: button.busyText
                Accessible.ignored: true
                font.pixelSize: 16
                color: button.Material.primaryHighlightedTextColor
            }
        }
    }
}
