// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// The vault screen's list side: the search, the entries, what is said when there are none or
// some could not be read, and the button that adds one.
Item {
    id: area
    objectName: "listArea"

    required property HomeState home
    readonly property alias search: search
    readonly property alias list: list
    readonly property bool hasSelection: list.hasSelection
    // Rows of the style's density, for a desktop-wide window.
    property bool dense: false
    // The id of the entry shown beside the list ("" for none): while `followsShown` (the wide
    // window) the selection is that entry's row, or none when the list does not show it, so that
    // a row is highlighted exactly while its entry is shown.
    property string shownEntryId: ""
    property bool followsShown: false

    signal selected(int row) // the list's selection moved to `row`
    signal entryActivated(int row)
    signal entryMenuRequested(Item row, real pressX, real pressY)
    signal deleteRequested(int row)
    signal newRequested()
    signal tapped() // on the list, which takes the press before the page can see it

    Spinner {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        visible: area.home.isLoading
    }

    Label {
        id: emptyLabel
        objectName: "emptyLabel"
        anchors.centerIn: parent
        visible: !area.home.isLoading && area.home.isEmpty
        text: qsTr("No passwords yet!")
        font.pixelSize: 16
    }

    // A failed load also shows an empty list; this says the vault itself may not be empty.
    Label {
        objectName: "loadFailedLabel"
        anchors.top: emptyLabel.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, parent.width - 32)
        visible: emptyLabel.visible && (area.home.loadFailed || area.home.unreadableEntries > 0)
        text: area.home.loadFailed ? qsTr("Your passwords could not be loaded. Nothing was changed; try again later.")
                                   : unreadableLabel.text
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 13
        color: AppTheme.current.hintText
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        visible: !area.home.isLoading && !area.home.isEmpty
        spacing: 8

        // Entries that could not be read are left in the vault and said, quietly.
        Label {
            id: unreadableLabel
            objectName: "unreadableLabel"
            Layout.fillWidth: true
            visible: area.home.unreadableEntries > 0
            text: area.home.unreadableEntries === 1 ? qsTr("1 entry could not be read and is not shown.")
                                                    : qsTr("%1 entries could not be read and are not shown.").arg(area.home.unreadableEntries)
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: AppTheme.current.hintText
        }

        TextField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: qsTr("Search")
            placeholderTextColor: AppTheme.current.hintText
            Accessible.name: qsTr("Search")
            leftPadding: 44
            rightPadding: matchCount.visible ? matchCount.width + 28 : 16
            onTextChanged: area.home.searchText = text
            Accessible.description: matchCount.visible ? matchCount.text : ""
            Keys.onDownPressed: {
                if (list.count > 0) {
                    list.forceActiveFocus()
                    list.currentIndex = 0
                }
            }
            // Home and End stay the text's; the pages go into the list.
            Keys.onPressed: event => {
                if ((event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) && list.count > 0) {
                    list.forceActiveFocus()
                    list.turnPage(event.key === Qt.Key_PageDown ? 1 : -1)
                    event.accepted = true
                }
            }
            background: Rectangle {
                implicitHeight: 44
                radius: height / 2
                color: "transparent"
                border.width: search.activeFocus ? 2 : 1
                border.color: search.activeFocus ? area.Material.accent : area.Material.hintTextColor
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
            Label {
                id: matchCount
                objectName: "matchCount"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                // The list itself stays empty and quiet when nothing matches; the field's count
                // says so.
                visible: area.home.searchText.length > 0 && !area.home.isLoading
                text: list.count === 0 ? qsTr("No matches")
                    : list.count === 1 ? qsTr("1 match") : qsTr("%Ln matches", "", list.count)
                font.pixelSize: 13
                color: AppTheme.current.hintText
                Accessible.ignored: true // the field's description
            }
        }

        ListView {
            id: list
            objectName: "passwordList"
            // Arrows move through the rows, Enter opens the selected one, Up from the first row
            // goes back to the search.
            keyNavigationEnabled: true
            currentIndex: -1
            // The rows draw their own selection; the selected one is kept clear of the add
            // button, which the footer leaves room for below the last row.
            highlightMoveDuration: 0
            highlightRangeMode: ListView.ApplyRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: height - footerItem.height
            footer: Item {
                width: list.width // qmllint disable unqualified
                height: addButton.height + addButton.anchors.bottomMargin // qmllint disable unqualified
            }
            readonly property bool hasSelection: currentIndex >= 0 && currentIndex < count
            property bool following: false // the selection is being set to the shown entry's row
            onCurrentIndexChanged: if (currentIndex >= 0 && !following) area.selected(currentIndex)
            // Moves the selection by the rows the view holds, down (1) or up (-1).
            function turnPage(direction) {
                if (currentIndex < 0) {
                    currentIndex = 0
                    return
                }
                const page = Math.max(1, Math.floor(height / currentItem.height))
                currentIndex = Math.max(0, Math.min(count - 1, currentIndex + direction * page))
            }
            Keys.onReturnPressed: if (hasSelection) area.entryActivated(currentIndex)
            Keys.onEnterPressed: if (hasSelection) area.entryActivated(currentIndex)
            // The selected row's menu, from the keyboard: the Menu key or Shift+F10; Delete
            // asks to delete it.
            Keys.onMenuPressed: if (hasSelection) area.entryMenuRequested(currentItem, 24, currentItem.height / 2)
            Keys.onDeletePressed: if (hasSelection) area.deleteRequested(currentIndex)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier && hasSelection) {
                    area.entryMenuRequested(currentItem, 24, currentItem.height / 2)
                    event.accepted = true
                    return
                }
                if (event.modifiers !== Qt.NoModifier || count === 0)
                    return
                event.accepted = true
                if (event.key === Qt.Key_Home) {
                    currentIndex = 0
                    positionViewAtBeginning()
                } else if (event.key === Qt.Key_End) {
                    currentIndex = count - 1
                    positionViewAtEnd() // the footer too: the last row above the add button
                } else if (event.key === Qt.Key_PageDown || event.key === Qt.Key_PageUp) {
                    turnPage(event.key === Qt.Key_PageDown ? 1 : -1)
                } else if (event.key === Qt.Key_Down && currentIndex < 0) {
                    currentIndex = 0 // (the view's own keys do not start from no selection)
                } else {
                    event.accepted = false
                }
            }
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Passwords")
            Accessible.description: count === 1 ? qsTr("1 entry") : qsTr("%1 entries").arg(count)
            // A change of the vault drops the selection, or puts it on the shown entry's row; a
            // new search does the same, and shows its first matches (the search cleared, the
            // shown entry among all the others).
            Connections {
                target: area.home.entries
                function onVaultChanged() { area.followShown() }
            }
            Connections {
                target: area.home
                function onSearchTextChanged() {
                    area.followShown()
                    if (area.home.searchText.length === 0 && list.hasSelection)
                        list.positionViewAtIndex(list.currentIndex, ListView.Center)
                    else
                        list.positionViewAtBeginning()
                }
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
            model: area.home.entries
            reuseItems: true
            // A bar to drag, there whenever the rows run past the view, with the rows' texts kept
            // out from under it.
            ScrollBar.vertical: ScrollBar {
                id: bar
                objectName: "listScrollBar"
                policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                Accessible.name: qsTr("Scroll through the passwords")
                // A handle tall enough to take in a vault of thousands, that stands out from
                // its track (3:1) in both themes.
                minimumSize: Math.min(1, 48 / Math.max(1, height))
                contentItem: Rectangle {
                    implicitWidth: 12
                    radius: 6
                    readonly property color ink: bar.Material.foreground
                    color: Qt.rgba(ink.r, ink.g, ink.b, bar.pressed ? 0.7 : bar.hovered ? 0.6 : 0.45)
                }
                background: Rectangle {
                    implicitWidth: 16
                    color: Qt.rgba(bar.Material.foreground.r, bar.Material.foreground.g, bar.Material.foreground.b, 0.06)
                }
            }
            TapHandler {
                onTapped: area.tapped()
            }
            delegate: PasswordRow {
                id: row
                dense: area.dense // qmllint disable unqualified
                trailingSpace: bar.visible ? bar.width : 0 // qmllint disable unqualified
                onClicked: area.entryActivated(row.index) // qmllint disable unqualified
                onPressAndHold: area.entryMenuRequested(row, row.pressX, row.pressY) // qmllint disable unqualified
            }
        }
    }

    // The selection follows the shown entry (when it does) or, with the rows' positions changed,
    // is dropped.
    function followShown() {
        list.following = true
        list.currentIndex = area.followsShown && area.shownEntryId ? area.home.rowOfEntry(area.shownEntryId) : -1
        list.following = false
    }
    onShownEntryIdChanged: if (followsShown) followShown()

    RoundButton {
        id: addButton
        objectName: "addButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        // Beside the list's scroll bar, not over it.
        anchors.rightMargin: bar.visible ? 20 + bar.width : 20
        width: 56; height: 56
        highlighted: true
        icon.source: "qrc:/Quillbox/icons/plus.svg"
        icon.color: area.Material.primaryHighlightedTextColor
        Accessible.name: qsTr("Add password")
        ToolTip.text: qsTr("Add password (Ctrl+N)")
        ToolTip.visible: hovered
        onClicked: area.newRequested()
    }
}
