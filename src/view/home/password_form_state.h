// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The entry form's state: the draft of the entry's edited fields (EntrySchema), their messages,
// and its mode (add, view or edit). Saving goes through the home screen, which owns the vault.

#include "records/password_model.h"
#include "view/shell/screen_state.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class PasswordFormState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // Every edited field's text by its stored key ("site", "note"...); setText changes one. (A
    // QVariant holding the map: qmllint types a QVariantMap's keys as missing properties.)
    Q_PROPERTY(QVariant texts READ texts NOTIFY textsChanged)
    // The fields with rules and actions of their own, by name.
    Q_PROPERTY(QString site READ site WRITE setSite NOTIFY textsChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY textsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY textsChanged)
    Q_PROPERTY(QString entryId READ entryId NOTIFY modeChanged)
    Q_PROPERTY(QString siteError READ siteError NOTIFY messagesChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY messagesChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY messagesChanged)
    Q_PROPERTY(bool isNew READ isNew NOTIFY modeChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY modeChanged)
    Q_PROPERTY(QString endButtonText READ endButtonText NOTIFY modeChanged)
    // The password field hides its text until the user shows it, and hides it again for every
    // entry the form opens.
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY obscurePasswordChanged)
public:
    explicit PasswordFormState(QObject *parent = nullptr);

    QString entryId() const { return m_draft.id; }
    QString siteError() const { return m_siteError; }
    QString usernameError() const { return m_usernameError; }
    QString passwordError() const { return m_passwordError; }
    bool isNew() const { return m_isNew; }
    bool isEditing() const { return m_isEditing; }
    QString title() const;
    QString endButtonText() const { return m_isEditing ? tr("Save") : tr("Edit"); }
    QVariant texts() const;
    Q_INVOKABLE void setText(const QString &key, const QString &text);
    QString site() const { return m_draft.site.value_or(QString()); }
    void setSite(const QString &site) { setText(EntrySchema::of(&PasswordModel::site), site); }
    QString username() const { return m_draft.username.value_or(QString()); }
    void setUsername(const QString &username)
    {
        setText(EntrySchema::of(&PasswordModel::username), username);
    }
    QString password() const { return m_draft.password.value_or(QString()); }
    void setPassword(const QString &password)
    {
        setText(EntrySchema::of(&PasswordModel::password), password);
    }
    // What a save stores: the edited fields, and the entry's id unless it is new.
    const PasswordModel &draft() const { return m_draft; }
    bool obscurePassword() const { return m_obscurePassword; }
    Q_INVOKABLE void toggleObscurePassword();

    // A new entry: empty fields, add mode.
    Q_INVOKABLE void openNew();
    // An existing entry: its edited fields, view mode.
    void openExisting(const PasswordModel &entry);
    // The end button: "Edit" switches to edit mode; "Save" checks the fields and, when they
    // pass, asks for the save (saveRequested).
    Q_INVOKABLE void endButton();
    // How the save went: added entries close the form (closeRequested), edited ones return to
    // view mode; a failed save changes nothing.
    Q_INVOKABLE void saveFinished(bool saved);
    // Copy the field's text; the home screen's notice says so (usernameCopied, passwordCopied).
    Q_INVOKABLE void copyUsername();
    Q_INVOKABLE void copyPassword();

Q_SIGNALS:
    void usernameCopied();
    void passwordCopied();
    void saveFailed(); // the form stays as it was
    void textsChanged();
    void messagesChanged();
    void modeChanged();
    void saveRequested();
    void closeRequested();
    void obscurePasswordChanged();

private:
    void setMode(bool isNew, bool isEditing);
    void obscure();
    void setText(const EntrySchema::Field &field, const QString &text);
    void clearMessages();

    PasswordModel m_draft = PasswordModel::draft();
    QString m_siteError;
    QString m_usernameError;
    QString m_passwordError;
    bool m_isNew = true;
    bool m_isEditing = true;
    bool m_obscurePassword = true;
};
