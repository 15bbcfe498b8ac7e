// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillbox

// A page with no heading bar whose only content is a centred spinner.
ScreenPage {
    title: qsTr("Loading") // what assistive technology calls the screen
    Spinner {
        objectName: "waitingSpinner"
        anchors.centerIn: parent
        strokeWidth: 4
    }
}
