// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Material
import Quillbox

// An indeterminate circular progress indicator: a ring that turns while its arc grows and
// shrinks, in the theme's accent colour.
Item {
    id: spinner

    property real strokeWidth: 4
    property color color: Material.accent
    property bool running: visible

    implicitWidth: 48
    implicitHeight: 48

    ProgressRing {
        id: ring
        anchors.fill: parent
        color: spinner.color
        strokeWidth: spinner.strokeWidth

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1400
            loops: Animation.Infinite
            running: spinner.running
        }

        SequentialAnimation on sweep {
            loops: Animation.Infinite
            running: spinner.running
            NumberAnimation { from: 20; to: 270; duration: 700; easing.type: Easing.InOutCubic }
            NumberAnimation { from: 270; to: 20; duration: 700; easing.type: Easing.InOutCubic }
        }
    }
}
