// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// A dialog made from its file the first time it is asked for, then kept: dialog() makes it (with
// `properties` as its initial properties) and answers it; `item` is null until then. It takes
// the whole of the item it is placed in, which becomes the dialog's parent.
Loader {
    id: loader

    // The dialog's file, and its initial properties (its required ones among them).
    property url file
    property var properties: ({})
    // Whether the dialog is made and showing.
    readonly property bool showing: item !== null && item.visible // qmllint disable type

    anchors.fill: parent

    function dialog() {
        if (status === Loader.Null)
            setSource(file, Object.assign({ parent: loader }, properties))
        return item
    }
}
