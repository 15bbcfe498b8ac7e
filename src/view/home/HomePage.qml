import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// The home route: the vault of the signed-in user. Its state (and so its vault state) lives
// exactly as long as this visit of "/home".
ScreenPage {
    id: page
    objectName: "homePage"
    title: "Passwords" // what assistive technology calls the screen

    HomeState {
        id: home
        services: AppServices
    }
    HealthState {
        id: health
        objectName: "healthState"
        services: AppServices
        home: home
    }

    header: ToolBar {
        TapHandler {
            onTapped: page.leaveSearch()
        }
        ToolButton {
            id: drawerButton
            objectName: "drawerButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/Quillbox/icons/menu.svg"
            icon.color: page.Material.toolTextColor
            Accessible.name: "Menu"
            ToolTip.text: "Menu"
            ToolTip.visible: hovered
            onClicked: drawer.open()
        }
        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: drawerButton.width + 8
            spacing: 0
            Item { Layout.fillHeight: true }
            Label {
                text: "Quillbox"
                font.pixelSize: 20
                font.bold: true
                color: page.Material.toolTextColor
            }
            Label {
                objectName: "profileEmail"
                text: home.profileEmail
                visible: text.length > 0
                font.pixelSize: 14
                color: page.Material.toolTextColor
                elide: Label.ElideRight
                Layout.fillWidth: true
            }
            Item { Layout.fillHeight: true }
        }
    }

    // At desktop widths the window holds two panes: the list at a comfortable fixed width and,
    // beside it, the selected entry. Narrower, the list takes the window and entries open in a
    // dialog.
    readonly property bool wide: width >= 900

    Item {
        id: listArea
        objectName: "listArea"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: page.wide ? 400 : parent.width

        Spinner {
            objectName: "loadingSpinner"
            anchors.centerIn: parent
            visible: home.isLoading
        }

        Label {
            id: emptyLabel
            objectName: "emptyLabel"
            anchors.centerIn: parent
            visible: !home.isLoading && home.isEmpty
            text: "No passwords yet!"
            font.pixelSize: 16
        }

        // A failed load also shows an empty list; this says the vault itself may not be empty.
        Label {
            objectName: "loadFailedLabel"
            anchors.top: emptyLabel.bottom
            anchors.topMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width - 32)
            visible: emptyLabel.visible && (home.loadFailed || home.unreadableEntries > 0)
            text: home.loadFailed ? "Your passwords could not be loaded. Nothing was changed; try again later."
                                  : unreadableLabel.text
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 13
            color: AppTheme.current.hintText
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            visible: !home.isLoading && !home.isEmpty
            spacing: 8

            // Entries that could not be read are left in the vault and said, quietly.
            Label {
                id: unreadableLabel
                objectName: "unreadableLabel"
                Layout.fillWidth: true
                visible: home.unreadableEntries > 0
                text: home.unreadableEntries === 1 ? "1 entry could not be read and is not shown."
                                                   : home.unreadableEntries + " entries could not be read and are not shown."
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: AppTheme.current.hintText
            }

            TextField {
                id: search
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: "Search"
                placeholderTextColor: AppTheme.current.hintText
                Accessible.name: "Search"
                leftPadding: 44
                onTextChanged: home.searchText = text
                Keys.onDownPressed: {
                    if (list.count > 0) {
                        list.forceActiveFocus()
                        list.currentIndex = 0
                    }
                }
                background: Rectangle {
                    implicitHeight: 44
                    radius: height / 2
                    color: "transparent"
                    border.width: search.activeFocus ? 2 : 1
                    border.color: search.activeFocus ? page.Material.accent : page.Material.hintTextColor
                }
                Image {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22; height: 22
                    source: "qrc:/Quillbox/icons/search.svg"
                    sourceSize.width: 44; sourceSize.height: 44
                    Accessible.ignored: true
                }
            }

            ListView {
                id: list
                objectName: "passwordList"
                // Arrows move through the rows, Enter opens the selected one, Up from the first row
                // goes back to the search.
                keyNavigationEnabled: true
                currentIndex: -1
                highlightMoveDuration: 0
                highlight: Rectangle { color: page.Material.listHighlightColor } // qmllint disable unqualified
                readonly property bool hasSelection: currentIndex >= 0 && currentIndex < count
                // In the wide window the selection drives the pane.
                onCurrentIndexChanged: {
                    if (page.wide && currentIndex >= 0 && home.openEntry(currentIndex, entryState))
                        entryPane.showing = true
                }
                Keys.onReturnPressed: if (hasSelection) page.openEntry(currentIndex)
                Keys.onEnterPressed: if (hasSelection) page.openEntry(currentIndex)
                // The selected row's menu, from the keyboard: the Menu key or Shift+F10; Delete
                // asks to delete it.
                Keys.onMenuPressed: if (hasSelection) page.showEntryMenu(currentItem, 24, currentItem.height / 2)
                Keys.onDeletePressed: if (hasSelection) page.askDelete(currentIndex)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier && hasSelection) {
                        page.showEntryMenu(currentItem, 24, currentItem.height / 2)
                        event.accepted = true
                    }
                }
                Accessible.role: Accessible.List
                Accessible.name: "Passwords"
                Accessible.description: count === 1 ? "1 entry" : count + " entries"
                // A change of the vault drops the selection.
                Connections {
                    target: home.entries
                    function onVaultChanged() { list.currentIndex = -1 }
                }
                Keys.onUpPressed: event => {
                    if (currentIndex <= 0) {
                        search.forceActiveFocus()
                    } else {
                        event.accepted = false
                    }
                }
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: home.entries
                reuseItems: true
                ScrollIndicator.vertical: ScrollIndicator {}
                // The list takes the press before the page's handler can see it.
                TapHandler {
                    onTapped: page.leaveSearch()
                }
                delegate: PasswordRow {
                    id: row
                    onClicked: page.openEntry(row.index) // qmllint disable unqualified
                    onPressAndHold: page.showEntryMenu(row, row.pressX, row.pressY) // qmllint disable unqualified
                }
            }
        }

        RoundButton {
            objectName: "addButton"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            width: 56; height: 56
            highlighted: true
            icon.source: "qrc:/Quillbox/icons/plus.svg"
            icon.color: page.Material.primaryHighlightedTextColor
            Accessible.name: "Add password"
            ToolTip.text: "Add password"
            ToolTip.visible: hovered
            onClicked: page.openNew()
        }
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
            list.currentIndex = -1 // the pane no longer shows the selected entry
        entryState.openNew()
        page.showEntry()
    }

    function showEntry() {
        if (page.wide)
            entryPane.showing = true
        else
            entryForm.open()
    }

    function closeEntry() {
        entryPane.showing = false
        entryForm.close()
    }

    // Keyboard. Escape also closes the topmost dialog (their own close policy).
    VaultShortcuts {
        home: home
        search: search // qmllint disable type
        list: list
        hasSelection: list.hasSelection
        dialogOpen: entryForm.visible || deleteDialog.visible || entryMenu.visible || drawer.visible
                    || vaultDialog.showing || transferDialog.showing || healthDialog.showing
        editing: entryForm.visible || deleteDialog.visible || (page.wide && entryPane.showing && entryState.isEditing)
        onNewEntryRequested: page.openNew()
        onLogoutRequested: drawer.logout()
    }

    function openEntry(row) {
        if (page.wide) {
            list.forceActiveFocus()
            if (list.currentIndex !== row) {
                list.currentIndex = row // which shows it
                return
            }
        }
        if (home.openEntry(row, entryState))
            page.showEntry()
    }

    // The shown entry deleted: the pane lets it go.
    Connections {
        target: home
        function onDeleteFinished() {
            if (deleteDialog.entryId === entryState.entryId)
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

    Menu {
        id: entryMenu
        objectName: "entryMenu"
        property int row: -1
        MenuItem {
            objectName: "viewItem"
            text: "View"
            onTriggered: {
                home.logEntryAction("View Password", entryMenu.row)
                page.openEntry(entryMenu.row)
            }
        }
        MenuItem {
            objectName: "deleteItem"
            text: "Delete"
            // The item's own label, in the error colour: same indent as "View".
            Material.foreground: AppTheme.current.errorText
            onTriggered: page.askDelete(entryMenu.row)
        }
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
        }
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
    Popup {
        objectName: "savingOverlay"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: home.isSaving
        background: Rectangle { color: "#66000000" }
        Spinner { anchors.centerIn: parent }
    }

    // A tap outside the search field, on the page or on the heading bar, takes the keyboard
    // focus away from it. It goes to an item of its own: the page is a focus scope that would
    // hand it straight back to the field.
    function leaveSearch() {
        if (search.activeFocus)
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
