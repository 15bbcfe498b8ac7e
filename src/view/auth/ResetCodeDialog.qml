// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// "Enter reset code", from the login screen when the account service leaves its reset mail in a
// folder: the code from the mail and a new password typed twice. It closes when the password is
// changed; a refused code shows below the code and keeps every text, until the dialog closes.
Dialog {
    id: dialog
    objectName: "resetCodeDialog"

    // The password of the account with this e-mail was changed.
    signal changed(string email)

    // Centred on whole pixels: half a pixel off, the style draws slivers along its edges.
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 32, 420)
    height: Math.min(implicitHeight, parent.height - 32)
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnEscape
    title: qsTr("Choose a new password")

    onOpened: codeField.input.forceActiveFocus()
    onClosed: codeForm.discard()

    ResetCodeState {
        services: AppServices
        id: codeForm
        onChanged: email => {
            dialog.close()
            dialog.changed(email)
        }
    }

    FormScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        // Enter in any field confirms, as the Confirm button does (which takes the key itself
        // when it has the focus).
        Keys.onReturnPressed: codeForm.confirm()
        Keys.onEnterPressed: codeForm.confirm()

        ColumnLayout {
            width: parent.width
            spacing: 12

            FormField {
                id: codeField
                objectName: "codeField"
                Layout.fillWidth: true
                label: qsTr("Code from the mail")
                hint: qsTr("As it is in the mail")
                monospace: true
                icon: "qrc:/Quillbox/icons/email.svg"
                error: codeForm.codeError
                text: codeForm.code
                onEdited: text => codeForm.code = text
            }
            FormField {
                id: newPasswordField
                objectName: "newPasswordField"
                Layout.fillWidth: true
                label: qsTr("New password")
                icon: "qrc:/Quillbox/icons/lock.svg"
                secret: codeForm.obscurePassword
                revealable: true
                error: codeForm.passwordError
                text: codeForm.newPassword
                onEdited: text => codeForm.newPassword = text
                onRevealToggled: codeForm.toggleObscurePassword()
            }
            StrengthMeter {
                objectName: "newPasswordStrength"
                Layout.fillWidth: true
                password: codeForm.newPassword
            }
            FormField {
                id: repeatField
                objectName: "repeatPasswordField"
                Layout.fillWidth: true
                label: qsTr("Repeat the new password")
                icon: "qrc:/Quillbox/icons/lock.svg"
                secret: codeForm.obscurePassword
                error: codeForm.repeatError
                text: codeForm.repeatPassword
                onEdited: text => codeForm.repeatPassword = text
            }
            Notice {
                objectName: "resetCodeMessage"
                Layout.fillWidth: true
                text: codeForm.message
                label.color: AppTheme.current.errorText
            }
        }
    }

    footer: RowLayout {
        TextButton {
            objectName: "resetCodeCancelButton"
            Layout.margins: 8
            text: qsTr("Cancel")
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        BusyButton {
            objectName: "resetCodeConfirmButton"
            Layout.margins: 12
            Layout.preferredWidth: 140 // its label is a spinner while busy: no width of its own
            idleText: qsTr("Confirm")
            busyText: qsTr("Changing...")
            busy: codeForm.isChanging
            onClicked: codeForm.confirm()
        }
    }
}
