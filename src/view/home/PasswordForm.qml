// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox

// The entry form as a dialog (the narrow window): add a new entry, or view and edit an existing
// one. Its texts and mode are the home screen's PasswordFormState, which the wide window's pane
// shares; it saves through the home screen's state, which owns the vault.
Dialog {
    id: dialog
    objectName: "passwordForm"

    required property HomeState home
    required property PasswordFormState form

    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnEscape
    // Centred on whole pixels: half a pixel off, the style draws slivers along its edges.
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 32, 440)
    // A short window scrolls the fields instead of pushing them past the dialog's edge.
    height: Math.min(implicitHeight, parent.height - 32)
    title: form.title
    onOpened: if (form.isEditing) fields.focusSite()

    // Each opening starts at the top, set before it shows (not scrolled there in view, which
    // would show the scroll bar over the fields).
    onAboutToShow: formScroller.contentItem.contentY = 0 // qmllint disable

    FormScrollView {
        id: formScroller
        objectName: "formScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        implicitHeight: fields.implicitHeight
        clip: true

        EntryFields {
            id: fields
            width: parent.width
            form: dialog.form
            home: dialog.home
            showsCopyNotice: true
        }
    }

    footer: RowLayout {
        TextButton {
            objectName: "formCancelButton"
            Layout.margins: 8
            // Nothing to cancel in a view.
            text: dialog.form.isEditing ? qsTr("Cancel") : qsTr("Close")
            ToolTip.text: qsTr("Escape")
            ToolTip.visible: hovered
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "formEndButton"
            Layout.margins: 8
            text: dialog.form.endButtonText
            ToolTip.text: dialog.form.isEditing ? qsTr("Ctrl+S") : ""
            ToolTip.visible: hovered && ToolTip.text.length > 0
            onClicked: dialog.form.endButton()
        }
    }
}
