// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The vault session as the screens see it: whether the signed-in user's vault is open and
// protected, and Lock. The window's input counts as activity for the session's idle time, and a
// lock clears a password we copied and tells the shell, which replaces every screen with the
// unlock screen: the decrypted records go with the vault screen that held them.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class SecretClipboard;
class VaultSession;

class VaultSessionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the app's services make the one vault session")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    Q_PROPERTY(bool isProtected READ isProtected NOTIFY changed)
    // A new recovery code waits to be shown: the one shown before the last lock was replaced.
    Q_PROPERTY(bool hasNewRecoveryCode READ hasNewRecoveryCode NOTIFY changed)
public:
    VaultSessionState(VaultSession &session, SecretClipboard &clipboard, QObject *parent = nullptr);

    bool isOpen() const;
    bool isProtected() const;
    bool hasNewRecoveryCode() const;

    Q_INVOKABLE void lock();

Q_SIGNALS:
    void changed();
    // The vault locked: the unlock screen replaces every other.
    void locked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VaultSession &m_session;
};
