// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The dim layer behind a modal dialog or the drawer. The style's own turns light grey on the
// dark theme, where it lightens the page instead of dimming it.
Rectangle {
    color: "#80000000"
}
