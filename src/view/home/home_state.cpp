// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/home/home_state.h"

#include "platform/clipboard.h"
#include "platform/detached.h"
#include "platform/devlog.h"
#include "providers/vault/password_provider.h"
#include "services/vault_session.h"
#include "view/home/password_form_state.h"
#include "view/shell/frame_trace.h"

namespace {
// How long a copy that does not count down (a username, or a password the clipboard keeps) is
// said.
constexpr int kCopyShownMs = 4000;
} // namespace

HomeState::HomeState(QObject *parent)
    : ScreenState(parent)
{ }

void HomeState::servicesReady()
{
    m_copyShown.setSingleShot(true);
    connect(&m_copyShown, &QTimer::timeout, this, [this] {
        m_copied = Copied::Nothing;
        Q_EMIT copyNoticeChanged();
    });
    // The countdown, and its end (the clipboard cleared, or another copy took its place).
    connect(&app().clipboard(), &SecretClipboard::secondsLeftChanged, this, [this] {
        if (m_copied == Copied::Password && app().clipboard().secondsLeft() == 0 && !m_copyShown.isActive())
            m_copied = Copied::Nothing;
        Q_EMIT copyNoticeChanged();
    });
    const VaultSession &session = app().session();
    if (session.isProtected() && !session.isOpen()) {
        // Nothing of the entries is read; the page asks for the unlock screen once it is made
        // (its handler is not connected yet). (A vault whose protection is not known yet reads
        // as the database service stands: sealed entries do not open without the key.)
        m_vault
            = std::make_unique<PasswordProvider>(app().db(), app().auth(), PasswordProvider::ProfileOnly {});
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT routeRequested(QStringLiteral("/unlock"), RouteRequest::PushRemovingAll); },
            Qt::QueuedConnection);
        m_entries.setProvider(m_vault.get());
        return;
    }
    m_vault = std::make_unique<PasswordProvider>(app().db(), app().auth());
    connect(m_vault.get(), &PasswordProvider::changed, this, &HomeState::vaultChanged);
    connect(m_vault.get(), &PasswordProvider::changed, this, [this] {
        if (!m_listShown && !m_vault->isLoading() && !m_vault->passwords().isEmpty()) {
            m_listShown = true;
            FrameTrace::markNextFrame(
                QStringLiteral("home list of %1 entries").arg(m_vault->passwords().size()));
        }
    });
    m_entries.setProvider(m_vault.get());
}

HomeState::~HomeState()
{
    m_entries.setProvider(nullptr);
}

bool HomeState::isLoading() const
{
    return !m_vault || m_vault->isLoading(); // nothing is there before the vault state
}

bool HomeState::isEmpty() const
{
    return !m_vault || m_vault->passwords().isEmpty();
}

bool HomeState::loadFailed() const
{
    return m_vault && m_vault->loadFailed();
}

int HomeState::unreadableEntries() const
{
    return m_vault ? m_vault->unreadableEntries() : 0;
}

QString HomeState::profileEmail() const
{
    return m_vault ? m_vault->profileEmail().value_or(QString()) : QString();
}

void HomeState::setSearchText(const QString &text)
{
    if (text == m_entries.searchText())
        return;
    m_entries.setSearchText(text);
    Q_EMIT searchTextChanged();
    qCInfo(lcDev).noquote() << text;
}

void HomeState::setSaving(bool saving)
{
    m_isSaving = saving;
    Q_EMIT isSavingChanged();
}

bool HomeState::openEntry(int row, PasswordFormState *state)
{
    const PasswordModel *entry = m_entries.entryAt(row);
    if (!state || !entry)
        return false;
    state->openExisting(*entry);
    return true;
}

bool HomeState::openEntryById(const QString &id, PasswordFormState *state)
{
    if (!state || !m_vault)
        return false;
    for (const PasswordModel &entry : m_vault->passwords()) {
        if (entry.id == id) {
            state->openExisting(entry);
            return true;
        }
    }
    return false;
}

QString HomeState::generatePassword() const
{
    qCInfo(lcDev) << "Generate Password";
    return m_vault ? m_vault->generateSecurePassword() : QString();
}

void HomeState::save(PasswordFormState *form)
{
    Detached::start(saveEntry(QPointer<PasswordFormState>(form)));
}

QCoro::Task<> HomeState::saveEntry(QPointer<PasswordFormState> form)
{
    PasswordFormState *state = form.data();
    if (!state || !m_vault)
        co_return;
    QPointer self(this);
    const bool isNew = state->isNew(); // the form may close while the vault works
    setSaving(true);
    bool saved = false;
    try {
        // (No co_await inside a condition: GCC 12 mishandles temporaries there.)
        Result<void> answer = Error {};
        if (isNew)
            answer = co_await m_vault->add_password(state->draft());
        else
            answer = co_await m_vault->update_password(state->draft());
        saved = self && answer.ok();
    } catch (const std::exception &error) {
        // Nobody signed in, or the password could not be encrypted: nothing was stored.
        if (isNew)
            qCWarning(lcDev).noquote() << QStringLiteral("error: ") + QString::fromStdString(error.what());
    }
    if (self)
        setSaving(false);
    if (form)
        form->saveFinished(saved);
}

void HomeState::deleteEntry(const QString &id)
{
    Detached::start(removeEntry(id));
}

QCoro::Task<> HomeState::removeEntry(QString id)
{
    if (!m_vault)
        co_return;
    QPointer self(this);
    // A refused delete keeps the row, and the dialog closes either way: the list is the answer.
    static_cast<void>(co_await m_vault->delete_password(id));
    if (self)
        Q_EMIT deleteFinished();
}

void HomeState::logEntryAction(const QString &action, int row) const
{
    qCInfo(lcDev).noquote() << action + u' ' + QString::number(row);
    if (action == QLatin1StringView("Delete Password"))
        if (const PasswordModel *entry = m_entries.entryAt(row))
            qCInfo(lcDev).noquote() << QStringLiteral("delete: ") + entry->id;
}

void HomeState::copyUsernameAt(int row)
{
    if (const PasswordModel *entry = m_entries.entryAt(row))
        if (Clipboard::setText(entry->username.value_or(QString()), false))
            noteCopy(false);
}

void HomeState::copyPasswordAt(int row)
{
    if (const PasswordModel *entry = m_entries.entryAt(row)) {
        app().clipboard().copySecret(entry->password.value_or(QString()));
        noteCopy(true);
    }
}

void HomeState::noteCopy(bool password)
{
    m_copied = password ? Copied::Password : Copied::Username;
    // A password that counts down is said until it is cleared; anything else for a while.
    if (password && services() && app().clipboard().secondsLeft() > 0)
        m_copyShown.stop();
    else
        m_copyShown.start(kCopyShownMs);
    Q_EMIT copyNoticeChanged();
    Q_EMIT copied();
}

QString HomeState::copyNotice() const
{
    switch (m_copied) {
    case Copied::Nothing:
        return {};
    case Copied::Username:
        return tr("Username copied.");
    case Copied::Password:
        if (const int left = services() ? app().clipboard().secondsLeft() : 0; left > 0)
            return tr("Password copied. The clipboard clears in %1 s.").arg(left);
        return m_copyShown.isActive() ? tr("Password copied.") : QString();
    }
    return {};
}

QString HomeState::entryIdAt(int row) const
{
    const PasswordModel *entry = m_entries.entryAt(row);
    return entry ? entry->id : QString();
}

QString HomeState::profileName() const
{
    return m_vault ? m_vault->profileName().value_or(QString()) : QString();
}
