// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillbox

// The home route: the vault of the signed-in user. Its state (and so its vault state) lives
// exactly as long as this visit of "/home".
ScreenPage {
    id: page
    objectName: "homePage"
    title: qsTr("Passwords") // what assistive technology calls the screen

    HomeState {
        id: home
        services: AppServices
        // A vault that is not open never shows here: the unlock screen takes this one's place.
        onRouteRequested: (route, mode) => page.StackView.view.go(route, mode)
    }
    HealthState {
        id: health
        objectName: "healthState"
        services: AppServices
        home: home
    }

    header: HomeHeader {
        home: home
        onTapped: page.leaveSearch()
        onMenuClicked: drawer.open()
    }

    // At desktop widths the window holds two panes: the list at a comfortable fixed width and,
    // beside it, the selected entry. Narrower, the list takes the window and entries open in a
    // dialog.
    readonly property bool wide: width >= 900

    VaultList {
        id: listArea
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        // Past 1400 px the list takes half of what more there is, up to 720 px.
        width: page.wide ? Math.min(720, 400 + Math.max(0, page.width - 1400) / 2) : parent.width
        dense: page.wide
        home: home
        followsShown: page.wide
        shownEntryId: entryPane.showing && !entryState.isNew ? entryState.entryId : ""
        // In the wide window the selection drives the pane.
        onSelected: row => {
            if (page.wide && home.openEntry(row, entryState))
                entryPane.showing = true
        }
        onEntryActivated: row => page.openEntry(row)
        onEntryMenuRequested: (row, pressX, pressY) => page.showEntryMenu(row, pressX, pressY)
        onDeleteRequested: row => page.askDelete(row)
        onNewRequested: page.openNew()
        onTapped: page.leaveSearch()
    }

    Rectangle {
        visible: page.wide
        anchors.left: listArea.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: page.Material.dividerColor
    }

    EntryPane {
        id: entryPane
        anchors.left: listArea.right
        anchors.leftMargin: 1
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        visible: page.wide
        home: home
        form: entryState
        onCancelled: page.closeEntry()
    }

    function openNew() {
        if (page.wide)
            listArea.list.currentIndex = -1 // the pane no longer shows the selected entry
        entryState.openNew()
        page.showEntry()
    }

    // A new entry, or one opened for a change, starts with the cursor in its site (the dialog
    // puts it there as it opens).
    function showEntry() {
        if (page.wide) {
            entryPane.showing = true
            if (entryState.isEditing)
                entryPane.focusSite()
        } else {
            entryForm.open()
        }
    }

    // Escape in the pane: a new entry closes, as Cancel does; an edit of an existing entry drops
    // its changes and goes back to the entry's view, its row still selected.
    function cancelPaneEdit() {
        const row = entryState.isNew ? -1 : home.rowOfEntry(entryState.entryId)
        if (row < 0 || !home.openEntry(row, entryState)) {
            page.closeEntry()
            return
        }
        listArea.list.currentIndex = row
        listArea.list.forceActiveFocus()
    }

    function closeEntry() {
        entryPane.showing = false
        entryForm.close()
    }

    // Keyboard. Escape also closes the topmost dialog (their own close policy).
    VaultShortcuts {
        home: home
        search: listArea.search // qmllint disable type
        list: listArea.list
        hasSelection: listArea.hasSelection
        dialogOpen: entryForm.visible || deleteDialog.visible || entryMenu.visible || drawer.visible
                    || vaultDialog.showing || transferDialog.showing || healthDialog.showing
                    || shortcutsDialog.showing
        paneEditing: page.wide && entryPane.showing && entryState.isEditing
        editing: entryForm.visible || deleteDialog.visible || paneEditing
        onNewEntryRequested: page.openNew()
        onLogoutRequested: drawer.logout()
        onEditCancelled: page.cancelPaneEdit()
        onShortcutsRequested: shortcutsDialog.dialog().open()
    }

    function openEntry(row) {
        if (page.wide) {
            listArea.list.forceActiveFocus()
            if (listArea.list.currentIndex !== row) {
                listArea.list.currentIndex = row // which shows it
                return
            }
        }
        if (home.openEntry(row, entryState))
            page.showEntry()
    }

    // The shown entry deleted, or hidden by a search while it is only viewed: the pane lets it
    // go and says to select one.
    Connections {
        target: home
        function onDeleteFinished() {
            if (deleteDialog.entryId === entryState.entryId)
                entryPane.showing = false
        }
        function onSearchTextChanged() {
            if (entryPane.showing && !entryState.isNew && !entryState.isEditing
                    && home.rowOfEntry(entryState.entryId) < 0)
                entryPane.showing = false
        }
    }

    // The entry menu of a row, its top-left corner at the press, moved inside the window when
    // needed.
    // The menu's top-left corner at the press point, in the item the menu is placed in (the
    // page's content, under the heading bar), kept inside it.
    function showEntryMenu(row, pressX, pressY) {
        const area = entryMenu.parent
        const at = row.mapToItem(area, pressX, pressY)
        entryMenu.row = row.index
        entryMenu.x = Math.min(at.x, area.width - entryMenu.width)
        entryMenu.y = Math.min(at.y, area.height - entryMenu.height)
        entryMenu.open()
    }

    EntryMenu {
        id: entryMenu
        onViewRequested: row => {
            home.logEntryAction("View Password", row)
            page.openEntry(row)
        }
        onCopyUsernameRequested: row => home.copyUsernameAt(row)
        onCopyPasswordRequested: row => home.copyPasswordAt(row)
        onDeleteRequested: row => page.askDelete(row)
    }

    function askDelete(row) {
        home.logEntryAction("Delete Password", row)
        deleteDialog.entryId = home.entryIdAt(row)
        deleteDialog.open()
    }

    DeleteDialog {
        id: deleteDialog
        home: home
    }

    // The entry being viewed, edited or added: shown by the pane when the window is wide, by
    // the dialog otherwise.
    PasswordFormState {
        id: entryState
        services: AppServices
        onSaveRequested: home.save(entryState)
        onCloseRequested: page.closeEntry()
        onUsernameCopied: home.noteCopy(false)
        onPasswordCopied: home.noteCopy(true)
    }

    // What the last copy put on the clipboard, wherever it came from (the list's keys, the row
    // menu, the entry's buttons), above the add button; the dialog, while it is open, says it
    // among its fields instead (over it, this would cover its buttons in a short window).
    ToolTip {
        id: copyToast
        objectName: "copyNotice"
        visible: home.copyNotice.length > 0 && !entryForm.visible
        text: home.copyNotice
        closePolicy: Popup.NoAutoClose
        parent: Overlay.overlay
        x: Math.round((parent.width - width) / 2)
        y: Math.round(parent.height - height - (page.wide ? 24 : 92))
    }
    // Said once for each copy, not at each second of the countdown.
    Notice {
        id: copySpoken
        objectName: "copiedNotice"
        spokenOnly: true
        Connections {
            target: home
            function onCopied() {
                copySpoken.text = ""
                copySpoken.text = home.copyNotice
            }
            function onCopyNoticeChanged() {
                if (home.copyNotice.length === 0)
                    copySpoken.text = ""
            }
        }
    }

    PasswordForm {
        id: entryForm
        home: home
        form: entryState
    }

    // A narrowed window moves an entry being edited from the pane into the dialog; a widened one
    // moves the dialog's entry into the pane.
    onWideChanged: {
        if (!wide && entryPane.showing) {
            entryPane.showing = false
            if (entryState.isEditing)
                entryForm.open()
        } else if (wide && entryForm.visible) {
            entryForm.close()
            entryPane.showing = true
        } else if (wide && listArea.hasSelection && home.openEntry(listArea.list.currentIndex, entryState)) {
            entryPane.showing = true // the row selected in the narrow window
        }
        // The selection follows the pane once the list knows it does.
        if (wide)
            Qt.callLater(listArea.followShown) // qmllint disable
    }

    DrawerView {
        id: drawer
        home: home
        health: health
        navigator: page.StackView.view
        onProtectionRequested: mode => {
            drawer.close()
            vaultDialog.dialog().begin(mode) // qmllint disable type
        }
        onImportRequested: {
            drawer.close()
            transferDialog.dialog().beginImport() // qmllint disable type
        }
        onExportRequested: {
            drawer.close()
            transferDialog.dialog().beginExport() // qmllint disable type
        }
        onHealthRequested: {
            drawer.close()
            healthDialog.dialog().open()
        }
        onShortcutsRequested: {
            drawer.close()
            shortcutsDialog.dialog().open()
        }
    }

    LazyDialog {
        id: shortcutsDialog
        file: Qt.resolvedUrl("ShortcutsDialog.qml")
    }

    // The dialogs a visit rarely opens are read and made the first time they are asked for
    // (the transfer dialog brings in the system's file dialogs), so that the vault shows sooner.
    LazyDialog {
        id: healthDialog
        file: Qt.resolvedUrl("HealthDialog.qml")
        properties: ({ health: health })
    }
    Connections {
        target: healthDialog.item
        // The entry opens ready to be changed: in the narrow window's dialog over this view
        // (closing it comes back here), in the wide window's pane once this view has closed.
        function onEntryRequested(id) {
            if (!home.openEntryById(id, entryState))
                return
            entryState.endButton() // "Edit"
            if (page.wide)
                healthDialog.dialog().close()
            page.showEntry()
        }
    }

    LazyDialog {
        id: transferDialog
        file: Qt.resolvedUrl("TransferDialog.qml")
        properties: ({ home: home })
    }

    LazyDialog {
        id: vaultDialog
        file: Qt.resolvedUrl("VaultDialog.qml")
    }
    Connections {
        target: vaultDialog.item
        function onDone(text) { protectionNote.show(text) }
    }
    // A recovery code that a lock took off the screen before it was saved was replaced at the
    // unlock: the new one comes first.
    Component.onCompleted: if (AppServices.vault.hasNewRecoveryCode) vaultDialog.dialog().showNewRecoveryCode() // qmllint disable type
    ToolTip {
        id: protectionNote
        objectName: "protectionNote"
        timeout: 4000
        x: (page.width - width) / 2
        y: page.height - height - 24
    }

    // Saves cover the window until they end.
    SavingOverlay {
        visible: home.isSaving
    }

    // A tap outside the search field, on the page or on the heading bar, takes the keyboard
    // focus away from it. It goes to an item of its own: the page is a focus scope that would
    // hand it straight back to the field.
    function leaveSearch() {
        if (listArea.search.activeFocus)
            focusSink.forceActiveFocus()
    }
    Item {
        id: focusSink
        objectName: "focusSink"
        Accessible.ignored: true
    }
    TapHandler {
        onTapped: page.leaveSearch()
    }
}
