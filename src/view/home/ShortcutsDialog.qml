// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillbox

// Every key of the vault screen and the entry form, with what it does: from F1 and the drawer.
Dialog {
    id: dialog
    objectName: "shortcutsDialog"

    // Centred on whole pixels: half a pixel off, the style draws slivers along its edges.
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 32, 520)
    height: Math.min(implicitHeight, parent.height - 32)
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnEscape
    title: qsTr("Keyboard shortcuts")

    // Keys, then what they do, row after row.
    readonly property var rows: [
        qsTr("Ctrl+F"), qsTr("Search the passwords"),
        qsTr("Escape"), qsTr("Clear the search; cancel an edit; close a dialog"),
        qsTr("Down, Up"), qsTr("Move from the search into the list, and through it"),
        qsTr("Enter"), qsTr("Open the selected entry; in a form, what its main button does"),
        qsTr("Ctrl+N"), qsTr("Add a password"),
        qsTr("Ctrl+B"), qsTr("Copy the selected entry's username"),
        qsTr("Ctrl+C"), qsTr("Copy the selected entry's password"),
        qsTr("Del"), qsTr("Delete the selected entry (after asking)"),
        qsTr("Menu, Shift+F10"), qsTr("Open the selected entry's menu"),
        qsTr("Ctrl+G"), qsTr("Generate a password (while editing)"),
        qsTr("Ctrl+S"), qsTr("Save the entry"),
        qsTr("Ctrl+Shift+L"), qsTr("Lock the vault (when it has a passphrase)"),
        qsTr("Ctrl+L"), qsTr("Log out"),
        qsTr("F1"), qsTr("Show this list")
    ]

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        implicitHeight: table.implicitHeight
        clip: true

        GridLayout {
            id: table
            objectName: "shortcutsTable"
            width: scroller.availableWidth
            // Side by side where there is room, the keys above what they do otherwise.
            columns: width < 360 ? 1 : 2
            columnSpacing: 16
            rowSpacing: columns === 1 ? 2 : 8

            Repeater {
                model: dialog.rows
                delegate: Label {
                    required property var modelData
                    required property int index
                    // Keys in the first column, what they do in the second.
                    readonly property bool keys: index % 2 === 0
                    objectName: keys ? "shortcutKeys" : "shortcutAction"
                    // The keys take the room they need, what they do the rest.
                    Layout.fillWidth: !keys
                    Layout.preferredWidth: keys ? implicitWidth : 120
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: keys && table.columns === 1 && index > 0 ? 10 : 0 // qmllint disable unqualified
                    text: modelData
                    font.bold: keys
                    wrapMode: keys ? Text.NoWrap : Text.Wrap
                }
            }
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "shortcutsCloseButton"
            Layout.margins: 8
            text: qsTr("Close")
            onClicked: dialog.close()
        }
    }
}
