// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillbox

// The edited fields of an entry and the clipboard note, on a PasswordFormState: the same in the
// narrow window's dialog and in the wide window's pane.
ColumnLayout {
    id: fields

    required property PasswordFormState form
    required property HomeState home
    // The notice of the last copy shows among the fields (the dialog's, which hides the screen's).
    property bool showsCopyNotice: false

    spacing: 10

    // The cursor in the first field, for a new entry or an edit: typing starts the site.
    function focusSite() { site.input.forceActiveFocus() }

    // Edit puts the cursor there too, from the button or its keys, wherever the fields show.
    Connections {
        target: fields.form
        function onModeChanged() {
            if (fields.visible && fields.form.isEditing && !fields.form.isNew)
                fields.focusSite()
        }
    }

    // Keyboard: generate a password, save. Here rather than on the page, which a modal dialog
    // blocks: only the fields being shown (the dialog's or the pane's) take the keys.
    //
    // A generated password (here or by the field's button) stays hidden, as every password does
    // until the user shows it: it is made to be saved and copied, not read, and a screen may be
    // shared, recorded or watched as the user makes it. The meter says how strong it is, the
    // copy button works on it hidden, and the eye is one press away.
    Shortcut {
        sequence: "Ctrl+G"
        enabled: fields.visible && fields.form.isEditing
        onActivated: fields.form.password = fields.home.generatePassword()
    }
    Shortcut {
        sequences: [StandardKey.Save] // qmllint disable unqualified
        enabled: fields.visible && fields.form.isEditing
        onActivated: fields.form.endButton()
    }

    FormField {
        id: site
        objectName: "siteField"
        Layout.fillWidth: true
        hint: qsTr("Enter site/app")
        icon: "qrc:/Quillbox/icons/globe.svg"
        input.readOnly: !fields.form.isEditing
        error: fields.form.siteError
        text: fields.form.site
        onEdited: text => fields.form.site = text
    }
    FormField {
        objectName: "usernameField"
        Layout.fillWidth: true
        hint: qsTr("Enter username/email")
        icon: "qrc:/Quillbox/icons/person.svg"
        input.readOnly: !fields.form.isEditing
        trailingIcon: fields.form.username.length > 0 ? "qrc:/Quillbox/icons/copy.svg" : ""
        trailingName: qsTr("Copy username")
        onTrailingClicked: fields.form.copyUsername()
        error: fields.form.usernameError
        text: fields.form.username
        onEdited: text => fields.form.username = text
    }
    FormField {
        objectName: "passwordField"
        Layout.fillWidth: true
        hint: qsTr("Enter password")
        icon: "qrc:/Quillbox/icons/lock.svg"
        input.readOnly: !fields.form.isEditing
        secret: fields.form.obscurePassword
        revealable: true
        onRevealToggled: fields.form.toggleObscurePassword()
        trailingIcon: fields.form.password.length > 0 ? "qrc:/Quillbox/icons/copy.svg"
                    : fields.form.isEditing ? "qrc:/Quillbox/icons/refresh.svg" : ""
        trailingName: fields.form.password.length > 0 ? qsTr("Copy password") : qsTr("Generate a password")
        trailingTip: fields.form.password.length > 0 ? trailingName : qsTr("Generate a password (Ctrl+G)")
        onTrailingClicked: {
            if (fields.form.password.length > 0)
                fields.form.copyPassword()
            else
                fields.form.password = fields.home.generatePassword()
        }
        error: fields.form.passwordError
        text: fields.form.password
        onEdited: text => fields.form.password = text
    }
    StrengthMeter {
        objectName: "passwordStrength"
        Layout.fillWidth: true
        password: fields.form.password
        userWords: [fields.form.username, fields.form.site, fields.home.profileName, fields.home.profileEmail]
    }
    Label {
        // The home screen's notice of the last copy (a copied password leaves the clipboard on
        // its own: this says when), here while the dialog covers the screen's own.
        objectName: "clipboardNote"
        Layout.fillWidth: true
        visible: fields.showsCopyNotice && text.length > 0
        text: fields.home.copyNotice
        wrapMode: Text.Wrap
        font.pixelSize: 12
        opacity: 0.7
        Accessible.ignored: true // the countdown, every second: the screen announces it once
    }
    Notice {
        // A failed save keeps the form as it was, which a screen reader would not notice.
        id: notSaved
        objectName: "notSavedNotice"
        spokenOnly: true
        Timer {
            id: notSavedShown
            interval: 5000
            onTriggered: notSaved.text = ""
        }
        Connections {
            target: fields.form
            function onSaveFailed() {
                notSaved.text = qsTr("The entry was not saved.")
                notSavedShown.restart()
            }
        }
    }
    FormArea {
        objectName: "noteField"
        Layout.fillWidth: true
        hint: qsTr("Enter note (optional)")
        input.readOnly: !fields.form.isEditing
        text: fields.form.texts.note
        onEdited: text => fields.form.setText("note", text)
    }
}
