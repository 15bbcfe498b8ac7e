// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox

// A raised button that is never disabled: while busy its label is a small spinner beside a
// progress text.
Button {
    id: button

    property string idleText
    property string busyText
    property bool busy: false

    implicitHeight: 48
    highlighted: true
    // Drawn by the labels below; read by assistive technology as the button's name.
    text: busy ? busyText : idleText

    // Enter on the focused button presses it, as Space does; while busy it takes the key and does
    // nothing, so that a second Enter sends no second request.
    Keys.onReturnPressed: if (!busy) clicked()
    Keys.onEnterPressed: if (!busy) clicked()

    contentItem: Item {
        implicitHeight: 24
        Label {
            anchors.centerIn: parent
            visible: !button.busy
            text: button.idleText
            Accessible.ignored: true
            font.pixelSize: 18
            color: button.Material.primaryHighlightedTextColor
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
