// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls // StackView, attached: qmllint 6.4 does not see that use
import Quillbox

// The start-up gate: waits for the account service, then replaces itself with the home or the
// login route, so that going back never returns here.
WaitingPage {
    id: page
    objectName: "checkUserPage"

    CheckUserState {
        services: AppServices
        id: gate
        onDecided: route => page.StackView.view.replaceNamed(route)
    }

    Component.onCompleted: gate.start()
}
