// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillbox

// Asks before an entry is deleted; closes once the vault has answered, however it answered.
Dialog {
    id: dialog
    objectName: "deleteDialog"

    required property HomeState home
    property string entryId

    // Centred on whole pixels: half a pixel off, the style draws slivers along its edges.
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 48, 400)
    modal: true
    Overlay.modal: Scrim {}
    // Deleting cannot be undone: Cancel is the default. The keyboard starts on it, shown, so
    // that Enter (which presses the focused button) keeps the entry; Tab, then Enter, deletes.
    onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)
    title: qsTr("Are you sure want to delete password?") // drawn by the header below; read as its name
    header: Label {
        text: dialog.title
        font.pixelSize: 18
        font.bold: true
        padding: 20
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        width: dialog.width
    }
    footer: RowLayout {
        TextButton {
            id: cancelButton
            objectName: "deleteCancelButton"
            Layout.margins: 12
            outlined: true
            text: qsTr("Cancel")
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "deleteConfirmButton"
            Layout.margins: 12
            text: qsTr("Confirm")
            font.capitalization: Font.MixedCase
            highlighted: true
            onClicked: dialog.home.deleteEntry(dialog.entryId)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
    }
    Connections {
        target: dialog.home
        function onDeleteFinished() { dialog.close() }
    }
}
