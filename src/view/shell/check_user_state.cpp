// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/shell/check_user_state.h"

#include "services/auth_service.h"

#include <QCoroTask>

void CheckUserState::start()
{
    if (m_started)
        return;
    m_started = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The gate may be gone by the time the answer arrives; then nobody is told.
            QCoro::connect(app().authService().isLoggedIn(), this, [this](bool loggedIn) {
                Q_EMIT decided(loggedIn ? QStringLiteral("/home") : QStringLiteral("/login"));
            });
        },
        Qt::QueuedConnection);
}
