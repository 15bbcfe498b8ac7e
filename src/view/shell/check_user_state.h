// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The start-up gate: asks whether somebody is signed in and names the route to show instead.

#include "view/shell/screen_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CheckUserState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
public:
    using ScreenState::ScreenState;

    // Asks the account service in a later step of the event loop, so that the waiting page has
    // been shown before the answer can replace it. Emits decided() once.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void decided(const QString &route);

private:
    bool m_started = false;
};
