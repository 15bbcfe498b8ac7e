// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// The sign-up screen: username, e-mail and password; on success "/home" alone.
ScreenPage {
    id: page
    objectName: "signUpPage"
    title: qsTr("Sign Up") // what assistive technology calls the screen

    SignUpPageState {
        services: AppServices
        id: form
        onRouteRequested: (route, mode) => page.StackView.view.go(route, mode)
    }

    // Enter in a field signs up, as the Sign Up button does (a focused button takes the key
    // itself); not a second time while the first sign-up is under way.
    function submit() {
        if (!form.isCreatingAccount)
            form.signUp()
    }
    Keys.onReturnPressed: submit()
    Keys.onEnterPressed: submit()

    FormScrollView {
        objectName: "scroller"
        anchors.fill: parent
        contentWidth: availableWidth
        // The column's offset and a bottom margin count, so the last row scrolls fully into view.
        contentHeight: column.y + column.implicitHeight + 24

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 48, 420)
            x: (parent.width - width) / 2
            y: Math.max(24, (page.height - implicitHeight) / 2)
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 160; implicitHeight: 160
                radius: 80
                color: "white"
                RoundedImage {
                    objectName: "logo"
                    anchors.fill: parent
                    radius: 80
                    source: AppTheme.current.dark ? "qrc:/assets/app-logo-outlined.png" : "qrc:/assets/app-logo-filled.png"
                }
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Sign Up")
                font.pixelSize: 24
                font.weight: 600
            }

            FormField {
                objectName: "usernameField"
                Layout.fillWidth: true
                label: qsTr("Username")
                hint: qsTr("Enter your username")
                icon: "qrc:/Quillbox/icons/person.svg"
                error: form.usernameError
                text: form.username
                onEdited: text => form.username = text
            }

            FormField {
                objectName: "emailField"
                Layout.fillWidth: true
                label: qsTr("Email")
                hint: qsTr("Enter your email")
                icon: "qrc:/Quillbox/icons/email.svg"
                error: form.emailError
                text: form.email
                onEdited: text => form.email = text
            }

            FormField {
                objectName: "passwordField"
                Layout.fillWidth: true
                label: qsTr("Password")
                hint: qsTr("Enter your password")
                icon: "qrc:/Quillbox/icons/lock.svg"
                secret: form.obscurePassword
                revealable: true
                error: form.passwordError
                text: form.password
                onEdited: text => form.password = text
                onRevealToggled: form.toggleObscurePassword()
            }
            StrengthMeter {
                objectName: "passwordStrength"
                Layout.fillWidth: true
                password: form.password
                userWords: [form.username, form.email]
            }

            BusyButton {
                objectName: "signUpButton"
                Layout.fillWidth: true
                Layout.topMargin: 6
                idleText: qsTr("Sign Up")
                busyText: form.buttonText
                busy: form.isCreatingAccount
                onClicked: form.signUp()
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 0
                Label { text: qsTr("Already have an account?") }
                TextButton {
                    objectName: "loginLink"
                    text: qsTr("Login")
                    onClicked: page.StackView.view.pop()
                }
            }
        }
    }
}
