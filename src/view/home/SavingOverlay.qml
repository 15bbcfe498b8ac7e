// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillbox

// Covers the whole window, above every dialog, while a save works.
Popup {
    objectName: "savingOverlay"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    closePolicy: Popup.NoAutoClose
    background: Rectangle { color: "#66000000" }
    Spinner { anchors.centerIn: parent }
}
