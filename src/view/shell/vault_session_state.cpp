// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/shell/vault_session_state.h"

#include "platform/clipboard.h"
#include "services/vault_session.h"

#include <QCoreApplication>
#include <QEvent>

// Relays the vault session to QML: the getters and lock() forward to it, its signals are emitted
// again, and input seen by an application-wide event filter is reported to it as activity. The
// application object has to exist first. The session and clipboard are held by reference, so both
// must outlive their use here.
VaultSessionState::VaultSessionState(VaultSession &session, SecretClipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    connect(&session, &VaultSession::changed, this, &VaultSessionState::changed);
    // (Direct: the copied password is gone before the screens are told.)
    connect(&session, &VaultSession::locked, this, [this, &clipboard] {
        clipboard.clearIfStillOurs();
        Q_EMIT locked();
    });
    // Any input to any window of the app counts as activity.
    QCoreApplication::instance()->installEventFilter(this);
}

bool VaultSessionState::isOpen() const
{
    return m_session.isOpen();
}

bool VaultSessionState::isProtected() const
{
    return m_session.isProtected();
}

bool VaultSessionState::hasNewRecoveryCode() const
{
    return m_session.hasNewRecoveryCode();
}

void VaultSessionState::lock()
{
    m_session.lock();
}

bool VaultSessionState::eventFilter(QObject *watched, QEvent *event)
{
    // One key press can pass here twice, for the window and then for the focused item, so
    // activity() may be called repeatedly for it.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        m_session.activity();
        break;
    default:
        break;
    }
    // The base answers false, so the input still reaches its receiver.
    return QObject::eventFilter(watched, event);
}
