// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The home route's state: the one vault state of this visit of "/home" (created with the route,
// gone with it) and the list the home screen shows of it. Shown while the vault is protected and
// locked (however the route was asked for), it reads the profile alone and asks for the unlock
// screen instead.

#include "view/home/password_form_state.h"
#include "view/home/password_list_model.h"
#include "view/shell/route_request.h"
#include "view/shell/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class PasswordProvider;

class HomeState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY vaultChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY vaultChanged)
    // The entries could not be loaded: an empty list then says nothing of the vault.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY vaultChanged)
    // Entries left out of the list because they cannot be read (tampered with, say); 0 mostly.
    Q_PROPERTY(int unreadableEntries READ unreadableEntries NOTIFY vaultChanged)
    Q_PROPERTY(QString profileEmail READ profileEmail NOTIFY vaultChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY vaultChanged)
    Q_PROPERTY(PasswordListModel *entries READ entries CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // True while an entry is being saved: the screen covers itself with a progress overlay.
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    // What the last copy put on the clipboard, one notice for every copy wherever it came from
    // (the list's keys, the row menu, the entry's buttons): a username for a few seconds, a
    // password (never its text) with the countdown to its clearing. Empty when there is nothing
    // to say.
    Q_PROPERTY(QString copyNotice READ copyNotice NOTIFY copyNoticeChanged)
public:
    explicit HomeState(QObject *parent = nullptr);
    ~HomeState() override;

    bool isLoading() const;
    bool isEmpty() const;
    bool loadFailed() const;
    int unreadableEntries() const;
    QString profileEmail() const;
    QString profileName() const;
    PasswordListModel *entries() { return &m_entries; }
    QString searchText() const { return m_entries.searchText(); }
    void setSearchText(const QString &text);
    // The visit's vault state: made when the services are given.
    PasswordProvider &vault() { return *m_vault; }
    bool isSaving() const { return m_isSaving; }

    // Fills the form with the entry shown at `row` (view mode); false, touching nothing, when
    // there is none.
    Q_INVOKABLE bool openEntry(int row, PasswordFormState *form);
    // The same for the entry with this id, wherever it is in the list (or not shown in it).
    Q_INVOKABLE bool openEntryById(const QString &id, PasswordFormState *form);
    // Saves what the form holds (adds or updates), then tells the form how it went.
    Q_INVOKABLE void save(PasswordFormState *form);
    Q_INVOKABLE QString generatePassword() const;
    // Deletes the entry; deleteFinished() once the vault has answered, however it answered.
    Q_INVOKABLE void deleteEntry(const QString &id);
    Q_INVOKABLE QString entryIdAt(int row) const;
    // The row that shows the entry with this id, or -1 when the list does not show it.
    Q_INVOKABLE int rowOfEntry(const QString &id) const { return m_entries.rowOf(id); }
    // The keyboard's copies of the selected row: its username as it is, its password as a secret
    // that leaves the clipboard on its own.
    Q_INVOKABLE void copyUsernameAt(int row);
    Q_INVOKABLE void copyPasswordAt(int row);
    // A copy made elsewhere on the screen (the entry form's buttons), for the notice.
    Q_INVOKABLE void noteCopy(bool password);
    QString copyNotice() const;
    // "View Password 3", "Delete Password 3" (with the entry's id after a delete) in the log.
    Q_INVOKABLE void logEntryAction(const QString &action, int row) const;

Q_SIGNALS:
    void vaultChanged();
    void searchTextChanged();
    void isSavingChanged();
    void deleteFinished();
    void copyNoticeChanged();
    void copied(); // a new copy: the notice says it anew
    // "/unlock" in place of every screen, when the vault is locked.
    void routeRequested(const QString &route, RouteRequest::Mode mode);

private:
    void servicesReady() override;
    QCoro::Task<> saveEntry(QPointer<PasswordFormState> form);
    QCoro::Task<> removeEntry(QString id);
    void setSaving(bool saving);

    enum class Copied { Nothing, Username, Password };

    std::unique_ptr<PasswordProvider> m_vault;
    Copied m_copied = Copied::Nothing;
    QTimer m_copyShown; // how long a copy that does not count down is said
    bool m_isSaving = false;
    bool m_listShown = false; // the first frame of a loaded list has been marked
    PasswordListModel m_entries;
};
