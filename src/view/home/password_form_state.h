#pragma once

// The entry form's state: its four texts, their messages, and its mode (add, view or edit).
// Saving goes through the home screen, which owns the vault.

#include "view/shell/screen_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PasswordFormState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString site MEMBER m_site NOTIFY textsChanged)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY textsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY textsChanged)
    Q_PROPERTY(QString note MEMBER m_note NOTIFY textsChanged)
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
    // Seconds until the password copied from here leaves the clipboard; 0 when none is waiting,
    // or when the field no longer holds what was copied (another entry, or an edit).
    Q_PROPERTY(int clipboardClearsIn READ clipboardClearsIn NOTIFY clipboardChanged)
public:
    explicit PasswordFormState(QObject *parent = nullptr);

    QString entryId() const { return m_entryId; }
    QString siteError() const { return m_siteError; }
    QString usernameError() const { return m_usernameError; }
    QString passwordError() const { return m_passwordError; }
    bool isNew() const { return m_isNew; }
    bool isEditing() const { return m_isEditing; }
    QString title() const;
    QString endButtonText() const { return m_isEditing ? QStringLiteral("Save") : QStringLiteral("Edit"); }
    QString site() const { return m_site; }
    QString username() const { return m_username; }
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString note() const { return m_note; }
    bool obscurePassword() const { return m_obscurePassword; }
    Q_INVOKABLE void toggleObscurePassword();

    // A new entry: empty fields, add mode.
    Q_INVOKABLE void openNew();
    // An existing entry: its texts, view mode.
    Q_INVOKABLE void openExisting(const QString &id, const QString &site, const QString &username,
        const QString &password, const QString &note);
    // The end button: "Edit" switches to edit mode; "Save" checks the fields and, when they
    // pass, asks for the save (saveRequested).
    Q_INVOKABLE void endButton();
    // How the save went: added entries close the form (closeRequested), edited ones return to
    // view mode; a failed save changes nothing.
    Q_INVOKABLE void saveFinished(bool saved);
    Q_INVOKABLE void copyUsername() const;
    Q_INVOKABLE void copyPassword();

    int clipboardClearsIn() const;

Q_SIGNALS:
    void clipboardChanged();
    void saveFailed(); // the form stays as it was
    void textsChanged();
    void messagesChanged();
    void modeChanged();
    void saveRequested();
    void closeRequested();
    void obscurePasswordChanged();

private:
    void servicesReady() override;
    void setMode(bool isNew, bool isEditing);
    void forgetCopy();
    void obscure();

    QString m_entryId;
    QString m_site;
    QString m_username;
    QString m_password;
    QString m_note;
    QString m_siteError;
    QString m_usernameError;
    QString m_passwordError;
    bool m_isNew = true;
    bool m_isEditing = true;
    bool m_passwordCopied = false; // the field still holds the password it copied
    bool m_obscurePassword = true;
};
