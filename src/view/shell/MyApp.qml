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

    title: "Quillbox"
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

    Component { id: checkUserRoute; CheckUser {} }
    Component { id: loginRoute; LoginPage {} }
    Component { id: signUpRoute; SignUpPage {} }
    Component { id: homeRoute; HomePage {} }

    Navigator {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        routes: ({
            "/": checkUserRoute,
            "/login": loginRoute,
            "/signup": signUpRoute,
            "/home": homeRoute
        })
        initialItem: checkUserRoute
    }
}
