// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/auth/unlock_page_state.h"

#include "platform/auth/auth_client.h"
#include "platform/detached.h"
#include "platform/devlog.h"
#include "platform/store/document_store.h"
#include "providers/forms/field_rules.h"
#include "services/auth_service.h"
#include "services/vault_session.h"

#include <QPointer>

namespace {

// A change of protection being finished: how far, for the progress bar.
VaultProtection::Progress progressInto(const QPointer<UnlockPageState> &state, double &progress)
{
    // The QPointer is captured by value, but `progress` refers to a member of the state. The
    // pointer is therefore checked first: once the screen is gone, the reference dangles.
    return [state, &progress](qsizetype done, qsizetype total) {
        if (!state)
            return;
        // 3 of 12 gives 0.25. A total of zero counts as finished, which also avoids dividing by
        // zero.
        progress = total > 0 ? double(done) / double(total) : 1.0;
        Q_EMIT state->stateChanged();
    };
}

} // namespace

QStringList UnlockPageState::accountWords() const
{
    // QML can read this property before the services are set, hence the check ahead of app().
    const std::optional<AuthUser> user = services() ? app().auth().currentUser() : std::nullopt;
    return user ? QStringList {user->email} : QStringList {};
}

void UnlockPageState::start()
{
    // Only the first call starts a check; m_started is not reset.
    if (m_started)
        return;
    m_started = true;
    Detached::start(checkVault());
}

QCoro::Task<> UnlockPageState::checkVault()
{
    QPointer self(this);
    if (!app().auth().currentUser()) { // signed out meanwhile
        Q_EMIT routeRequested(QStringLiteral("/login"), RouteRequest::Replace);
        co_return;
    }
    try {
        const VaultProtection::Status status = co_await app().session().check();
        if (!self)
            co_return;
        // m_isChecking stays true on this way out, so unlock() and recover() keep refusing while
        // the page is being replaced.
        if (!status.isProtected) {
            Q_EMIT routeRequested(QStringLiteral("/home"), RouteRequest::Replace);
            co_return;
        }
    } catch (const std::exception &error) {
        if (self)
            failed(error);
    }
    // Reached with a protected vault and also after a failed check; either way the form opens for
    // input, in the second case with the failure's message showing.
    if (self) {
        m_isChecking = false;
        Q_EMIT stateChanged();
    }
}

void UnlockPageState::setBusy(bool busy)
{
    m_isBusy = busy;
    // Back to "nothing being finished", so the bar of one attempt does not linger into the next.
    if (!busy)
        m_progress = -1;
    Q_EMIT stateChanged();
}

void UnlockPageState::failed(const std::exception &error)
{
    const QString why = errorOf(error).message;
    qCWarning(lcDev).noquote() << QStringLiteral("The vault could not be opened: ") + why;
    // A profile that contradicts what this device knows is said as it is: trying again does not help.
    m_message = dynamic_cast<const ProtectionChanged *>(&error)
        ? why
        : tr("The vault could not be opened. Try again.");
    // Comes after m_message is set, because the stateChanged it emits announces the message too.
    setBusy(false);
}

void UnlockPageState::unlock()
{
    if (m_isBusy || m_isChecking)
        return;
    m_message = m_passphrase.isEmpty() ? tr("Please enter your passphrase") : QString();
    // Emitted before the early return, so that the page shows the complaint about an empty
    // passphrase and, otherwise, drops the message of the last attempt.
    Q_EMIT stateChanged();
    if (m_passphrase.isEmpty())
        return;
    setBusy(true);
    Detached::start(awaitOpening(
        app().session().unlock(m_passphrase, progressInto(this, m_progress)), tr("Wrong passphrase")));
}

// Shared by unlock() and recover(), which differ only in the task and the text for a wrong secret.
// False from the task means a wrong secret; an exception means the vault could not be opened and
// goes to failed(). Both paths check `self` before touching the screen.
QCoro::Task<> UnlockPageState::awaitOpening(QCoro::Task<bool> opening, QString refused)
{
    QPointer self(this);
    try {
        const bool opened = co_await std::move(opening);
        if (!self)
            co_return;
        setBusy(false);
        if (!opened) {
            m_message = refused;
            Q_EMIT stateChanged();
            co_return;
        }
        Q_EMIT routeRequested(QStringLiteral("/home"), RouteRequest::Replace);
    } catch (const std::exception &error) {
        if (self)
            failed(error);
    }
}

void UnlockPageState::setRecovering(bool recovering)
{
    if (m_isBusy)
        return;
    // Only the mode and the messages change here; the texts typed in either form stay.
    m_isRecovering = recovering;
    m_message.clear();
    m_newPassphraseError.clear();
    m_repeatError.clear();
    Q_EMIT stateChanged();
}

void UnlockPageState::recover()
{
    if (m_isBusy || m_isChecking)
        return;
    // Trimming only decides whether a code was typed; the session gets the text as it stands.
    m_message = m_recoveryCode.trimmed().isEmpty() ? tr("Please enter your recovery code") : QString();
    m_newPassphraseError = FieldRules::newPassphrase(m_newPassphrase).value_or(QString());
    m_repeatError = FieldRules::repeatedPassphrase(m_repeatPassphrase, m_newPassphrase).value_or(QString());
    Q_EMIT stateChanged();
    if (!m_message.isEmpty() || !m_newPassphraseError.isEmpty() || !m_repeatError.isEmpty())
        return;
    setBusy(true);
    Detached::start(
        awaitOpening(app().session().recover(m_recoveryCode, m_newPassphrase, progressInto(this, m_progress)),
            tr("Wrong recovery code")));
}

void UnlockPageState::logout()
{
    if (m_isBusy)
        return;
    // Blocks unlocking and recovering during the sign-out. signOut() does not clear it, since the
    // page is then replaced by "/login".
    setBusy(true);
    Detached::start(signOut());
}

QCoro::Task<> UnlockPageState::signOut()
{
    QPointer self(this);
    co_await app().authService().logout();
    if (self)
        Q_EMIT routeRequested(QStringLiteral("/login"), RouteRequest::Replace);
}
