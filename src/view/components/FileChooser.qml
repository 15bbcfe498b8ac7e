// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// The app's own file dialog (FileChooserState), for a platform that has none: the folder's
// subfolders and files of the wanted kinds, a way up, and in a save the name of the file.
// The keyboard does it all: the arrows move through the list, Enter opens a folder or takes a
// file, Backspace goes up, Enter in the name saves, Escape cancels.
Dialog {
    id: dialog
    objectName: "fileChooser"

    property alias chooser: chooser
    property string acceptText
    signal chosen(url file)

    // Opens the dialog on that folder; a save suggests that name.
    function show(saving: bool, folder: url, name: string, suffixes: list<string>, title: string, acceptText: string) {
        chooser.saving = saving
        chooser.suffixes = suffixes
        chooser.fileName = name
        chooser.openFolder(folder)
        dialog.title = title
        dialog.acceptText = acceptText
        open()
    }

    // Its parent is the area it centres in (the page, not a dialog it opens from).
    // Centred on whole pixels: half a pixel off, the style draws slivers along its edges.
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 32, 600)
    height: Math.min(parent.height - 32, 640)
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: newFolder.visible ? Popup.NoAutoClose : Popup.CloseOnEscape
    onOpened: {
        newFolder.visible = false
        if (chooser.saving) {
            // The name without its suffix is selected, to be typed over.
            const dot = chooser.fileName.lastIndexOf(".")
            nameField.input.forceActiveFocus()
            nameField.input.select(0, dot > 0 ? dot : chooser.fileName.length)
        } else {
            files.forceActiveFocus()
        }
    }

    FileChooserState {
        id: chooser
        objectName: "fileChooserState"
        onChosen: file => {
            dialog.close()
            dialog.chosen(file)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        // Up at the left end, New folder at the right, the folder's name between: anchored, not a
        // row layout, which at the dialog's first opening placed the New folder it had not yet seen
        // shown over Up.
        Item {
            Layout.fillWidth: true
            implicitHeight: upButton.implicitHeight
            ToolButton {
                id: upButton
                objectName: "fileChooserUp"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                enabled: !chooser.atTop
                icon.source: "qrc:/Quillbox/icons/arrow-up.svg"
                icon.color: AppTheme.current.hintText
                display: AbstractButton.IconOnly
                text: qsTr("Up one folder")
                Accessible.name: text
                ToolTip.text: qsTr("Up one folder (Backspace)")
                ToolTip.visible: hovered
                onClicked: chooser.up()
            }
            Label {
                objectName: "fileChooserFolder"
                anchors.left: upButton.right
                anchors.right: newFolderButton.visible ? newFolderButton.left : parent.right
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: chooser.folderName
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.weight: Font.Medium
            }
            ToolButton {
                id: newFolderButton
                objectName: "fileChooserNewFolder"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: chooser.saving && !newFolder.visible
                icon.source: "qrc:/Quillbox/icons/folder-new.svg"
                icon.color: AppTheme.current.accentText
                display: AbstractButton.IconOnly
                text: qsTr("New folder")
                Accessible.name: text
                ToolTip.text: text
                ToolTip.visible: hovered
                onClicked: {
                    newFolder.visible = true
                    newFolder.text = ""
                    newFolder.input.forceActiveFocus()
                }
            }
        }

        // A folder made here, named in place: Enter makes and opens it, Escape leaves it.
        FormField {
            id: newFolder
            objectName: "fileChooserNewFolderName"
            Layout.fillWidth: true
            visible: false
            label: qsTr("Name of the new folder")
            onVisibleChanged: if (!visible) text = ""
        }
        Connections {
            target: newFolder.input
            function onAccepted() {
                if (chooser.createFolder(newFolder.text)) {
                    newFolder.visible = false
                    nameField.input.forceActiveFocus()
                }
            }
        }

        ListView {
            id: files
            objectName: "fileChooserList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: chooser.entries
            currentIndex: -1
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Folders and files in %1").arg(chooser.folderName)
            ScrollBar.vertical: ScrollBar {
                id: filesBar
                policy: files.contentHeight > files.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }
            Keys.onReturnPressed: chooser.activate(currentIndex)
            Keys.onEnterPressed: chooser.activate(currentIndex)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Backspace) {
                    chooser.up()
                    event.accepted = true
                }
            }
            // A new folder starts with no row chosen (the view would make its first current).
            onModelChanged: currentIndex = -1
            onCurrentIndexChanged: {
                // A file moved to is the one a save replaces, or an open takes.
                const entry = currentIndex >= 0 ? chooser.entries[currentIndex] : null
                if (entry && !entry.isFolder)
                    chooser.fileName = entry.name
            }

            // qmllint disable unqualified
            delegate: ItemDelegate {
                id: row
                required property int index
                required property var modelData
                width: ListView.view.width
                // A name ends before the scroll bar, which is shown whenever the list is long.
                rightPadding: 16 + (filesBar.policy === ScrollBar.AlwaysOn ? filesBar.width : 0)
                text: modelData.name
                highlighted: ListView.isCurrentItem
                icon.source: modelData.isFolder ? "qrc:/Quillbox/icons/folder.svg" : "qrc:/Quillbox/icons/file.svg"
                icon.color: modelData.isFolder ? AppTheme.current.accentText : AppTheme.current.hintText
                Accessible.name: modelData.isFolder ? qsTr("Folder %1").arg(modelData.name) : modelData.name
                onClicked: {
                    files.forceActiveFocus()
                    files.currentIndex = row.index
                    if (row.modelData.isFolder)
                        chooser.activate(row.index)
                }
                onDoubleClicked: chooser.activate(row.index)
            }
            // qmllint enable unqualified

            Label {
                objectName: "fileChooserEmpty"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: files.count === 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: AppTheme.current.hintText
                text: chooser.saving ? qsTr("No folders or files of this kind here.")
                                     : qsTr("No folders or files to import here.")
            }
        }

        FormField {
            id: nameField
            objectName: "fileChooserName"
            Layout.fillWidth: true
            visible: chooser.saving
            label: qsTr("File name")
            text: chooser.fileName
            onEdited: text => chooser.fileName = text
        }
        Connections {
            target: nameField.input
            function onAccepted() { chooser.accept() }
        }
        // Escape in the new folder's name leaves it, not the dialog (which then lets it through).
        Keys.onEscapePressed: event => {
            event.accepted = newFolder.visible
            if (newFolder.visible) {
                newFolder.visible = false
                nameField.input.forceActiveFocus()
            }
        }
        Notice {
            objectName: "fileChooserMessage"
            Layout.fillWidth: true
            text: chooser.message
            label.color: AppTheme.current.errorText
        }
    }

    footer: RowLayout {
        TextButton {
            objectName: "fileChooserCancel"
            Layout.margins: 8
            text: qsTr("Cancel")
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "fileChooserAccept"
            Layout.margins: 12
            Layout.preferredWidth: 120
            highlighted: true
            enabled: chooser.canAccept
            text: dialog.acceptText
            font.capitalization: Font.MixedCase
            onClicked: chooser.accept()
            Keys.onReturnPressed: chooser.accept()
            Keys.onEnterPressed: chooser.accept()
        }
    }
}
