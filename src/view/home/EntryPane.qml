// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// The wide window's second pane: the selected entry (or a new one) in the same form the narrow
// window shows in a dialog, with its buttons in place.
Item {
    id: pane
    objectName: "entryPane"

    required property HomeState home
    required property PasswordFormState form
    // An entry, or a new one, is shown; otherwise a hint takes the pane.
    property bool showing: false

    signal cancelled()

    function focusSite() { fields.focusSite() }

    Label {
        objectName: "entryPaneHint"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        visible: !pane.showing
        text: qsTr("Select a password to see it here.")
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.current.hintText
    }

    FormScrollView {
        id: scroller
        objectName: "paneScroller"
        anchors.fill: parent
        visible: pane.showing
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroller.availableWidth - 48, 560)
            x: 24
            spacing: 16

            Label {
                objectName: "entryPaneTitle"
                Layout.topMargin: 24
                Layout.fillWidth: true
                text: pane.form.title
                font.pixelSize: 22
                font.bold: true
                elide: Text.ElideRight
            }
            EntryFields {
                id: fields
                Layout.fillWidth: true
                form: pane.form
                home: pane.home
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 24
                TextButton {
                    objectName: "paneCancelButton"
                    // Nothing to cancel in a view.
                    text: pane.form.isEditing ? qsTr("Cancel") : qsTr("Close")
                    ToolTip.text: pane.form.isEditing ? qsTr("Escape") : ""
                    ToolTip.visible: hovered && ToolTip.text.length > 0
                    onClicked: pane.cancelled()
                }
                Item { Layout.fillWidth: true }
                TextButton {
                    objectName: "paneEndButton"
                    text: pane.form.endButtonText
                    ToolTip.text: pane.form.isEditing ? qsTr("Ctrl+S") : ""
                    ToolTip.visible: hovered && ToolTip.text.length > 0
                    onClicked: pane.form.endButton()
                }
            }
        }
    }
}
