import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox

// The entry form: add a new entry, or view and edit an existing one. It saves through the home
// screen's state, which owns the vault.
Dialog {
    id: dialog
    objectName: "passwordForm"

    required property HomeState home
    property alias form: form

    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(parent.width - 32, 440)
    title: form.title

    PasswordFormState {
        services: AppServices
        id: form
        onSaveRequested: dialog.home.save(form)
        onCloseRequested: dialog.close()
    }

    // Keyboard: generate a password, save.
    Shortcut {
        sequence: "Ctrl+G"
        enabled: dialog.visible && form.isEditing
        onActivated: form.password = dialog.home.generatePassword()
    }
    Shortcut {
        sequences: [StandardKey.Save] // qmllint disable unqualified
        enabled: dialog.visible && form.isEditing
        onActivated: form.endButton()
    }

    ColumnLayout {
        width: parent.width
        spacing: 10

        FormField {
            objectName: "siteField"
            Layout.fillWidth: true
            hint: "Enter site/app"
            icon: "qrc:/Quillbox/icons/globe.svg"
            input.readOnly: !form.isEditing
            error: form.siteError
            text: form.site
            onEdited: text => form.site = text
        }
        FormField {
            objectName: "usernameField"
            Layout.fillWidth: true
            hint: "Enter username/email"
            icon: "qrc:/Quillbox/icons/person.svg"
            input.readOnly: !form.isEditing
            trailingIcon: form.username.length > 0 ? "qrc:/Quillbox/icons/copy.svg" : ""
            trailingName: "Copy username"
            onTrailingClicked: form.copyUsername()
            error: form.usernameError
            text: form.username
            onEdited: text => form.username = text
        }
        FormField {
            objectName: "passwordField"
            Layout.fillWidth: true
            hint: "Enter password"
            icon: "qrc:/Quillbox/icons/lock.svg"
            input.readOnly: !form.isEditing
            trailingIcon: form.password.length > 0 ? "qrc:/Quillbox/icons/copy.svg"
                        : form.isEditing ? "qrc:/Quillbox/icons/refresh.svg" : ""
            trailingName: form.password.length > 0 ? "Copy password" : "Generate a password"
            onTrailingClicked: {
                if (form.password.length > 0)
                    form.copyPassword()
                else
                    form.password = dialog.home.generatePassword()
            }
            error: form.passwordError
            text: form.password
            onEdited: text => form.password = text
        }
        Label {
            // A copied password leaves the clipboard on its own; this says when.
            objectName: "clipboardNote"
            Layout.fillWidth: true
            visible: form.clipboardClearsIn > 0
            text: "Copied. The clipboard clears in " + form.clipboardClearsIn + " s."
            font.pixelSize: 12
            opacity: 0.7
        }
        FormField {
            objectName: "noteField"
            Layout.fillWidth: true
            hint: "Enter note (optional)"
            input.readOnly: !form.isEditing
            text: form.note
            onEdited: text => form.note = text
        }
    }

    footer: RowLayout {
        Button {
            objectName: "formCancelButton"
            Layout.margins: 8
            flat: true
            font.capitalization: Font.MixedCase
            text: "Cancel"
            onClicked: dialog.close()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "formEndButton"
            Layout.margins: 8
            flat: true
            font.capitalization: Font.MixedCase
            text: form.endButtonText
            onClicked: form.endButton()
        }
    }
}
