#include "view/home/password_form_state.h"

#include "platform/clipboard.h"

PasswordFormState::PasswordFormState(QObject *parent)
    : QObject(parent)
{
    connect(&SecretClipboard::instance(), &SecretClipboard::secondsLeftChanged, this,
        &PasswordFormState::clipboardChanged);
}

QString PasswordFormState::title() const
{
    if (m_isNew)
        return QStringLiteral("Add New Password");
    return m_isEditing ? QStringLiteral("Update Password") : QStringLiteral("Password");
}

void PasswordFormState::setMode(bool isNew, bool isEditing)
{
    m_isNew = isNew;
    m_isEditing = isEditing;
    Q_EMIT modeChanged();
}

void PasswordFormState::openNew()
{
    m_entryId.clear();
    m_site.clear();
    m_username.clear();
    m_password.clear();
    m_note.clear();
    m_siteError.clear();
    m_usernameError.clear();
    m_passwordError.clear();
    Q_EMIT textsChanged();
    Q_EMIT messagesChanged();
    setMode(true, true);
}

void PasswordFormState::openExisting(const QString &id, const QString &site, const QString &username,
    const QString &password, const QString &note)
{
    m_entryId = id;
    m_site = site;
    m_username = username;
    m_password = password;
    m_note = note;
    m_siteError.clear();
    m_usernameError.clear();
    m_passwordError.clear();
    Q_EMIT textsChanged();
    Q_EMIT messagesChanged();
    setMode(false, false);
}

void PasswordFormState::endButton()
{
    if (!m_isEditing) {
        setMode(m_isNew, true);
        return;
    }
    m_siteError = m_site.isEmpty() ? QStringLiteral("Please enter site/app name") : QString();
    m_usernameError = m_username.isEmpty()
        ? QStringLiteral("Please enter username (i.e., email, mobile no., etc)")
        : QString();
    m_passwordError = m_password.isEmpty() ? QStringLiteral("Please enter password") : QString();
    Q_EMIT messagesChanged();
    if (m_siteError.isEmpty() && m_usernameError.isEmpty() && m_passwordError.isEmpty())
        Q_EMIT saveRequested();
}

void PasswordFormState::saveFinished(bool saved)
{
    if (!saved)
        return;
    if (m_isNew)
        Q_EMIT closeRequested();
    else
        setMode(false, false);
}

void PasswordFormState::copyUsername() const
{
    Clipboard::setText(m_username, false);
}

void PasswordFormState::copyPassword() const
{
    SecretClipboard::instance().copySecret(m_password);
}

int PasswordFormState::clipboardClearsIn() const
{
    return SecretClipboard::instance().secondsLeft();
}
