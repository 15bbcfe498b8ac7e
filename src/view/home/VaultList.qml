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
            onTextChanged: area.home.searchText = text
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
        }

        ListView {
            id: list
            objectName: "passwordList"
            // Arrows move through the rows, Enter opens the selected one, Up from the first row
            // goes back to the search.
            keyNavigationEnabled: true
            currentIndex: -1
            highlightMoveDuration: 0
            highlight: Rectangle { color: area.Material.listHighlightColor } // qmllint disable unqualified
            readonly property bool hasSelection: currentIndex >= 0 && currentIndex < count
            onCurrentIndexChanged: if (currentIndex >= 0) area.selected(currentIndex)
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
                }
            }
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Passwords")
            Accessible.description: count === 1 ? qsTr("1 entry") : qsTr("%1 entries").arg(count)
            // A change of the vault drops the selection.
            Connections {
                target: area.home.entries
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
            model: area.home.entries
            reuseItems: true
            ScrollIndicator.vertical: ScrollIndicator {}
            TapHandler {
                onTapped: area.tapped()
            }
            delegate: PasswordRow {
                id: row
                onClicked: area.entryActivated(row.index) // qmllint disable unqualified
                onPressAndHold: area.entryMenuRequested(row, row.pressX, row.pressY) // qmllint disable unqualified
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
        icon.color: area.Material.primaryHighlightedTextColor
        Accessible.name: qsTr("Add password")
        ToolTip.text: qsTr("Add password")
        ToolTip.visible: hovered
        onClicked: area.newRequested()
    }
}
