// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillbox

// The vault screen's keyboard: Ctrl+F to the search and Escape to clear it (or to cancel an edit
// in the wide window's pane), Ctrl+N for a new entry, Ctrl+B and Ctrl+C to copy the selected
// entry's username and password, Ctrl+L to log out, F1 for the list of them all (the
// ShortcutsDialog, which says them to the user: keep it in step). None acts while a dialog, the
// menu or the drawer is open (Escape closes those itself).
Item {
    id: keys

    required property HomeState home
    required property TextField search
    required property ListView list
    required property bool hasSelection // a row of the list is selected
    // A dialog, the entry menu or the drawer is open; `editing`: the entry form or the
    // delete dialog is (logging out stays possible with the drawer or the menu open).
    required property bool dialogOpen
    required property bool editing
    required property bool paneEditing // the wide window's pane edits an entry

    signal newEntryRequested()
    signal logoutRequested()
    signal editCancelled()
    signal shortcutsRequested()

    readonly property bool textSelected: Window.activeFocusItem !== null
                                         && Window.activeFocusItem.selectedText !== undefined // qmllint disable
                                         && Window.activeFocusItem.selectedText.length > 0

    Shortcut {
        sequences: [StandardKey.Find] // qmllint disable unqualified
        enabled: !keys.dialogOpen
        onActivated: {
            keys.search.forceActiveFocus()
            keys.search.selectAll()
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: !keys.dialogOpen && (keys.paneEditing || keys.search.text.length > 0)
        onActivated: {
            if (keys.paneEditing)
                keys.editCancelled()
            else
                keys.search.clear()
        }
    }
    Shortcut {
        sequences: [StandardKey.HelpContents] // qmllint disable unqualified
        enabled: !keys.dialogOpen
        onActivated: keys.shortcutsRequested()
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: !keys.dialogOpen
        onActivated: keys.newEntryRequested()
    }
    Shortcut {
        sequence: "Ctrl+B"
        enabled: !keys.dialogOpen && keys.hasSelection
        onActivated: keys.home.copyUsernameAt(keys.list.currentIndex)
    }
    Shortcut {
        sequences: [StandardKey.Copy] // qmllint disable unqualified
        enabled: !keys.dialogOpen && keys.hasSelection && !keys.textSelected
        onActivated: keys.home.copyPasswordAt(keys.list.currentIndex)
    }
    Shortcut {
        sequence: "Ctrl+L"
        enabled: !keys.editing
        onActivated: keys.logoutRequested()
    }
}
