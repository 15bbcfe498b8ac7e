// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/home/vault_dialog_state.h"

#include "platform/auth/auth_client.h"
#include "platform/detached.h"
#include "platform/devlog.h"
#include "platform/store/document_store.h"
#include "providers/forms/field_rules.h"
#include "services/vault_session.h"

#include <QPointer>

QStringList VaultDialogState::accountWords() const
{
    // The property can be read before the services or a signed-in user exist; both cases give an
    // empty list, and `servicesChanged` makes QML read it again.
    const std::optional<AuthUser> user = services() ? app().auth().currentUser() : std::nullopt;
    return user ? QStringList {user->email} : QStringList {};
}

void VaultDialogState::servicesReady()
{
    connect(&app().session(), &VaultSession::locked, this, &VaultDialogState::dropSecrets);
}

// Clears only the secrets: the step and the busy flag stay, so a change still running reports its
// own end through protect(), seal() or awaitChange().
void VaultDialogState::dropSecrets()
{
    m_recoveryCode.clear();
    wipeFields();
    Q_EMIT stateChanged();
}

void VaultDialogState::wipeFields()
{
    m_current.clear();
    m_passphrase.clear();
    m_repeat.clear();
    Q_EMIT fieldsChanged();
}

void VaultDialogState::begin(Mode mode)
{
    // A running change still writes the step, the progress and the messages when it resumes, so a
    // reset under it would be overwritten.
    if (m_isBusy)
        return;
    m_mode = mode;
    m_step = Step::Entering;
    m_currentError.clear();
    m_passphraseError.clear();
    m_repeatError.clear();
    m_message.clear();
    m_recoveryCode.clear();
    m_isReplacementCode = false;
    // Outside the 0 to 1 that rewriteProgress() reports: no rewriting has been measured yet.
    m_progress = -1;
    wipeFields();
    Q_EMIT stateChanged();
}

bool VaultDialogState::showNewRecoveryCode()
{
    if (m_isBusy)
        return false;
    std::optional<QString> code = app().session().takeNewRecoveryCode();
    if (!code)
        return false;
    // begin() clears the code and the replacement flag, so it has to run before they are set.
    begin(Mode::Protect);
    m_recoveryCode = std::move(*code);
    m_isReplacementCode = true;
    m_step = Step::ShowingCode;
    Q_EMIT stateChanged();
    return true;
}

void VaultDialogState::setBusy(bool busy)
{
    m_isBusy = busy;
    Q_EMIT stateChanged();
}

void VaultDialogState::failed(const std::exception &error)
{
    const QString why = errorOf(error).message;
    qCWarning(lcDev).noquote() << why;
    // The step picks the text: once rewriting has begun the change is partly made, so the user is
    // not told to try again. A ProtectionChanged error brings its own message.
    m_message = dynamic_cast<const ProtectionChanged *>(&error) ? why
        : m_step == Step::Rewriting
        ? tr("The change could not be finished. Every entry still opens; it finishes at "
             "the next unlock.")
        : tr("The change could not be made. Try again.");
    setBusy(false);
}

void VaultDialogState::submit()
{
    if (m_isBusy || m_step != Step::Entering)
        return;
    // Protect checks only the new pair, Unprotect only the current passphrase, ChangePassphrase
    // both. A field that is not needed gets an empty error, so it cannot stop the change.
    const bool needsCurrent = m_mode != Mode::Protect;
    const bool needsNew = m_mode != Mode::Unprotect;
    m_currentError = needsCurrent && m_current.isEmpty() ? tr("Please enter your passphrase") : QString();
    m_passphraseError = needsNew ? FieldRules::newPassphrase(m_passphrase).value_or(QString()) : QString();
    m_repeatError
        = needsNew ? FieldRules::repeatedPassphrase(m_repeat, m_passphrase).value_or(QString()) : QString();
    m_message.clear();
    Q_EMIT stateChanged();
    if (!m_currentError.isEmpty() || !m_passphraseError.isEmpty() || !m_repeatError.isEmpty())
        return;
    // Set before the task starts: a QCoro task runs at once up to its first suspension, and could
    // already have cleared the flag.
    setBusy(true);
    switch (m_mode) {
    case Mode::Protect:
        protect(m_passphrase);
        break;
    case Mode::ChangePassphrase:
        awaitChange(
            app().session().changePassphrase(m_current, m_passphrase), tr("Your passphrase is changed"));
        break;
    case Mode::Unprotect:
        awaitChange(
            app().session().unprotect(m_current, rewriteProgress()), tr("Your vault is no longer protected"));
        break;
    }
}

// The passphrase is taken by value, so the coroutine keeps its own copy when a lock clears the
// fields during the wait.
QCoro::Task<> VaultDialogState::protect(QString passphrase)
{
    // The dialog may be destroyed during the wait; after each `co_await`, members are touched only
    // once this pointer is checked.
    QPointer self(this);
    try {
        std::optional<QString> code = co_await app().session().protect(passphrase);
        if (!self)
            co_return;
        wipeFields();
        if (!code) { // the vault locked first: the next unlock shows another
            setBusy(false);
            co_return;
        }
        m_recoveryCode = std::move(*code);
        m_step = Step::ShowingCode;
        setBusy(false);
    } catch (const std::exception &error) {
        if (self)
            failed(error);
    }
}

void VaultDialogState::codeSaved()
{
    if (m_isBusy || m_step != Step::ShowingCode)
        return;
    m_recoveryCode.clear(); // shown once
    app().session().recoveryCodeSaved();
    if (m_isReplacementCode) { // the entries were sealed at the unlock
        Q_EMIT stateChanged();
        Q_EMIT finished(tr("Your new recovery code is in place"));
        return;
    }
    // Set before seal() starts, so that an error thrown ahead of the first progress report is
    // still told as an unfinished rewriting.
    m_step = Step::Rewriting;
    m_progress = 0;
    setBusy(true);
    Detached::start(seal());
}

VaultProtection::Progress VaultDialogState::rewriteProgress()
{
    return [self = QPointer(this)](qsizetype done, qsizetype total) {
        if (!self)
            return;
        // Unprotect comes here from Entering: its bar appears with the first report, and a refusal
        // before any report leaves the fields on screen.
        self->m_step = Step::Rewriting;
        // 3 of 12 entries give 0.25; an empty vault counts as complete instead of dividing by
        // zero.
        self->m_progress = total > 0 ? double(done) / double(total) : 1.0;
        Q_EMIT self->stateChanged();
    };
}

QCoro::Task<> VaultDialogState::seal()
{
    QPointer self(this);
    const VaultProtection::Progress progress = rewriteProgress();
    try {
        co_await app().session().finishProtecting(progress);
        if (!self)
            co_return;
        // Cleared before `finished`, so that a handler calling begin() is not turned away as busy.
        setBusy(false);
        Q_EMIT finished(tr("Your vault is protected with your passphrase"));
    } catch (const std::exception &error) {
        if (self)
            failed(error);
    }
}

QCoro::Task<> VaultDialogState::awaitChange(QCoro::Task<bool> change, QString doneText)
{
    QPointer self(this);
    try {
        const bool made = co_await std::move(change);
        if (!self)
            co_return;
        setBusy(false);
        // False means the current passphrase was refused. The fields are kept for another try, and
        // wiped only after success.
        if (!made) {
            m_currentError = tr("Wrong passphrase");
            Q_EMIT stateChanged();
            co_return;
        }
        wipeFields();
        Q_EMIT finished(doneText);
    } catch (const std::exception &error) {
        if (self)
            failed(error);
    }
}
