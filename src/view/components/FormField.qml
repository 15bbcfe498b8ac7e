// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox.Theme

// An outlined text field with its label above, an icon at its start, optional buttons at its
// end (the eye of a hidden text, then one of the screen's own), and the message of its last
// check below it.
ColumnLayout {
    id: field

    property alias text: input.text
    property alias input: input
    property string label
    property string hint
    property url icon
    property string error
    property bool secret: false
    // A hidden text the user may show: an eye at the end asks for it (revealToggled), and the
    // screen's state answers through `secret`, so that it decides when the text hides again.
    property bool revealable: false
    // In the fixed-pitch font, in which a password or a code is read character by character:
    // every password the user may show, and the codes.
    property bool monospace: revealable
    property url trailingIcon
    // What the end button does, for its tooltip and for assistive technology (it shows only an icon).
    property string trailingName
    // Its tooltip, when it says more than its name (the key that does the same).
    property string trailingTip: trailingName
    property real cornerRadius: 6
    // Hints and the label at rest: the theme's hint colour keeps WCAG AA contrast on both themes
    // (the style's own does not).
    readonly property color hintText: AppTheme.current.hintText
    readonly property int endButtonCount: (revealable ? 1 : 0) + (String(trailingIcon).length > 0 ? 1 : 0)
    signal trailingClicked()
    signal revealToggled()
    signal edited(string text)

    // The end buttons sit inside the text field, so a key one of them leaves would go on to the
    // field and type into it, each key at the field's cursor: the keys that move the focus or
    // end the form go on, every other stops at the button.
    function keepFromTheText(event) {
        switch (event.key) {
        case Qt.Key_Tab:
        case Qt.Key_Backtab:
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Escape:
            return
        }
        event.accepted = true
    }

    spacing: 4

    Label {
        visible: field.label.length > 0
        text: field.label
        font.pixelSize: 13
        // The accent at a contrast that text needs (the style's own accent is too light for it).
        color: input.activeFocus ? AppTheme.current.accentText : field.hintText
    }

    TextField {
        id: input
        Layout.fillWidth: true
        // A read-only view shows a value or nothing: no hint of what to type.
        placeholderText: readOnly ? "" : field.hint
        placeholderTextColor: field.hintText
        // Qt reads no Accessible.name while the field hides its text: the app's accessible
        // interface for text fields reads this one then (see accessibility.h).
        readonly property string secretFieldName: field.label.length > 0 ? field.label : field.hint
        Accessible.name: secretFieldName
        Accessible.description: field.error
        echoMode: field.secret ? TextInput.Password : TextInput.Normal
        font.family: field.monospace ? AppTheme.fixedFontFamily : Qt.application.font.family // qmllint disable
        onTextEdited: field.edited(text)
        // A text set from outside (an entry opened) shows from its start, not scrolled to its end;
        // so does a text that turns read-only or editable (Qt moves the cursor to its end then).
        onTextChanged: if (!activeFocus) cursorPosition = 0
        onReadOnlyChanged: if (!activeFocus) cursorPosition = 0
        leftPadding: String(field.icon).length > 0 ? 44 : 12
        rightPadding: field.endButtonCount > 0 ? 4 + 40 * field.endButtonCount : 12
        topPadding: 12
        bottomPadding: 12
        background: FieldBackground {
            radius: field.cornerRadius
            readOnly: input.readOnly
            focused: input.activeFocus
            failed: field.error.length > 0
        }

        Image {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 22; height: 22
            source: field.icon
            sourceSize.width: 44; sourceSize.height: 44
            Accessible.ignored: true
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: -4 // the buttons' touch areas overlap a little, their icons do not

            ToolButton {
                objectName: "revealButton"
                visible: field.revealable
                readonly property string says: field.secret ? qsTr("Show password") : qsTr("Hide password")
                text: says // read by assistive technology; the button shows only its icon
                display: AbstractButton.IconOnly
                icon.source: field.secret ? "qrc:/Quillbox/icons/eye.svg" : "qrc:/Quillbox/icons/eye-off.svg"
                icon.color: field.Material.hintTextColor
                Accessible.name: says
                ToolTip.text: says
                ToolTip.visible: hovered
                onClicked: field.revealToggled()
                Keys.priority: Keys.AfterItem // Space presses the button first
                Keys.onPressed: event => field.keepFromTheText(event)
            }
            ToolButton {
                objectName: "trailingButton"
                visible: String(field.trailingIcon).length > 0
                icon.source: field.trailingIcon
                icon.color: field.Material.hintTextColor
                Accessible.name: field.trailingName
                ToolTip.text: field.trailingTip
                ToolTip.visible: hovered && field.trailingTip.length > 0
                onClicked: field.trailingClicked()
                Keys.priority: Keys.AfterItem
                Keys.onPressed: event => field.keepFromTheText(event)
            }
        }
    }

    Notice {
        objectName: "errorLabel"
        text: field.error
        label.color: AppTheme.current.errorText
        label.font.pixelSize: 12
        label.leftPadding: 4
        Layout.fillWidth: true
    }
}
