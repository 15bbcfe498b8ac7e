import QtQuick
import QtQuick.Controls
import Quillbox

// A page with no heading bar whose only content is a centred spinner.
ScreenPage {
    Spinner {
        objectName: "waitingSpinner"
        anchors.centerIn: parent
        strokeWidth: 4
    }
}
