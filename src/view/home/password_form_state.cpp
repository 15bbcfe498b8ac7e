// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/home/password_form_state.h"

#include "platform/clipboard.h"
#include "platform/devlog.h"
#include "providers/forms/field_rules.h"

// Keeps one draft of an entry and moves it between adding, viewing and editing. Opening the form
// hides the password, replaces the draft, clears the messages and announces the mode last. Typing
// reaches the draft through setText, and the end button checks the fields before it asks for a
// save. The save happens elsewhere: whoever answers saveRequested reads the draft and reports
// through saveFinished, which chooses the next mode.
PasswordFormState::PasswordFormState(QObject *parent)
    : ScreenState(parent)
{ }

QString PasswordFormState::title() const
{
    // Tested first, as a new entry is in edit mode too.
    if (m_isNew)
        return tr("Add New Password");
    return m_isEditing ? tr("Update Password") : tr("Password");
}

void PasswordFormState::setMode(bool isNew, bool isEditing)
{
    // Both flags change before the one signal, so no reader sees half a change. It is sent even
    // when they stay the same: opening a second entry in view mode still changes entryId.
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

// Sends textsChanged as well, because both callers have just replaced the draft without a signal
// of their own.
void PasswordFormState::clearMessages()
{
    m_siteError.clear();
    m_usernameError.clear();
    m_passwordError.clear();
    Q_EMIT textsChanged();
    Q_EMIT messagesChanged();
}

void PasswordFormState::openNew()
{
    obscure(); // before the texts change: see openExisting
    m_draft = PasswordModel::draft();
    clearMessages();
    setMode(true, true);
}

void PasswordFormState::openExisting(const PasswordModel &entry)
{
    // The field hides before the entry's password reaches it: a field still showing the last
    // entry's would show this one too, and hand it to assistive technology as it arrives.
    obscure();
    // Starting from an empty draft leaves nothing of the last entry behind. A field the entry
    // lacks becomes an empty text.
    m_draft = PasswordModel::draft();
    m_draft.id = entry.id;
    m_draft.details = entry.details; // not edited here yet: kept as they are
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (field.edited)
            m_draft.set(field, entry.value(field).value_or(QString()));
    clearMessages();
    setMode(false, false);
}

QVariant PasswordFormState::texts() const
{
    QVariantMap out;
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (field.edited)
            out.insert(EntrySchema::keyOf(field), m_draft.value(field).value_or(QString()));
    return out;
}

void PasswordFormState::setText(const QString &key, const QString &text)
{
    // An unknown key, or one of a field not edited here, is logged and dropped.
    const EntrySchema::Field *field = EntrySchema::find(key);
    if (!field || !field->edited) {
        qCWarning(lcDev).noquote() << QStringLiteral("the form has no field ") + key;
        return;
    }
    setText(*field, text);
}

void PasswordFormState::setText(const EntrySchema::Field &field, const QString &text)
{
    // An equal text sends no signal, so a binding that writes back what it read stops here. A
    // missing value does not equal an empty text, so that one is still stored.
    if (m_draft.value(field) == text)
        return;
    m_draft.set(field, text);
    Q_EMIT textsChanged();
}

void PasswordFormState::endButton()
{
    // The first press on a shown entry only unlocks its fields; nothing is checked or saved.
    if (!m_isEditing) {
        setMode(m_isNew, true);
        return;
    }
    // All three rules run before the decision, so every message shows at once. An empty message
    // means the field passed.
    m_siteError = FieldRules::entrySite(site()).value_or(QString());
    m_usernameError = FieldRules::entryUsername(username()).value_or(QString());
    m_passwordError = FieldRules::entryPassword(password()).value_or(QString());
    Q_EMIT messagesChanged();
    if (m_siteError.isEmpty() && m_usernameError.isEmpty() && m_passwordError.isEmpty())
        Q_EMIT saveRequested();
}

void PasswordFormState::saveFinished(bool saved)
{
    // Mode and draft stay, so the user can press Save again.
    if (!saved) {
        Q_EMIT saveFailed();
        return;
    }
    if (m_isNew)
        Q_EMIT closeRequested();
    else
        setMode(false, false);
}

void PasswordFormState::copyUsername()
{
    qCInfo(lcDev) << "Copy Username";
    // The notice is asked for only when the clipboard reports that it took the text.
    if (Clipboard::setText(username(), false)) {
        qCInfo(lcDev).noquote() << QStringLiteral("Copied: ") + username();
        Q_EMIT usernameCopied();
    }
}

void PasswordFormState::copyPassword()
{
    qCInfo(lcDev) << "Copy Password"; // never the password itself
    app().clipboard().copySecret(password());
    Q_EMIT passwordCopied();
}
