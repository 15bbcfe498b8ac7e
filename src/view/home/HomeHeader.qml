// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox

// The vault screen's heading bar: the drawer's button, the app's name and the signed-in
// address.
ToolBar {
    id: bar

    required property HomeState home

    signal menuClicked()
    signal tapped()

    TapHandler {
        onTapped: bar.tapped()
    }
    ToolButton {
        id: drawerButton
        objectName: "drawerButton"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        icon.source: "qrc:/Quillbox/icons/menu.svg"
        icon.color: bar.Material.toolTextColor
        Accessible.name: qsTr("Menu")
        ToolTip.text: qsTr("Menu")
        ToolTip.visible: hovered
        onClicked: bar.menuClicked()
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: drawerButton.width + 8
        spacing: 0
        Item { Layout.fillHeight: true }
        Label {
            text: qsTr("Quillbox")
            font.pixelSize: 20
            font.bold: true
            color: bar.Material.toolTextColor
        }
        Label {
            objectName: "profileEmail"
            text: bar.home.profileEmail
            visible: text.length > 0
            font.pixelSize: 14
            color: bar.Material.toolTextColor
            elide: Label.ElideRight
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
    }
}
