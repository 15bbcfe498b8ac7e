// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The drawer's dialog for the vault's protection: turning it on (a new passphrase twice, then
// the recovery code shown once until its saving is confirmed, then every entry rewritten with a
// progress bar), changing the passphrase, and turning protection off. It also shows, once, the
// recovery code that replaced one a lock took off the screen before it was said to be saved.

#include "services/vault_protection.h"
#include "view/shell/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class VaultDialogState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Mode mode READ mode NOTIFY stateChanged)
    Q_PROPERTY(Step step READ step NOTIFY stateChanged)
    Q_PROPERTY(QString current MEMBER m_current NOTIFY fieldsChanged)
    Q_PROPERTY(QString passphrase MEMBER m_passphrase NOTIFY fieldsChanged)
    Q_PROPERTY(QString repeat MEMBER m_repeat NOTIFY fieldsChanged)
    // The signed-in user's e-mail, which a passphrase should not be made of.
    Q_PROPERTY(QStringList accountWords READ accountWords NOTIFY servicesChanged)
    Q_PROPERTY(QString currentError READ currentError NOTIFY stateChanged)
    Q_PROPERTY(QString passphraseError READ passphraseError NOTIFY stateChanged)
    Q_PROPERTY(QString repeatError READ repeatError NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString recoveryCode READ recoveryCode NOTIFY stateChanged)
    // The code shown replaces the one shown before the vault locked, which no longer opens it.
    Q_PROPERTY(bool isReplacementCode READ isReplacementCode NOTIFY stateChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
public:
    enum class Mode { Protect, ChangePassphrase, Unprotect };
    Q_ENUM(Mode)
    enum class Step { Entering, ShowingCode, Rewriting };
    Q_ENUM(Step)

    using ScreenState::ScreenState;

    Mode mode() const { return m_mode; }
    Step step() const { return m_step; }
    QStringList accountWords() const;
    QString currentError() const { return m_currentError; }
    QString passphraseError() const { return m_passphraseError; }
    QString repeatError() const { return m_repeatError; }
    QString message() const { return m_message; }
    QString recoveryCode() const { return m_recoveryCode; }
    bool isReplacementCode() const { return m_isReplacementCode; }
    bool isBusy() const { return m_isBusy; }
    double progress() const { return m_progress; }

    // A fresh dialog for this change.
    Q_INVOKABLE void begin(Mode mode);
    // Checks the fields and makes the change.
    Q_INVOKABLE void submit();
    // The vault's new recovery code, when one waits to be shown (see VaultSession); false, and
    // nothing changes, when none does.
    Q_INVOKABLE bool showNewRecoveryCode();
    // The recovery code is saved: the entries are sealed next (when they are not yet).
    Q_INVOKABLE void codeSaved();

Q_SIGNALS:
    void fieldsChanged();
    void stateChanged();
    // The change is made; the dialog closes with this line for the user.
    void finished(const QString &text);

private:
    void servicesReady() override;
    // The vault locked: what the dialog holds goes with the screens.
    void dropSecrets();
    QCoro::Task<> protect(QString passphrase);
    QCoro::Task<> seal();
    // The answer of a change of passphrase or of turning protection off: `doneText` closes the
    // dialog, a wrong passphrase says so.
    QCoro::Task<> awaitChange(QCoro::Task<bool> change, QString doneText);
    VaultProtection::Progress rewriteProgress();
    void failed(const std::exception &error);
    void setBusy(bool busy);
    void wipeFields();

    Mode m_mode = Mode::Protect;
    Step m_step = Step::Entering;
    QString m_current;
    QString m_passphrase;
    QString m_repeat;
    QString m_currentError;
    QString m_passphraseError;
    QString m_repeatError;
    QString m_message;
    QString m_recoveryCode;
    bool m_isReplacementCode = false;
    bool m_isBusy = false;
    double m_progress = -1;
};
