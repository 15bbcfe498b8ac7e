// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// One row of the home list: the site's icon (a globe without one), the username and the site.
ItemDelegate {
    id: row

    required property int index
    required property string site
    required property string username
    required property var faviconUrl

    width: ListView.view.width
    height: 64
    Accessible.name: row.username + ", " + row.site
    Accessible.selectable: true
    Accessible.selected: ListView.isCurrentItem

    contentItem: RowLayout { // qmllint disable deferred-property-id
        spacing: 14
        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: row.Material.dividerColor
            Image {
                id: favicon
                objectName: "favicon"
                anchors.centerIn: parent
                width: 24; height: 24
                asynchronous: true
                cache: true
                fillMode: Image.PreserveAspectFit
                // Through the app's icon cache: capped, verified, kept on disk.
                source: row.faviconUrl ? "image://siteicon/" + encodeURIComponent(row.faviconUrl) : ""
                sourceSize.width: 48; sourceSize.height: 48
                visible: status === Image.Ready
            }
            Image {
                anchors.centerIn: parent
                width: 24; height: 24
                source: "qrc:/Quillbox/icons/globe.svg"
                sourceSize.width: 48; sourceSize.height: 48
                visible: favicon.status !== Image.Ready
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: row.username
                textFormat: Text.PlainText // a stored text, never markup
                font.pixelSize: 21
                elide: Label.ElideRight
                maximumLineCount: 1
            }
            Label {
                Layout.fillWidth: true
                text: row.site
                textFormat: Text.PlainText
                opacity: 0.7
                elide: Label.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
