// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import Quillbox.Theme

// A route's page. Only pages (and the window behind them) take the theme's page colour, faded
// over the theme's change duration: menus, dialogs and the drawer keep the style's own surfaces,
// which a black page colour would hide.
Page {
    background: Rectangle {
        color: AppTheme.current.pageBackground
        Behavior on color { ColorAnimation { duration: AppTheme.changeDuration } }
    }
}
