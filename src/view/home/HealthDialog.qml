// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillbox
import Quillbox.Theme

// Password health, from the drawer: the entries whose passwords are weak, used for several
// entries or found in known breaches, worst first. Choosing one opens it to be changed. It shows
// at once what is known and fills in; the breach check is asked for once, with what it sends.
Dialog {
    id: dialog
    objectName: "healthDialog"

    required property HealthState health
    signal entryRequested(string id)

    // The entries under each filter: all with a finding, weak, reused, breached.
    function countOf(filter: int): int {
        return [dialog.health.issueCount, dialog.health.weakCount, dialog.health.reusedCount,
                dialog.health.breachedCount][filter]
    }

    // Centred on whole pixels: half a pixel off, the style draws slivers along its edges.
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 32, 560)
    height: parent.height - 32
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.CloseOnEscape
    title: qsTr("Password health")
    onOpened: {
        list.keepHeadShown = false
        list.contentY = list.originY // the head first
        dialog.health.viewOpened()
    }
    onClosed: dialog.health.viewClosed()

    // One list, its head (the summary, the breach question, the filters) scrolling with it, so
    // that the smallest window still shows the entries.
    ListView {
        id: list
        objectName: "healthList"
        anchors.fill: parent
        clip: true
        model: dialog.health.rows
        // No row is current: a current row would scroll the head out of view.
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // The head is shown whole while it changes size, until the user scrolls.
        property bool keepHeadShown: false
        onOriginYChanged: if (keepHeadShown) contentY = originY
        onMovementStarted: keepHeadShown = false

        // qmllint disable unqualified
        header: ColumnLayout {
            width: ListView.view.width
            spacing: 10
            Label {
                objectName: "healthSummary"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: dialog.health.loadFailed ? qsTr("Your passwords could not be loaded, so their health is not known.")
                    : !dialog.health.hasReport ? qsTr("Looking at your passwords…")
                    : dialog.health.entryCount === 0 ? qsTr("No passwords yet!")
                    : dialog.health.issueCount === 0 ? qsTr("None of your %1 passwords is weak, reused or known from a breach.").arg(dialog.health.entryCount)
                    : qsTr("%1 of %2 passwords need attention.").arg(dialog.health.issueCount).arg(dialog.health.entryCount)
            }

            // Asked once: nothing leaves the device before the answer is yes.
            Frame {
                objectName: "breachQuestion"
                Layout.fillWidth: true
                visible: dialog.health.breachConsent === HealthState.NotAsked
                // Answered, the question goes and the head shrinks: the view shows the head again,
                // or the status line that takes its place would be cut at the top (its buttons
                // were scrolled to in a small window).
                onVisibleChanged: if (!visible && dialog.opened) list.keepHeadShown = true
                ColumnLayout {
                    anchors.fill: parent
                    spacing: 6
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Check for passwords found in known breaches?")
                        font.weight: 600
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: AppTheme.current.hintText
                        text: qsTr("For each password, Quillbox sends only the first 5 characters of its SHA-1 hash to "
                                   + "%1. The service answers with every breached hash that "
                                   + "starts with them, and the match is made on this device: your passwords and their "
                                   + "whole hashes never leave it.").arg(dialog.health.breachHost)
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        TextButton {
                            objectName: "declineBreachCheck"
                            text: qsTr("Not now")
                            onClicked: dialog.health.declineBreachCheck()
                        }
                        TextButton {
                            objectName: "allowBreachCheck"
                            text: qsTr("Check")
                            outlined: true
                            onClicked: dialog.health.allowBreachCheck()
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: dialog.health.breachConsent !== HealthState.NotAsked
                Label {
                    objectName: "breachStatus"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: AppTheme.current.hintText
                    text: dialog.health.breachConsent === HealthState.Declined ? qsTr("Breaches are not checked.")
                                                                                : dialog.health.breachStatus
                }
                TextButton {
                    objectName: "checkBreachesButton"
                    visible: !dialog.health.isCheckingBreaches
                    text: dialog.health.breachConsent === HealthState.Declined ? qsTr("Check for breaches") : qsTr("Check again")
                    onClicked: {
                        if (dialog.health.breachConsent === HealthState.Declined)
                            dialog.health.allowBreachCheck()
                        else
                            dialog.health.checkBreachesAgain()
                    }
                }
                TextButton {
                    objectName: "stopBreachChecks"
                    visible: dialog.health.breachConsent === HealthState.Allowed
                    text: qsTr("Turn off")
                    onClicked: dialog.health.declineBreachCheck()
                }
            }
            ProgressBar {
                objectName: "breachProgress"
                Layout.fillWidth: true
                visible: dialog.health.isCheckingBreaches && dialog.health.breachConsent === HealthState.Allowed
                value: dialog.health.breachProgress
                Accessible.name: qsTr("Checking against known breaches")
            }

            // The filters, each with its count; the count goes under the word so that four fit the
            // narrowest window.
            TabBar {
                id: filters
                objectName: "healthFilters"
                Layout.fillWidth: true
                currentIndex: dialog.health.filter
                onCurrentIndexChanged: dialog.health.filter = currentIndex
                Repeater {
                    model: [qsTr("All"), qsTr("Weak"), qsTr("Reused"), qsTr("Breached")]
                    TabButton {
                        id: tab
                        required property string modelData
                        required property int index
                        readonly property int count: dialog.countOf(tab.index) // qmllint disable unqualified
                        leftPadding: 2
                        rightPadding: 2
                        text: tab.modelData + " (" + tab.count + ")"
                        Accessible.name: tab.modelData + ", " + tab.count
                        contentItem: Column {
                            spacing: 0
                            Label {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: tab.modelData
                                // A long word (in German, say) takes a smaller size before it is cut.
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 10
                                elide: Text.ElideRight
                                color: tab.checked ? AppTheme.current.accentText : tab.Material.foreground
                            }
                            Label {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: tab.count
                                font.pixelSize: 12
                                color: AppTheme.current.hintText
                            }
                        }
                    }
                }
            }
            Item { implicitHeight: 2 }
        }

        footer: Item {
            width: ListView.view.width
            implicitHeight: 64
            Spinner {
                anchors.centerIn: parent
                visible: !dialog.health.hasReport && !dialog.health.loadFailed // qmllint disable unqualified
            }
            Label {
                objectName: "healthEmpty"
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: dialog.health.hasReport && list.count === 0 && dialog.health.entryCount > 0 // qmllint disable unqualified
                text: qsTr("Nothing here.")
                color: AppTheme.current.hintText
            }
        }
        // qmllint enable unqualified

        delegate: ItemDelegate {
            id: row
            required property var modelData
            width: ListView.view.width
            Accessible.name: row.modelData.site + ", " + row.modelData.username + ": " + row.modelData.findings
            onClicked: dialog.entryRequested(row.modelData.id) // qmllint disable unqualified
            contentItem: ColumnLayout {
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: row.modelData.site + " — " + row.modelData.username
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.weight: 500
                }
                Label {
                    Layout.fillWidth: true
                    text: row.modelData.findings
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: AppTheme.current.hintText
                }
            }
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        TextButton {
            objectName: "healthCloseButton"
            Layout.margins: 8
            text: qsTr("Close")
            onClicked: dialog.close()
        }
    }
}
