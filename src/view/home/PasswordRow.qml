// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Quillbox.Theme

// One row of the home list: the site's icon (a globe without one), the username and the site.
// The selected row is filled with a tint of the accent and marked at its leading edge; a row
// under the pointer takes a light grey tint only, so that the two never look alike.
ItemDelegate {
    id: row

    required property int index
    required property string entryId
    required property string site
    required property string username
    required property var faviconUrl
    // Rows of the style's density (the wide window's), or the touch-sized ones of the narrow one.
    property bool dense: false
    // Room kept free at the trailing edge (under the list's scroll bar).
    property real trailingSpace: 0
    readonly property bool selected: ListView.isCurrentItem

    width: ListView.view.width
    height: dense ? Material.delegateHeight + 8 : 64
    hoverEnabled: true
    rightPadding: 16 + trailingSpace
    Accessible.name: row.username + ", " + row.site
    Accessible.selectable: true
    Accessible.selected: row.selected

    background: Rectangle {
        objectName: "rowBackground"
        readonly property color tint: row.selected ? row.Material.accent : row.Material.foreground
        // The accent at a strength the row's texts keep their contrast on; the foreground faintly.
        color: row.selected ? Qt.rgba(tint.r, tint.g, tint.b, row.Material.theme === Material.Dark ? 0.45 : 0.2)
             : row.hovered ? Qt.rgba(tint.r, tint.g, tint.b, row.Material.theme === Material.Dark ? 0.1 : 0.06)
             : "transparent"
        // The style's press feedback.
        Ripple {
            width: parent.width
            height: parent.height
            clip: visible
            pressed: row.pressed
            anchor: row
            active: row.down
            color: row.Material.rippleColor
        }
        // In the accent's shade that keeps 3:1 and more on the page and on the fill.
        Rectangle {
            objectName: "selectionMark"
            visible: row.selected
            width: 4
            height: parent.height
            color: AppTheme.current.accentText
        }
    }

    // (Room is left in the row's layout for what a later row may show after the texts.)
    contentItem: RowLayout { // qmllint disable deferred-property-id
        spacing: row.dense ? 12 : 14
        Rectangle {
            readonly property int side: row.dense ? 32 : 40
            Layout.preferredWidth: side
            Layout.preferredHeight: side
            radius: side / 2
            color: row.Material.dividerColor
            Image {
                id: favicon
                objectName: "favicon"
                anchors.centerIn: parent
                width: row.dense ? 20 : 24; height: width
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
                width: row.dense ? 20 : 24; height: width
                source: "qrc:/Quillbox/icons/globe.svg"
                sourceSize.width: 48; sourceSize.height: 48
                visible: favicon.status !== Image.Ready
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: row.dense ? 0 : 2
            Label {
                Layout.fillWidth: true
                text: row.username
                textFormat: Text.PlainText // a stored text, never markup
                font.pixelSize: row.dense ? 16 : 21
                elide: Label.ElideRight
                maximumLineCount: 1
            }
            Label {
                Layout.fillWidth: true
                text: row.site
                textFormat: Text.PlainText
                font.pixelSize: row.dense ? 13 : 14
                opacity: 0.7
                elide: Label.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
