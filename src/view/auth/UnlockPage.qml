// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// The unlock screen, before "/home" while the signed-in user's vault is protected and locked:
// the passphrase, or the recovery code and a new passphrase; and Logout. An unprotected vault
// passes straight on to "/home".
ScreenPage {
    id: page
    objectName: "unlockPage"
    title: qsTr("Unlock") // what assistive technology calls the screen

    UnlockPageState {
        services: AppServices
        id: unlock
        onRouteRequested: (route, mode) => page.StackView.view.go(route, mode)
    }

    Component.onCompleted: unlock.start()

    // Enter in a field unlocks, or sets the new passphrase from the recovery code, as the main
    // button does (a focused button takes the key itself); the state ignores it while busy.
    function submit() {
        if (unlock.isRecovering)
            unlock.recover()
        else
            unlock.unlock()
    }
    Keys.onReturnPressed: submit()
    Keys.onEnterPressed: submit()

    Spinner {
        objectName: "unlockSpinner"
        anchors.centerIn: parent
        strokeWidth: 4
        visible: unlock.isChecking
    }

    FormScrollView {
        objectName: "unlockScroller"
        anchors.fill: parent
        visible: !unlock.isChecking
        contentWidth: availableWidth
        contentHeight: column.y + column.implicitHeight + 24

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 48, 420)
            x: (parent.width - width) / 2
            y: Math.max(24, (page.height - implicitHeight) / 2)
            spacing: 14

            Image {
                Layout.alignment: Qt.AlignHCenter
                Accessible.ignored: true
                source: "qrc:/Quillbox/icons/lock.svg"
                sourceSize.width: 96; sourceSize.height: 96
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
            }

            Label {
                objectName: "unlockTitle"
                Layout.fillWidth: true
                text: unlock.isRecovering ? qsTr("Recover your vault") : qsTr("Your vault is locked")
                font.pixelSize: 24
                font.weight: 600
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.current.titleMediumColor
            }

            Label {
                Layout.fillWidth: true
                text: unlock.isRecovering
                      ? qsTr("Enter the recovery code you saved when you protected the vault, and choose a new passphrase.")
                      : qsTr("Enter your passphrase to open it.")
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.current.hintText
            }

            FormField {
                id: passphraseField
                objectName: "passphraseField"
                Layout.fillWidth: true
                visible: !unlock.isRecovering
                label: qsTr("Passphrase")
                icon: "qrc:/Quillbox/icons/lock.svg"
                secret: true
                text: unlock.passphrase
                onEdited: text => unlock.passphrase = text
                Component.onCompleted: input.forceActiveFocus()
            }

            FormField {
                id: recoveryCodeField
                objectName: "recoveryCodeField"
                Layout.fillWidth: true
                visible: unlock.isRecovering
                label: qsTr("Recovery code")
                hint: qsTr("XXXX-XXXX-...")
                monospace: true
                text: unlock.recoveryCode
                onEdited: text => unlock.recoveryCode = text
            }

            FormField {
                objectName: "newPassphraseField"
                Layout.fillWidth: true
                visible: unlock.isRecovering
                label: qsTr("New passphrase")
                icon: "qrc:/Quillbox/icons/lock.svg"
                secret: true
                error: unlock.newPassphraseError
                text: unlock.newPassphrase
                onEdited: text => unlock.newPassphrase = text
            }

            StrengthMeter {
                objectName: "passphraseStrength"
                Layout.fillWidth: true
                visible: unlock.isRecovering && level >= 0
                password: unlock.newPassphrase
                userWords: unlock.accountWords
            }

            FormField {
                objectName: "repeatPassphraseField"
                Layout.fillWidth: true
                visible: unlock.isRecovering
                label: qsTr("Repeat the new passphrase")
                icon: "qrc:/Quillbox/icons/lock.svg"
                secret: true
                error: unlock.repeatError
                text: unlock.repeatPassphrase
                onEdited: text => unlock.repeatPassphrase = text
            }

            Notice {
                objectName: "unlockMessage"
                Layout.fillWidth: true
                text: unlock.message
                label.horizontalAlignment: Text.AlignHCenter
                label.color: AppTheme.current.errorText
            }

            ProgressBar {
                objectName: "unlockProgress"
                Layout.fillWidth: true
                visible: unlock.progress >= 0
                value: Math.max(0, unlock.progress)
                Accessible.name: qsTr("Finishing the change of protection")
            }

            BusyButton {
                objectName: "unlockButton"
                Layout.fillWidth: true
                idleText: unlock.isRecovering ? qsTr("Set the new passphrase") : qsTr("Unlock")
                busyText: qsTr("Unlocking...")
                busy: unlock.isBusy
                onClicked: page.submit()
            }

            TextButton {
                objectName: "recoveryButton"
                Layout.alignment: Qt.AlignHCenter
                text: unlock.isRecovering ? qsTr("Use the passphrase") : qsTr("Use recovery code")
                onClicked: {
                    unlock.setRecovering(!unlock.isRecovering)
                    // Typing goes on in the form now shown.
                    const first = unlock.isRecovering ? recoveryCodeField : passphraseField
                    first.input.forceActiveFocus()
                }
            }

            TextButton {
                objectName: "unlockLogoutButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Logout")
                onClicked: unlock.logout()
            }
        }
    }
}
