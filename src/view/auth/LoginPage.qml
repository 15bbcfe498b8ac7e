// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// The login screen: e-mail and password, the reset dialog, the Google sign-in and the way to
// sign up. Its state owns the loopback server for as long as the screen exists.
ScreenPage {
    id: page
    objectName: "loginPage"
    title: qsTr("Login") // what assistive technology calls the screen

    LoginPageState {
        services: AppServices
        id: form
        onRouteRequested: (route, mode) => page.StackView.view.go(route, mode)
    }

    Component.onCompleted: form.start()

    // Enter in a field logs in, as the Login button does (a focused button takes the key itself);
    // not a second time while the first login is under way.
    function submit() {
        if (!form.isLoggingIn)
            form.login()
    }
    Keys.onReturnPressed: submit()
    Keys.onEnterPressed: submit()

    // A refused login shows no message: the password is selected for retyping, and assistive
    // technology hears the outcome (outside the column, whose spacing would move the button).
    Notice {
        objectName: "loginOutcome"
        spokenOnly: true
        text: form.loginOutcome
    }
    Connections {
        target: form
        function onLoginRefused() {
            passwordField.input.forceActiveFocus()
            passwordField.input.selectAll()
        }
    }

    FormScrollView {
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: availableWidth
        // The column's offset and a bottom margin count, so the last row scrolls fully into view.
        contentHeight: column.y + column.implicitHeight + 24

        ColumnLayout {
            id: column
            // A short window draws the logo small and the rows closer, so that Login shows
            // without scrolling from the smallest window on.
            readonly property bool compact: page.height < 600
            readonly property real logoRadius: compact ? 36 : 80
            width: Math.min(parent.width - 48, 420)
            x: (parent.width - width) / 2
            y: Math.max(compact ? 12 : 24, (page.height - implicitHeight) / 2)
            spacing: compact ? 8 : 14

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 2 * column.logoRadius; implicitHeight: 2 * column.logoRadius
                radius: column.logoRadius
                color: "white"
                RoundedImage {
                    objectName: "logo"
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("Quillbox")
                    anchors.fill: parent
                    radius: column.logoRadius
                    source: AppTheme.current.dark ? "qrc:/assets/app-logo-outlined.png" : "qrc:/assets/app-logo-filled.png"
                }
            }

            Item {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: column.compact ? 0 : 8
                implicitWidth: 240; implicitHeight: 60
                RoundedImage {
                    anchors.fill: parent
                    radius: 100
                    source: "qrc:/assets/sign_in_with_google.jpg"
                }
                Spinner {
                    objectName: "googleSpinner"
                    anchors.centerIn: parent
                    width: 32; height: 32
                    strokeWidth: 3
                    visible: !form.isServerReady
                }
                MouseArea {
                    objectName: "googleButton"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: form.signInWithGoogle()
                    activeFocusOnTab: true
                    Keys.onReturnPressed: form.signInWithGoogle()
                    Keys.onEnterPressed: form.signInWithGoogle()
                    Keys.onSpacePressed: form.signInWithGoogle()
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Sign in with Google")
                    Accessible.onPressAction: form.signInWithGoogle()
                    Rectangle { // the keyboard focus, visible
                        anchors.fill: parent
                        radius: height / 2
                        color: "transparent"
                        border.width: parent.activeFocus ? 2 : 0
                        border.color: page.Material.accent
                    }
                }
            }

            Notice {
                objectName: "googleMessage"
                Layout.fillWidth: true
                text: form.googleMessage
                label.horizontalAlignment: Text.AlignHCenter
                label.color: AppTheme.current.errorText
            }

            RowLayout {
                spacing: 12
                Rectangle { Layout.fillWidth: true; height: 1; color: page.Material.dividerColor }
                Label { text: qsTr("OR"); font.pixelSize: 16 }
                Rectangle { Layout.fillWidth: true; height: 1; color: page.Material.dividerColor }
            }

            FormField {
                objectName: "emailField"
                Layout.fillWidth: true
                label: qsTr("Email")
                hint: qsTr("Enter you email")
                icon: "qrc:/Quillbox/icons/email.svg"
                error: form.emailError
                text: form.email
                onEdited: text => form.email = text
            }

            FormField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                label: qsTr("Password")
                hint: qsTr("Enter you password")
                icon: "qrc:/Quillbox/icons/lock.svg"
                secret: form.obscurePassword
                revealable: true
                error: form.passwordError
                text: form.password
                onEdited: text => form.password = text
                onRevealToggled: form.toggleObscurePassword()
            }

            // Right-aligned, "Forgot Password?" at the end; one above the other when the two do
            // not fit side by side (the keyboard's order stays the reading order).
            GridLayout {
                Layout.alignment: Qt.AlignRight
                columnSpacing: 4
                rowSpacing: 0
                columns: enterResetCode.visible
                         && enterResetCode.implicitWidth + forgotPassword.implicitWidth + columnSpacing > column.width ? 1 : 2
                TextButton {
                    id: enterResetCode
                    objectName: "enterResetCodeButton"
                    Layout.alignment: Qt.AlignRight
                    visible: form.resetCodeOffered
                    text: qsTr("Enter reset code")
                    onClicked: resetCodeDialog.dialog().open() // qmllint disable
                }
                TextButton {
                    id: forgotPassword
                    objectName: "forgotPasswordButton"
                    Layout.alignment: Qt.AlignRight
                    text: qsTr("Forgot Password?")
                    onClicked: {
                        form.openReset()
                        resetDialog.open()
                    }
                }
            }

            // Where the reset mail is, when the service leaves it in a folder; announced as it
            // appears.
            RowLayout {
                objectName: "outboxRow"
                Layout.fillWidth: true
                visible: form.resetCodeOffered
                spacing: 8
                Notice {
                    objectName: "outboxNote"
                    Layout.fillWidth: true
                    text: form.outboxNote
                    label.font.pixelSize: 12
                    label.color: AppTheme.current.hintText
                    label.wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                TextButton {
                    objectName: "openOutboxButton"
                    text: qsTr("Open folder")
                    onClicked: form.openOutbox()
                }
            }

            Notice {
                objectName: "resetNotice"
                Layout.fillWidth: true
                text: form.resetNotice
                label.horizontalAlignment: Text.AlignHCenter
            }

            BusyButton {
                objectName: "loginButton"
                Layout.fillWidth: true
                idleText: qsTr("Login")
                busyText: qsTr("Logging in...")
                busy: form.isLoggingIn
                onClicked: form.login()
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 0
                Label { text: qsTr("Don't have an account?") }
                TextButton {
                    objectName: "registerButton"
                    text: qsTr("Register")
                    font.weight: 800
                    onClicked: page.StackView.view.pushNamed("/signup") // qmllint disable
                }
            }
        }
    }

    Dialog {
        id: resetDialog
        objectName: "resetDialog"
        // Centred on whole pixels: half a pixel off, the style draws slivers along its edges.
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        width: Math.min(page.width - 48, 400)
        modal: true
        Overlay.modal: Scrim {}
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        title: qsTr("Reset Password!")
        onOpened: resetField.input.forceActiveFocus()

        FormField {
            id: resetField
            objectName: "resetField"
            width: parent.width
            hint: qsTr("Enter username/email")
            icon: "qrc:/Quillbox/icons/person.svg"
            cornerRadius: 15
            error: form.resetError
            text: form.resetEmail
            onEdited: text => form.resetEmail = text
            Keys.onReturnPressed: form.confirmReset()
            Keys.onEnterPressed: form.confirmReset()
        }

        footer: RowLayout {
            TextButton {
                objectName: "resetCancelButton"
                Layout.margins: 8
                text: qsTr("Cancel")
                onClicked: resetDialog.close()
            }
            Item { Layout.fillWidth: true }
            TextButton {
                objectName: "resetConfirmButton"
                Layout.margins: 8
                text: qsTr("Confirm")
                onClicked: form.confirmReset()
            }
        }

        Connections {
            target: form
            function onResetSent() { resetDialog.close() }
        }
    }

    // Made the first time it is asked for: a service that sends real mail never shows it.
    LazyDialog {
        id: resetCodeDialog
        file: Qt.resolvedUrl("ResetCodeDialog.qml")
    }
    Connections {
        target: resetCodeDialog.item
        function onChanged(email) {
            form.passwordReset(email)
            passwordField.input.forceActiveFocus()
        }
    }
}
