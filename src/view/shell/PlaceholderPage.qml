import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// Stands in for a screen that is not built yet: a heading bar and the route's name.
Page {
    id: page

    required property string routeName

    header: ToolBar {
        Label {
            anchors.fill: parent
            leftPadding: 16
            text: "Quillbox"
            font.pixelSize: 20
            elide: Label.ElideRight
            verticalAlignment: Qt.AlignVCenter
        }
    }

    Label {
        anchors.centerIn: parent
        text: page.routeName
        font.pixelSize: 18
    }
}
