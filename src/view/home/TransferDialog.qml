// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// Import and export, from the drawer. An import previews the chosen file (its format, the
// counts, the first rows without passwords) before anything is written; an export warns that a
// clear-text file holds the passwords, or takes a backup's passphrase twice, before the file is
// chosen.
Dialog {
    id: dialog
    objectName: "transferDialog"

    required property HomeState home

    // The platform's file dialog where it has one, else the app's own.
    function beginImport() {
        if (files.chooser.platformDialogs)
            importFile.open()
        else
            files.show(false, transferState.importFolder, "", transferState.importSuffixes,
                       qsTr("Import from a file"), qsTr("Open"))
    }
    function chooseExportFile() {
        if (files.chooser.platformDialogs)
            exportFile.open()
        else
            files.show(true, transferState.exportFolder, transferState.exportFileName,
                       transferState.exportSuffixes, qsTr("Export to a file"), qsTr("Save"))
    }
    function beginExport() {
        transferState.beginExport()
        open()
    }

    readonly property bool importing: transferState.mode === TransferDialogState.Import
    readonly property int step: transferState.step

    // What the main button does; Enter in a field or on a button does it too.
    function confirm() {
        if (dialog.step === TransferDialogState.Done)
            dialog.close()
        else if (dialog.importing) {
            if (transferState.needsPassphrase)
                transferState.openBackup()
            else if (transferState.importCount > 0)
                transferState.startImport()
            else
                dialog.close()
        } else if (transferState.replacing) {
            transferState.confirmReplace()
        } else if (transferState.checkExport()) {
            dialog.chooseExportFile()
        }
    }

    // Centred on whole pixels: half a pixel off, the style draws slivers along its edges.
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 32, 480)
    height: Math.min(implicitHeight, parent.height - 32)
    modal: true
    // Focused when it opens, so that Escape closes it and the keys reach its buttons.
    focus: true
    Overlay.modal: Scrim {}
    closePolicy: transferState.isBusy ? Popup.NoAutoClose : Popup.CloseOnEscape
    title: importing ? qsTr("Import passwords") : qsTr("Export passwords")
    onClosed: transferState.forget()
    // The focus goes where the step is answered: a backup's passphrase, else the main button
    // (Enter imports what the preview shows, or closes the summary).
    function focusStep() {
        if (dialog.importing && dialog.step === TransferDialogState.Preview && transferState.needsPassphrase)
            backupPassphraseField.input.forceActiveFocus()
        else if (dialog.step === TransferDialogState.Preview || dialog.step === TransferDialogState.Done)
            confirmButton.forceActiveFocus()
    }
    onStepChanged: if (opened) focusStep()
    onOpened: focusStep()

    TransferDialogState {
        id: transferState
        objectName: "transferState"
        services: AppServices
        home: dialog.home
    }

    FileChooser {
        id: files
        parent: dialog.parent
        onChosen: file => {
            if (files.chooser.saving) {
                transferState.exportTo(file)
            } else {
                transferState.beginImport(file)
                dialog.open()
            }
        }
    }
    FileDialog {
        id: importFile
        objectName: "importFileDialog"
        title: qsTr("Import passwords from a file")
        fileMode: FileDialog.OpenFile
        // Where browsers put what they export.
        currentFolder: transferState.importFolder
        nameFilters: [qsTr("Exports (*.csv *.xml *.json *.backup)"), qsTr("All files (*)")]
        onAccepted: {
            transferState.beginImport(selectedFile)
            dialog.open()
        }
    }
    FileDialog {
        id: exportFile
        objectName: "exportFileDialog"
        title: qsTr("Export passwords to a file")
        fileMode: FileDialog.SaveFile
        // This dialog asks before replacing a file, whichever file dialog answers (the flag is
        // missing from the module's type information).
        // qmllint disable
        options: FileDialog.DontConfirmOverwrite
        // qmllint enable
        currentFolder: transferState.exportFolder
        selectedFile: transferState.exportFolder + "/" + transferState.exportFileName
        defaultSuffix: transferState.exportSuffix
        acceptLabel: qsTr("Save")
        nameFilters: transferState.exportFormat === TransferDialogState.Backup ? [qsTr("Quillbox backup (*.backup *.json)")]
                     : transferState.exportFormat === TransferDialogState.KeePassXml ? [qsTr("KeePass XML (*.xml)")]
                     : [qsTr("CSV (*.csv)")]
        onAccepted: transferState.exportTo(selectedFile)
    }

    Connections {
        target: backupPassphraseField.input
        function onAccepted() { dialog.confirm() }
    }
    Connections {
        target: exportPassphraseField.input
        function onAccepted() { dialog.confirm() }
    }
    Connections {
        target: exportRepeatField.input
        function onAccepted() { dialog.confirm() }
    }

    FormScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: 12

            // ---- import ----
            Label {
                objectName: "importFormatLabel"
                textFormat: Text.PlainText // texts of the file, never markup
                Layout.fillWidth: true
                visible: dialog.importing && transferState.formatName.length > 0
                wrapMode: Text.Wrap
                text: transferState.fileName + " · " + transferState.formatName
                font.weight: Font.Medium
            }
            Label {
                Layout.fillWidth: true
                visible: dialog.importing && dialog.step === TransferDialogState.Reading
                text: qsTr("Reading the file…")
            }
            FormField {
                id: backupPassphraseField
                objectName: "backupPassphraseField"
                Layout.fillWidth: true
                visible: dialog.importing && transferState.needsPassphrase
                label: qsTr("Passphrase of the backup")
                secret: true
                error: transferState.passphraseError
                text: transferState.passphrase
                onEdited: text => transferState.passphrase = text
            }
            Notice { // texts of the file: plain text, never markup
                objectName: "transferSummary"
                Layout.fillWidth: true
                shown: text.length > 0 && !transferState.needsPassphrase
                text: transferState.summary
            }
            Repeater {
                model: dialog.importing && dialog.step === TransferDialogState.Preview ? transferState.previewRows : []
                delegate: Label {
                    required property string modelData
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: modelData
                    color: AppTheme.current.hintText
                }
            }

            // ---- export ----
            ColumnLayout {
                Layout.fillWidth: true
                visible: !dialog.importing && dialog.step === TransferDialogState.Choosing
                spacing: 0
                RadioButton {
                    objectName: "exportCsvOption"
                    text: qsTr("CSV")
                    checked: transferState.exportFormat === TransferDialogState.Csv
                    onClicked: transferState.exportFormat = TransferDialogState.Csv
                }
                RadioButton {
                    objectName: "exportXmlOption"
                    text: qsTr("KeePass XML")
                    checked: transferState.exportFormat === TransferDialogState.KeePassXml
                    onClicked: transferState.exportFormat = TransferDialogState.KeePassXml
                }
                RadioButton {
                    objectName: "exportBackupOption"
                    text: qsTr("Encrypted backup")
                    checked: transferState.exportFormat === TransferDialogState.Backup
                    onClicked: transferState.exportFormat = TransferDialogState.Backup
                }
            }
            Label {
                objectName: "exportFormatText"
                Layout.fillWidth: true
                visible: !dialog.importing && dialog.step === TransferDialogState.Choosing
                wrapMode: Text.Wrap
                text: transferState.exportFormat === TransferDialogState.Csv
                      ? qsTr("Browsers and other password managers import this file.")
                      : transferState.exportFormat === TransferDialogState.KeePassXml
                        ? qsTr("KeePass, KeePassXC and the managers that read their files import this file.")
                        : qsTr("Every entry, sealed with a passphrase. Import it into Quillbox to restore them; without the passphrase nobody can read it, not even you.")
            }
            Label {
                objectName: "clearTextWarning"
                Layout.fillWidth: true
                visible: !dialog.importing && dialog.step === TransferDialogState.Choosing
                         && transferState.exportFormat !== TransferDialogState.Backup
                wrapMode: Text.Wrap
                color: AppTheme.current.errorText
                text: qsTr("This file holds your passwords in the clear: anyone who can read it can read them. Keep it somewhere safe and delete it when you are done.")
            }
            FormField {
                id: exportPassphraseField
                objectName: "exportPassphraseField"
                Layout.fillWidth: true
                visible: !dialog.importing && dialog.step === TransferDialogState.Choosing
                         && transferState.exportFormat === TransferDialogState.Backup
                label: qsTr("Passphrase for the backup")
                hint: qsTr("At least 10 characters")
                secret: true
                error: transferState.passphraseError
                text: transferState.passphrase
                onEdited: text => transferState.passphrase = text
            }
            StrengthMeter {
                objectName: "exportPassphraseStrength"
                Layout.fillWidth: true
                visible: !dialog.importing && dialog.step === TransferDialogState.Choosing
                         && transferState.exportFormat === TransferDialogState.Backup && level >= 0
                password: transferState.passphrase
                userWords: [dialog.home.profileName, dialog.home.profileEmail]
            }
            FormField {
                id: exportRepeatField
                objectName: "exportRepeatField"
                Layout.fillWidth: true
                visible: !dialog.importing && dialog.step === TransferDialogState.Choosing
                         && transferState.exportFormat === TransferDialogState.Backup
                label: qsTr("Repeat the passphrase")
                secret: true
                error: transferState.repeatError
                text: transferState.repeat
                onEdited: text => transferState.repeat = text
            }

            Label {
                objectName: "replaceQuestion"
                Layout.fillWidth: true
                visible: transferState.replacing
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: qsTr("%1 already exists. Replace it?").arg(transferState.fileName)
            }

            // ---- both ----
            ProgressBar {
                objectName: "transferProgress"
                Layout.fillWidth: true
                visible: dialog.step === TransferDialogState.Working
                indeterminate: transferState.progress < 0
                value: Math.max(0, transferState.progress)
                Accessible.name: dialog.importing ? qsTr("Importing the entries") : qsTr("Exporting the entries")
            }
            Notice { // texts of the file: plain text, never markup
                objectName: "transferMessage"
                Layout.fillWidth: true
                text: transferState.message
                label.color: AppTheme.current.errorText
            }
        }
    }

    footer: RowLayout {
        TextButton {
            objectName: "transferCancelButton"
            Layout.margins: 8
            visible: !transferState.isBusy && dialog.step !== TransferDialogState.Done
            text: qsTr("Cancel")
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        BusyButton {
            id: confirmButton
            objectName: "transferConfirmButton"
            Layout.margins: 12
            Layout.preferredWidth: 140 // its label is a spinner while busy: no width of its own
            visible: !(dialog.importing && dialog.step === TransferDialogState.Choosing)
            idleText: dialog.step === TransferDialogState.Done
                      || (dialog.importing && !transferState.needsPassphrase && transferState.importCount === 0) ? qsTr("Close")
                      : transferState.replacing ? qsTr("Replace")
                      : dialog.importing ? (transferState.needsPassphrase ? qsTr("Open") : qsTr("Import"))
                      : qsTr("Export…")
            busyText: qsTr("Working...")
            busy: transferState.isBusy
            onClicked: dialog.confirm() // Enter on it too (BusyButton)
        }
    }
}
