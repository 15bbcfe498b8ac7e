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
    // As wide as its widest item, where that is wider than the style's menu (in German), on
    // whole pixels.
    width: Math.ceil(Math.max(implicitWidth, leftPadding + rightPadding
                              + Math.max(viewItem.implicitWidth, copyUsernameItem.implicitWidth,
                                         copyPasswordItem.implicitWidth, deleteItem.implicitWidth)))

    signal viewRequested(int row)
    signal deleteRequested(int row)
    signal copyUsernameRequested(int row)
    signal copyPasswordRequested(int row)

    MenuItem {
        id: viewItem
        objectName: "viewItem"
        text: qsTr("View")
        onTriggered: menu.viewRequested(menu.row)
    }
    MenuItem {
        id: copyUsernameItem
        objectName: "copyUsernameItem"
        text: qsTr("Copy username")
        onTriggered: menu.copyUsernameRequested(menu.row)
    }
    MenuItem {
        id: copyPasswordItem
        objectName: "copyPasswordItem"
        text: qsTr("Copy password")
        onTriggered: menu.copyPasswordRequested(menu.row)
    }
    MenuItem {
        id: deleteItem
        objectName: "deleteItem"
        text: qsTr("Delete")
        // The item's own label, in the error colour: same indent as "View".
        Material.foreground: AppTheme.current.errorText
        onTriggered: menu.deleteRequested(menu.row)
    }
}
