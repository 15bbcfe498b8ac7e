// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// How strong a password is, under its field: four bars and the level in words, so that it
// never relies on colour alone. Hidden while the field is empty. It advises; it never blocks.
ColumnLayout {
    id: meter

    property alias password: estimate.password
    // The person's own texts (username, e-mail, site), which make a password easy to guess.
    property alias userWords: estimate.userWords
    readonly property int level: estimate.level
    readonly property string levelName: estimate.levelName

    visible: estimate.level >= 0
    spacing: 2

    StrengthEstimate { id: estimate }

    // Graphics against the page need 3:1; the word itself is in the text colour.
    readonly property var levelColors: AppTheme.current.dark
        ? [meter.Material.color(Material.Red, Material.Shade300), meter.Material.color(Material.Orange, Material.Shade300),
           meter.Material.color(Material.LightGreen, Material.Shade400), meter.Material.color(Material.Green, Material.Shade300)]
        : [meter.Material.color(Material.Red, Material.Shade700), meter.Material.color(Material.Orange, Material.Shade900),
           meter.Material.color(Material.LightGreen, Material.Shade900), meter.Material.color(Material.Green, Material.Shade800)]

    // As many bars lit as the level is high, in its colour.
    function barColor(bar: int): color {
        return bar <= meter.level ? meter.levelColors[Math.max(meter.level, 0)] : meter.Material.dividerColor
    }
    readonly property var barColors: [barColor(0), barColor(1), barColor(2), barColor(3)]

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        Accessible.ignored: true
        Repeater {
            model: meter.barColors
            Rectangle {
                required property color modelData
                Layout.fillWidth: true
                implicitHeight: 4
                radius: 2
                color: modelData
            }
        }
    }
    Label {
        objectName: "strengthLabel"
        Layout.fillWidth: true
        text: qsTr("Strength: %1").arg(estimate.levelName)
        font.pixelSize: 12
        color: AppTheme.current.hintText
        Accessible.role: Accessible.StaticText
        Accessible.name: qsTr("Password strength: %1").arg(estimate.levelName)
    }
}
