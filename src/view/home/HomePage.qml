import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox

// The home route: the vault of the signed-in user. Its state (and so its vault state) lives
// exactly as long as this visit of "/home".
Page {
    id: page
    objectName: "homePage"

    HomeState { id: home }

    header: ToolBar {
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
        visible: emptyLabel.visible && home.loadFailed
        text: "Your passwords could not be loaded. Nothing was changed; try again later."
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 13
        color: Qt.rgba(page.Material.foreground.r, page.Material.foreground.g,
                       page.Material.foreground.b, 0.6) // AA contrast, as FormField
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        visible: !home.isLoading && !home.isEmpty
        spacing: 8

        TextField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: "Search"
            placeholderTextColor: Qt.rgba(page.Material.foreground.r, page.Material.foreground.g,
                                          page.Material.foreground.b, 0.6) // AA contrast, as FormField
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
                sourceSize: Qt.size(44, 44)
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
            highlight: Rectangle { color: page.Material.listHighlightColor }
            readonly property bool hasSelection: currentIndex >= 0 && currentIndex < count
            Keys.onReturnPressed: if (hasSelection) page.openEntry(currentIndex)
            Keys.onEnterPressed: if (hasSelection) page.openEntry(currentIndex)
            // A new set of rows (a change of the vault) drops the selection.
            Connections {
                target: home.entries
                function onModelReset() { list.currentIndex = -1 }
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
            delegate: ItemDelegate {
                id: row
                required property int index
                onClicked: page.openEntry(row.index)
                onPressAndHold: {
                    const at = row.mapToItem(page, row.pressX, row.pressY)
                    entryMenu.row = row.index
                    // Its top-left corner at the press, moved inside the window when needed.
                    entryMenu.x = Math.min(at.x, page.width - entryMenu.width)
                    entryMenu.y = Math.min(at.y, page.height - entryMenu.height)
                    entryMenu.open()
                }
                required property string site
                required property string username
                required property var faviconUrl
                width: ListView.view.width
                height: 64
                Accessible.name: row.username + ", " + row.site
                contentItem: RowLayout {
                    spacing: 14
                    Rectangle {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        radius: 20
                        color: page.Material.dividerColor
                        Image {
                            id: favicon
                            objectName: "favicon"
                            anchors.centerIn: parent
                            width: 24; height: 24
                            asynchronous: true
                            cache: true
                            fillMode: Image.PreserveAspectFit
                            source: row.faviconUrl ? row.faviconUrl : ""
                            visible: status === Image.Ready
                        }
                        Image {
                            anchors.centerIn: parent
                            width: 24; height: 24
                            source: "qrc:/Quillbox/icons/globe.svg"
                            sourceSize: Qt.size(48, 48)
                            visible: favicon.status !== Image.Ready
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: row.username
                            font.pixelSize: 21
                            elide: Label.ElideRight
                            maximumLineCount: 1
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.site
                            opacity: 0.7
                            elide: Label.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }

    function openNew() {
        entryForm.form.openNew()
        entryForm.open()
    }

    // Keyboard. Escape also closes the topmost dialog (their own close policy).
    readonly property bool dialogOpen: entryForm.visible || deleteDialog.visible || entryMenu.visible
                                       || drawer.visible
    readonly property bool textSelected: Window.activeFocusItem !== null
                                         && Window.activeFocusItem.selectedText !== undefined
                                         && Window.activeFocusItem.selectedText.length > 0
    Shortcut {
        sequences: [StandardKey.Find]
        enabled: !page.dialogOpen
        onActivated: {
            search.forceActiveFocus()
            search.selectAll()
        }
    }
    Shortcut {
        sequence: "Escape"
        enabled: !page.dialogOpen && search.text.length > 0
        onActivated: search.clear()
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: !page.dialogOpen
        onActivated: page.openNew()
    }
    Shortcut {
        sequence: "Ctrl+B"
        enabled: !page.dialogOpen && list.hasSelection
        onActivated: home.copyUsernameAt(list.currentIndex)
    }
    Shortcut {
        sequences: [StandardKey.Copy]
        enabled: !page.dialogOpen && list.hasSelection && !page.textSelected
        onActivated: home.copyPasswordAt(list.currentIndex)
    }
    Shortcut {
        sequence: "Ctrl+L"
        enabled: !entryForm.visible && !deleteDialog.visible
        onActivated: drawer.logout()
    }

    function openEntry(row) {
        if (home.openEntry(row, entryForm.form))
            entryForm.open()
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
            contentItem: Label {
                text: "Delete"
                color: page.Material.theme === Material.Dark ? page.Material.color(Material.Red) : page.Material.color(Material.Red, Material.Shade800) // AA on both
                leftPadding: 16
                verticalAlignment: Text.AlignVCenter
            }
            onTriggered: {
                home.logEntryAction("Delete Password", entryMenu.row)
                deleteDialog.entryId = home.entryIdAt(entryMenu.row)
                deleteDialog.open()
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property string entryId
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 400)
        modal: true
        header: Label {
            text: "Are you sure want to delete password?"
            font.pixelSize: 18
            font.bold: true
            padding: 20
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            width: deleteDialog.width
        }
        footer: RowLayout {
            Button {
                objectName: "deleteCancelButton"
                Layout.margins: 12
                text: "Cancel"
                font.capitalization: Font.MixedCase
                flat: true
                onClicked: deleteDialog.close()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "deleteConfirmButton"
                Layout.margins: 12
                text: "Confirm"
                font.capitalization: Font.MixedCase
                highlighted: true
                onClicked: home.deleteEntry(deleteDialog.entryId)
            }
        }
        Connections {
            target: home
            function onDeleteFinished() { deleteDialog.close() }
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

    PasswordForm {
        id: entryForm
        home: home
    }

    DrawerView {
        id: drawer
        home: home
        navigator: page.StackView.view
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

    // A tap outside the search field takes the keyboard focus away from it.
    TapHandler {
        onTapped: if (search.activeFocus) page.forceActiveFocus()
    }
}
