// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillbox.Theme

// A row's menu: view the entry of `row`, copy its username or password, or delete it.
Menu {
    id: menu
    objectName: "entryMenu"

    property int row: -1

    signal viewRequested(int row)
    signal deleteRequested(int row)
    signal copyUsernameRequested(int row)
    signal copyPasswordRequested(int row)

    MenuItem {
        objectName: "viewItem"
        text: qsTr("View")
        onTriggered: menu.viewRequested(menu.row)
    }
    MenuItem {
        objectName: "copyUsernameItem"
        text: qsTr("Copy username")
        onTriggered: menu.copyUsernameRequested(menu.row)
    }
    MenuItem {
        objectName: "copyPasswordItem"
        text: qsTr("Copy password")
        onTriggered: menu.copyPasswordRequested(menu.row)
    }
    MenuItem {
        objectName: "deleteItem"
        text: qsTr("Delete")
        // The item's own label, in the error colour: same indent as "View".
        Material.foreground: AppTheme.current.errorText
        onTriggered: menu.deleteRequested(menu.row)
    }
}
