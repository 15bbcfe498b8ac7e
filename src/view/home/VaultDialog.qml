// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// The vault's protection, from the drawer: turning it on (a new passphrase twice, then the
// recovery code shown once, then every entry rewritten), changing the passphrase, turning it off.
// It closes only when the change is done or was never started: the recovery code and a rewrite
// under way keep it open.
Dialog {
    id: dialog
    objectName: "vaultDialog"

    signal done(string text)

    function begin(mode) {
        vaultState.begin(mode)
        open()
    }
    // Opens on the new recovery code when one waits to be shown.
    function showNewRecoveryCode() {
        if (vaultState.showNewRecoveryCode())
            open()
    }

    readonly property bool protecting: vaultState.mode === VaultDialogState.Protect
    readonly property bool entering: vaultState.step === VaultDialogState.Entering
    readonly property bool showingCode: vaultState.step === VaultDialogState.ShowingCode

    // What the main button does, for Enter too: close after a failure, go on once the code is
    // said to be saved, otherwise submit the passphrases.
    function confirm() {
        if (vaultState.message.length > 0 && !entering)
            close()
        else if (showingCode) {
            if (savedBox.checked)
                vaultState.codeSaved()
        } else
            vaultState.submit()
    }
    // The keyboard starts where the user acts: the first field, or the box under the code.
    function focusFirst() {
        if (showingCode)
            savedBox.forceActiveFocus(Qt.TabFocusReason)
        else if (entering) {
            const first = protecting ? newPassphraseField : currentPassphraseField
            first.input.forceActiveFocus()
        }
    }
    onOpened: focusFirst()
    onShowingCodeChanged: focusFirst()

    // Centred on whole pixels: half a pixel off, the style draws slivers along its edges.
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 32, 440)
    height: Math.min(implicitHeight, parent.height - 32)
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: entering && !vaultState.isBusy ? Popup.CloseOnEscape : Popup.NoAutoClose
    title: protecting ? qsTr("Protect with a passphrase")
                      : vaultState.mode === VaultDialogState.ChangePassphrase ? qsTr("Change the passphrase")
                                                                              : qsTr("Turn off protection")

    VaultDialogState {
        services: AppServices
        id: vaultState
        onFinished: text => {
            dialog.close()
            dialog.done(text)
        }
    }

    FormScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        // Enter in a field or on the box does what the main button does (a focused button takes
        // the key itself).
        Keys.onReturnPressed: dialog.confirm()
        Keys.onEnterPressed: dialog.confirm()

        ColumnLayout {
            width: parent.width
            spacing: 12

            Label {
                Layout.fillWidth: true
                visible: dialog.entering
                wrapMode: Text.Wrap
                text: dialog.protecting
                      ? qsTr("Your passphrase never leaves this device. Without it, or the recovery code shown next, nobody can read your vault, not even us: a lost passphrase with a lost recovery code means a lost vault.")
                      : vaultState.mode === VaultDialogState.Unprotect
                        ? qsTr("Every entry is rewritten so that it opens without the passphrase.")
                        : qsTr("Your entries stay as they are; only the passphrase that opens them changes.")
            }

            FormField {
                id: currentPassphraseField
                objectName: "currentPassphraseField"
                Layout.fillWidth: true
                visible: dialog.entering && !dialog.protecting
                label: qsTr("Passphrase")
                secret: true
                error: vaultState.currentError
                text: vaultState.current
                onEdited: text => vaultState.current = text
            }
            FormField {
                id: newPassphraseField
                objectName: "newPassphraseField"
                Layout.fillWidth: true
                visible: dialog.entering && vaultState.mode !== VaultDialogState.Unprotect
                label: dialog.protecting ? qsTr("Passphrase") : qsTr("New passphrase")
                hint: qsTr("At least 10 characters")
                secret: true
                error: vaultState.passphraseError
                text: vaultState.passphrase
                onEdited: text => vaultState.passphrase = text
            }
            StrengthMeter {
                objectName: "passphraseStrength"
                Layout.fillWidth: true
                visible: dialog.entering && vaultState.mode !== VaultDialogState.Unprotect && level >= 0
                password: vaultState.passphrase
                userWords: vaultState.accountWords
            }
            FormField {
                objectName: "repeatPassphraseField"
                Layout.fillWidth: true
                visible: dialog.entering && vaultState.mode !== VaultDialogState.Unprotect
                label: qsTr("Repeat the passphrase")
                secret: true
                error: vaultState.repeatError
                text: vaultState.repeat
                onEdited: text => vaultState.repeat = text
            }

            Label {
                Layout.fillWidth: true
                visible: vaultState.step === VaultDialogState.ShowingCode
                wrapMode: Text.Wrap
                text: (vaultState.isReplacementCode ? qsTr("The vault locked while your recovery code was on the screen, so that code no longer works. Here is a new one. ") : "")
                      + qsTr("Your recovery code. Write it down or print it, and keep it where you keep important papers: it opens your vault if you forget the passphrase, and it is shown only now.")
            }
            TextField {
                objectName: "recoveryCodeText"
                Layout.fillWidth: true
                visible: vaultState.step === VaultDialogState.ShowingCode
                readOnly: true
                selectByMouse: true
                // Lines break after a "-", between whole groups, never inside one.
                wrapMode: TextInput.WordWrap
                font.family: AppTheme.fixedFontFamily
                font.pixelSize: 16
                text: vaultState.recoveryCode
                Accessible.name: qsTr("Recovery code")
            }
            CheckBox {
                id: savedBox
                objectName: "codeSavedCheck"
                Layout.fillWidth: true
                visible: vaultState.step === VaultDialogState.ShowingCode
                text: qsTr("I have saved my recovery code")
                // In a narrow window its text wraps, rather than widening the dialog's column.
                Component.onCompleted: contentItem.wrapMode = Text.Wrap // qmllint disable
            }

            Label {
                Layout.fillWidth: true
                visible: vaultState.step === VaultDialogState.Rewriting
                wrapMode: Text.Wrap
                text: qsTr("Rewriting your entries…")
            }
            ProgressBar {
                objectName: "vaultProgress"
                Layout.fillWidth: true
                visible: vaultState.step === VaultDialogState.Rewriting
                value: Math.max(0, vaultState.progress)
                Accessible.name: qsTr("Rewriting the entries")
            }

            Notice {
                objectName: "vaultMessage"
                Layout.fillWidth: true
                text: vaultState.message
                label.color: AppTheme.current.errorText
            }
        }
    }

    footer: RowLayout {
        TextButton {
            objectName: "vaultCancelButton"
            Layout.margins: 8
            visible: dialog.entering && !vaultState.isBusy
            text: qsTr("Cancel")
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        BusyButton {
            objectName: "vaultConfirmButton"
            Layout.margins: 12
            Layout.preferredWidth: 140 // its label is a spinner while busy: no width of its own
            visible: vaultState.step !== VaultDialogState.Rewriting || vaultState.message.length > 0
            idleText: vaultState.step === VaultDialogState.ShowingCode ? qsTr("Continue")
                      : vaultState.message.length > 0 && !dialog.entering ? qsTr("Close")
                      : dialog.protecting ? qsTr("Protect") : vaultState.mode === VaultDialogState.Unprotect ? qsTr("Turn off") : qsTr("Change")
            busyText: qsTr("Working...")
            busy: vaultState.isBusy
            // The code goes off the screen for good: not before the user says it is saved.
            enabled: !dialog.showingCode || savedBox.checked
            Accessible.description: enabled ? "" : qsTr("Tick \"I have saved my recovery code\" first")
            onClicked: dialog.confirm()
        }
    }
}
