// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillbox.Theme

// An outlined text of several lines, as a note is: it shows and keeps the line breaks it holds,
// and Enter starts a new line. It grows with its text up to `maximumLines`, then scrolls inside.
// Tab moves on to the next control, as in a one-line field.
ColumnLayout {
    id: field

    property alias text: area.text
    property alias input: area
    property string hint
    property int maximumLines: 8
    signal edited(string text)

    spacing: 4

    ScrollView {
        id: scroller
        objectName: "noteScroller"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(area.implicitHeight, area.topPadding + area.bottomPadding
                                         + field.maximumLines * lines.lineSpacing)
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: area
            wrapMode: TextEdit.Wrap
            // A read-only view shows a value or nothing: no hint of what to type.
            placeholderText: readOnly ? "" : field.hint
            placeholderTextColor: AppTheme.current.hintText
            Accessible.name: field.hint
            leftPadding: 12
            rightPadding: 12
            topPadding: 12
            bottomPadding: 12
            // A TextArea has no signal of the user's edits: a text set from outside is handed
            // back unchanged, which its state ignores.
            onTextChanged: {
                if (!readOnly)
                    field.edited(text)
                if (!activeFocus)
                    cursorPosition = 0 // a text set from outside shows from its start
            }
            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            background: FieldBackground {
                readOnly: area.readOnly
                focused: area.activeFocus
            }
        }
    }

    FontMetrics {
        id: lines
        font: area.font
    }
}
