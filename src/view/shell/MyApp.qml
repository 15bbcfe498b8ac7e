// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillbox
import Quillbox.Theme

// The application shell: the window, the themes and the route table.
ApplicationWindow {
    id: app
    objectName: "myApp"

    readonly property ThemeData theme: AppTheme.current
    // A switch of theme fades these colours over the theme's change duration.
    property color pageBackground: theme.pageBackground
    property color headingBarBackground: theme.headingBarBackground
    Behavior on pageBackground { ColorAnimation { duration: AppTheme.changeDuration } }
    Behavior on headingBarBackground { ColorAnimation { duration: AppTheme.changeDuration } }

    title: qsTr("Quillbox")
    width: 420
    height: 760
    minimumWidth: 320
    minimumHeight: 480
    visible: true
    color: pageBackground
    locale: Qt.locale("en_US") // qmllint disable type

    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.primary: headingBarBackground
    Material.accent: theme.primary

    // The start-up gate is built at once; every other screen is read from its file the first
    // time it is shown, so that start-up does not load the screens it may never show.
    Component { id: checkUserRoute; CheckUser {} }

    // A locked vault: the unlock screen replaces every other, and what they held goes with them.
    Connections {
        target: AppServices.vault
        function onLocked() { navigator.pushNamedRemovingAll("/unlock") }
    }
    Shortcut {
        sequence: "Ctrl+Shift+L"
        context: Qt.ApplicationShortcut
        enabled: AppServices.vault.isProtected && AppServices.vault.isOpen
        onActivated: AppServices.vault.lock()
    }

    Navigator {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        routes: ({
            "/": checkUserRoute,
            "/login": Qt.resolvedUrl("../auth/LoginPage.qml"),
            "/signup": Qt.resolvedUrl("../auth/SignUpPage.qml"),
            "/home": Qt.resolvedUrl("../home/HomePage.qml"),
            "/unlock": Qt.resolvedUrl("../auth/UnlockPage.qml")
        })
        // The vault's entries show only once it is open: "/home" waits behind the unlock screen
        // (which passes an unprotected vault straight on).
        redirect: name => name === "/home" && !AppServices.vault.isOpen ? "/unlock" : name
        initialItem: checkUserRoute
    }
}
