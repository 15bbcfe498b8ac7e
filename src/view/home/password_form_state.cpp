#include "view/home/password_form_state.h"

#include "platform/clipboard.h"
#include "platform/devlog.h"
#include "providers/forms/field_rules.h"

PasswordFormState::PasswordFormState(QObject *parent)
    : ScreenState(parent)
{ }

void PasswordFormState::servicesReady()
{
    connect(
        &app().clipboard(), &SecretClipboard::secondsLeftChanged, this, &PasswordFormState::clipboardChanged);
}

QString PasswordFormState::title() const
{
    if (m_isNew)
        return tr("Add New Password");
    return m_isEditing ? tr("Update Password") : tr("Password");
}

void PasswordFormState::setMode(bool isNew, bool isEditing)
{
    m_isNew = isNew;
    m_isEditing = isEditing;
    Q_EMIT modeChanged();
}

void PasswordFormState::obscure()
{
    if (m_obscurePassword)
        return;
    m_obscurePassword = true;
    Q_EMIT obscurePasswordChanged();
}

void PasswordFormState::toggleObscurePassword()
{
    m_obscurePassword = !m_obscurePassword;
    Q_EMIT obscurePasswordChanged();
}

void PasswordFormState::openNew()
{
    obscure(); // before the texts change: see openExisting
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
    forgetCopy();
    setMode(true, true);
}

void PasswordFormState::openExisting(const QString &id, const QString &site, const QString &username,
    const QString &password, const QString &note)
{
    // The field hides before the entry's password reaches it: a field still showing the last
    // entry's would show this one too, and hand it to assistive technology as it arrives.
    obscure();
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
    forgetCopy();
    setMode(false, false);
}

void PasswordFormState::endButton()
{
    if (!m_isEditing) {
        setMode(m_isNew, true);
        return;
    }
    m_siteError = FieldRules::entrySite(m_site).value_or(QString());
    m_usernameError = FieldRules::entryUsername(m_username).value_or(QString());
    m_passwordError = FieldRules::entryPassword(m_password).value_or(QString());
    Q_EMIT messagesChanged();
    if (m_siteError.isEmpty() && m_usernameError.isEmpty() && m_passwordError.isEmpty())
        Q_EMIT saveRequested();
}

void PasswordFormState::saveFinished(bool saved)
{
    if (!saved) {
        Q_EMIT saveFailed();
        return;
    }
    if (m_isNew)
        Q_EMIT closeRequested();
    else
        setMode(false, false);
}

void PasswordFormState::copyUsername() const
{
    qCInfo(lcDev) << "Copy Username";
    if (Clipboard::setText(m_username, false))
        qCInfo(lcDev).noquote() << QStringLiteral("Copied: ") + m_username;
}

void PasswordFormState::copyPassword()
{
    qCInfo(lcDev) << "Copy Password"; // never the password itself
    app().clipboard().copySecret(m_password);
    m_passwordCopied = true;
    Q_EMIT clipboardChanged();
}

void PasswordFormState::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT textsChanged();
    forgetCopy();
}

void PasswordFormState::forgetCopy()
{
    if (!m_passwordCopied)
        return;
    m_passwordCopied = false;
    Q_EMIT clipboardChanged();
}

int PasswordFormState::clipboardClearsIn() const
{
    return services() && m_passwordCopied ? app().clipboard().secondsLeft() : 0;
}
