// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls

// A scrolled form that follows the keyboard: the control taking the focus (by Tab, say) is
// scrolled into view, with a margin, when it lies past the view's edge.
ScrollView {
    id: scroller

    property real focusMargin: 16

    function reveal(item: Item) {
        const flick = scroller.contentItem as Flickable
        if (!flick || !item)
            return
        let at = item.parent
        while (at && at !== flick.contentItem)
            at = at.parent
        if (!at)
            return // not in this form
        const box = item.mapToItem(flick.contentItem, 0, 0, item.width, item.height)
        let y = flick.contentY
        if (box.y + box.height + scroller.focusMargin > y + flick.height)
            y = box.y + box.height + scroller.focusMargin - flick.height
        if (box.y - scroller.focusMargin < y)
            y = box.y - scroller.focusMargin
        flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, y))
    }

    Connections {
        target: scroller.Window.window
        function onActiveFocusItemChanged() {
            scroller.reveal(scroller.Window.activeFocusItem)
        }
    }
}
