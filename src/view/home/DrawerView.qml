// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// The side drawer: who is signed in, the length of generated passwords, and Logout.
Drawer {
    id: drawer

    function logout() { drawerState.logout() }
    objectName: "drawer"

    required property HomeState home
    required property HealthState health
    required property Item navigator
    // The protection dialog, in this mode (VaultDialogState.Mode).
    signal protectionRequested(int mode)
    signal importRequested()
    signal healthRequested()
    signal exportRequested()
    signal shortcutsRequested()

    width: Math.min(parent.width * 0.8, 340)
    Overlay.modal: Scrim {}
    height: parent.height

    DrawerState {
        services: AppServices
        id: drawerState
        onRouteRequested: (route, mode) => drawer.navigator.go(route, mode)
    }
    onAboutToShow: {
        drawerState.open(drawer.home)
        drawer.health.drawerOpened()
    }
    onClosed: drawer.health.drawerClosed()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.margins: 16
            Layout.fillWidth: true
            spacing: 14
            Image {
                Accessible.ignored: true
                source: "qrc:/Quillbox/icons/person.svg"
                sourceSize.width: 64; sourceSize.height: 64
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "profileName"
                    Layout.fillWidth: true
                    text: drawer.home.profileName
                    font.pixelSize: 20
                    font.bold: true
                    color: AppTheme.current.titleMediumColor
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "profileEmailInDrawer"
                    Layout.fillWidth: true
                    text: drawer.home.profileEmail
                    font.pixelSize: 14
                    elide: Text.ElideMiddle
                }
            }
        }

        MenuSeparator { Layout.fillWidth: true }

        // A short window scrolls these, and keeps Logout in its place at the bottom.
        ScrollView {
            id: items
            objectName: "drawerItems"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: items.availableWidth
                spacing: 0

                ItemDelegate {
                    Layout.fillWidth: true
                    Accessible.name: qsTr("Password length")
                    contentItem: ColumnLayout { // qmllint disable deferred-property-id
                        spacing: 2
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            // In a narrow drawer the label gives way (down to 14 px) before the field and
                            // its button would leave the drawer.
                            Label {
                                objectName: "lengthLabel"
                                Layout.fillWidth: true
                                Layout.maximumWidth: implicitWidth
                                text: qsTr("Password Length: ")
                                font.pixelSize: 20
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 14
                                elide: Text.ElideRight
                            }
                            TextField {
                                id: lengthField
                                objectName: "lengthField"
                                Layout.preferredWidth: 30
                                readOnly: !drawerState.isEditingLength
                                inputMethodHints: Qt.ImhDigitsOnly
                                // Only digits get in; the rule itself is checked on Save.
                                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                                text: drawerState.lengthText
                                onTextEdited: drawerState.lengthText = text
                                // Enter saves, as the button does.
                                onAccepted: if (drawerState.isEditingLength) drawerState.editOrSave()
                                Accessible.name: qsTr("Password length")
                                Accessible.description: qsTr("Length of the auto generated password")
                                font.pixelSize: 20
                                font.weight: 500
                                color: AppTheme.current.titleMediumColor
                                topPadding: 0; bottomPadding: 0; leftPadding: 0; rightPadding: 0
                                background: Rectangle {
                                    color: "transparent"
                                    border.width: drawerState.isEditingLength ? 1 : 0
                                    border.color: drawerState.lengthInvalid ? drawer.Material.color(Material.Red)
                                                                            : drawer.Material.hintTextColor
                                    radius: 3
                                }
                            }
                            ToolButton {
                                objectName: "lengthButton"
                                icon.source: drawerState.isEditingLength ? "qrc:/Quillbox/icons/check-circle.svg"
                                                                         : "qrc:/Quillbox/icons/edit.svg"
                                icon.color: drawer.Material.foreground
                                ToolTip.text: drawerState.isEditingLength ? qsTr("Save") : qsTr("Edit")
                                Accessible.name: drawerState.isEditingLength ? qsTr("Save the length") : qsTr("Edit the length")
                                ToolTip.visible: hovered
                                // Edit puts the cursor in the field, its number selected to be typed over.
                                onClicked: {
                                    const starting = !drawerState.isEditingLength
                                    drawerState.editOrSave()
                                    if (starting) {
                                        lengthField.forceActiveFocus()
                                        lengthField.selectAll()
                                    }
                                }
                            }
                        }
                        Notice {
                            objectName: "lengthMessage"
                            Layout.fillWidth: true
                            text: drawerState.lengthError
                            label.color: AppTheme.current.errorText
                            label.font.pixelSize: 12
                        }
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("Length of the auto generated password")
                            opacity: 0.7
                            wrapMode: Text.Wrap
                        }
                    }
                }

                MenuSeparator { Layout.fillWidth: true }

                ItemDelegate {
                    id: healthButton
                    objectName: "healthButton"
                    Layout.fillWidth: true
                    text: qsTr("Password health")
                    // The count of entries that need attention, quietly beside the words.
                    Accessible.name: drawer.health.issueCount > 0 ? (drawer.health.issueCount === 1 ? qsTr("Password health, 1 issue")
                                                                     : qsTr("Password health, %1 issues").arg(drawer.health.issueCount))
                                                                  : qsTr("Password health")
                    onClicked: drawer.healthRequested()
                    contentItem: RowLayout { // qmllint disable deferred-property-id
                        spacing: 8
                        Label {
                            Layout.fillWidth: true
                            text: healthButton.text
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            objectName: "healthBadge"
                            visible: drawer.health.issueCount > 0
                            Layout.preferredHeight: 22
                            Layout.preferredWidth: Math.max(22, badgeText.implicitWidth + 12)
                            radius: 11
                            color: "transparent"
                            border.width: 1
                            border.color: drawer.Material.hintTextColor
                            Label {
                                id: badgeText
                                anchors.centerIn: parent
                                text: drawer.health.issueCount
                                font.pixelSize: 12
                                color: AppTheme.current.hintText
                            }
                        }
                    }
                }
                ItemDelegate {
                    objectName: "importButton"
                    Layout.fillWidth: true
                    text: qsTr("Import…")
                    onClicked: drawer.importRequested()
                }
                ItemDelegate {
                    objectName: "exportButton"
                    Layout.fillWidth: true
                    text: qsTr("Export…")
                    onClicked: drawer.exportRequested()
                }
                ItemDelegate {
                    objectName: "protectButton"
                    Layout.fillWidth: true
                    visible: !AppServices.vault.isProtected
                    text: qsTr("Protect with a passphrase…")
                    icon.source: "qrc:/Quillbox/icons/lock.svg"
                    onClicked: drawer.protectionRequested(VaultDialogState.Protect)
                }
                ItemDelegate {
                    objectName: "lockButton"
                    Layout.fillWidth: true
                    visible: AppServices.vault.isProtected
                    text: qsTr("Lock")
                    icon.source: "qrc:/Quillbox/icons/lock.svg"
                    onClicked: AppServices.vault.lock()
                }
                ItemDelegate {
                    objectName: "changePassphraseButton"
                    Layout.fillWidth: true
                    visible: AppServices.vault.isProtected
                    text: qsTr("Change passphrase…")
                    onClicked: drawer.protectionRequested(VaultDialogState.ChangePassphrase)
                }
                ItemDelegate {
                    objectName: "unprotectButton"
                    Layout.fillWidth: true
                    visible: AppServices.vault.isProtected
                    text: qsTr("Turn off protection…")
                    onClicked: drawer.protectionRequested(VaultDialogState.Unprotect)
                }

                ItemDelegate {
                    objectName: "shortcutsButton"
                    Layout.fillWidth: true
                    text: qsTr("Keyboard shortcuts")
                    onClicked: drawer.shortcutsRequested()
                }
            }
        }

        MenuSeparator { Layout.fillWidth: true }

        Label {
            objectName: "logoutButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 24
            text: qsTr("Logout")
            color: AppTheme.current.errorText
            font.pixelSize: 20
            font.weight: 500
            Accessible.ignored: true // read as the button inside it
            TapHandler { onTapped: drawer.logout() }
            // A text cannot present itself as a button to assistive technology; this item does,
            // and takes the keyboard focus for it.
            font.underline: logoutFocus.activeFocus // the keyboard focus, visible
            Item {
                id: logoutFocus
                anchors.fill: parent
                activeFocusOnTab: true
                Keys.onReturnPressed: drawer.logout()
                Keys.onEnterPressed: drawer.logout()
                Keys.onSpacePressed: drawer.logout()
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Logout")
                Accessible.onPressAction: drawer.logout()
            }
        }
    }
}
