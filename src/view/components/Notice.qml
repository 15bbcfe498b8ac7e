// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls

// A message that appears on the screen, which assistive technology announces as it appears
// (a screen reader does not follow a label that shows up away from the focus). A message that
// changes while it is shown is announced again. `spokenOnly`: the message is for assistive
// technology alone, and takes no room on the screen.
Item {
    id: notice

    property string text
    property bool spokenOnly: false
    // Whether it shows: while it has a text, unless told otherwise.
    property bool shown: text.length > 0
    // The visible text, for its look (colour, font, alignment).
    readonly property alias label: label

    implicitWidth: spokenOnly ? 0 : label.implicitWidth
    implicitHeight: spokenOnly ? 0 : label.implicitHeight
    visible: shown

    Accessible.role: Accessible.Notification
    Accessible.name: text

    // Shown again: hiding it for an instant tells assistive technology it appeared anew.
    onTextChanged: {
        if (!visible)
            return
        visible = false
        visible = Qt.binding(() => notice.shown)
    }

    Label {
        id: label
        width: parent.width
        visible: !notice.spokenOnly
        text: notice.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }
}
