// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The unlock screen's state: shown before "/home" to a signed-in user until their vault is open.
// It first asks whether the vault is protected at all (an unprotected one goes straight on),
// then takes the passphrase, or the recovery code with a new passphrase.

#include "view/shell/route_request.h"
#include "view/shell/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class UnlockPageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString passphrase MEMBER m_passphrase NOTIFY fieldsChanged)
    Q_PROPERTY(QString recoveryCode MEMBER m_recoveryCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString newPassphrase MEMBER m_newPassphrase NOTIFY fieldsChanged)
    Q_PROPERTY(QString repeatPassphrase MEMBER m_repeatPassphrase NOTIFY fieldsChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString newPassphraseError READ newPassphraseError NOTIFY stateChanged)
    Q_PROPERTY(QString repeatError READ repeatError NOTIFY stateChanged)
    // The signed-in user's e-mail, which a passphrase should not be made of.
    Q_PROPERTY(QStringList accountWords READ accountWords NOTIFY servicesChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY stateChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(bool isRecovering READ isRecovering NOTIFY stateChanged)
    // How far a change of protection that was cut short has been finished, 0 to 1; -1 when none
    // is being finished.
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
public:
    using ScreenState::ScreenState;

    QString message() const { return m_message; }
    QString newPassphraseError() const { return m_newPassphraseError; }
    QString repeatError() const { return m_repeatError; }
    QStringList accountWords() const;
    bool isChecking() const { return m_isChecking; }
    bool isBusy() const { return m_isBusy; }
    bool isRecovering() const { return m_isRecovering; }
    double progress() const { return m_progress; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void unlock();
    Q_INVOKABLE void setRecovering(bool recovering);
    Q_INVOKABLE void recover();
    Q_INVOKABLE void logout();

Q_SIGNALS:
    void fieldsChanged();
    void stateChanged();
    void routeRequested(const QString &route, RouteRequest::Mode mode);

private:
    QCoro::Task<> checkVault();
    // The answer of an unlock or a recovery: "/home", or `refused` when the secret was wrong.
    QCoro::Task<> awaitOpening(QCoro::Task<bool> opening, QString refused);
    QCoro::Task<> signOut();
    void setBusy(bool busy);
    void failed(const std::exception &error);

    QString m_passphrase;
    QString m_recoveryCode;
    QString m_newPassphrase;
    QString m_repeatPassphrase;
    QString m_message;
    QString m_newPassphraseError;
    QString m_repeatError;
    bool m_isChecking = true;
    bool m_isBusy = false;
    bool m_isRecovering = false;
    bool m_started = false;
    double m_progress = -1;
};
