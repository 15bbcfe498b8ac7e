// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The observable vault state behind the vault screens: the signed-in user's entries, profile
// name and e-mail, generated-password length, and whether the entries are loading. One per
// visit of the home route. Every change is announced by changed(), delivered synchronously to
// every listener. Reads and writes the database only through the DBService it is given, for the
// user signed in to the account client it is given.

#include "providers/icons/icon_discovery.h"
#include "providers/transfer/vault_import.h"
#include "records/password_model.h"
#include "records/user_profile.h"
#include "services/db_service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>
#include <stdexcept>

class AuthClient;

// An operation that needs the signed-in user ran with nobody signed in.
class NotSignedInError : public std::runtime_error
{
public:
    NotSignedInError()
        : std::runtime_error("nobody is signed in")
    { }
};

class PasswordProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(qint64 passwordLength READ passwordLength NOTIFY changed)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
public:
    using IdGenerator = std::function<QString()>;

    // Starts loading the profile and the entries at once, without waiting for either. The id
    // generator makes the ids of new entries (version-4 UUIDs from the secure random source by
    // default).
    PasswordProvider(DBService &db, const AuthClient &auth, QObject *parent = nullptr,
        IconLookupLimits iconLimits = {}, IdGenerator idGenerator = {});
    // A state that loads the profile alone, for callers that never read the entries (its
    // entry list stays empty, which does not mean the vault is).
    struct ProfileOnly { };
    PasswordProvider(DBService &db, const AuthClient &auth, ProfileOnly);
    // Overwrites the decrypted entries it holds before they are freed (a lock or a sign-out
    // ends the screen that made it).
    ~PasswordProvider() override;

    const std::optional<QString> &profileName() const { return m_profileName; }
    const std::optional<QString> &profileEmail() const { return m_profileEmail; }
    qint64 passwordLength() const { return m_passwordLength; }
    const QList<PasswordModel> &passwords() const { return m_passwords; }
    // Changes whenever a position in passwords() may come to hold another entry (a load, a
    // removal); adding an entry or changing one in place keeps every other entry's position.
    quint64 positionsGeneration() const { return m_positionsGeneration; }
    bool isLoading() const { return m_isLoading; }
    // Stored entries the last load could not read as records (left untouched in the store).
    int unreadableEntries() const { return m_unreadableEntries; }
    // Why the entries could not be loaded (the store failed, an entry could not be decrypted, an
    // answer broke off): `passwords` is then empty although the vault may not be.
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool loadFailed() const { return m_loadError.has_value(); }

    // Completes once both loads started at construction have ended, however they ended.
    // For one caller, once.
    QCoro::Task<> waitUntilLoaded();

    QCoro::Task<> fetchPassword();
    QCoro::Task<> fetchUserData();
    // The entries whose site, username or note contains the query, ignoring case.
    QList<PasswordModel> filterPasswords(const QString &query) const;
    // The same, as ascending positions in passwords(), copying no record.
    QList<qsizetype> matchingPositions(const QString &query) const;
    // A new entry of the draft's edited fields (an edited field it lacks is empty): the vault
    // gives it an id, the signed-in user as owner, the site's host for the site and its icon.
    // Each write answers whether the store took it, and why not.
    QCoro::Task<Result<void>> add_password(PasswordModel draft);
    // The same for the entry whose id the draft holds.
    QCoro::Task<Result<void>> update_password(PasswordModel draft);
    QCoro::Task<Result<void>> delete_password(QString id);
    QCoro::Task<Result<void>> updatePasswordLen(qint64 length);

    // Adds the entries of an import as the form adds one (a new id, the signed-in user's uid,
    // the password encrypted), in batches of kImportBatch, each stored whole or not at all and
    // shown as soon as it is stored. Stops at the first batch the store refuses. Looks up no
    // icon: see fetchMissingIcons.
    static constexpr qsizetype kImportBatch = 250;
    struct ImportOutcome {
        QStringList added; // the ids of the entries stored, in order
        QStringList withoutIcon; // those of them whose icon is still to be looked up
        std::optional<QString> error; // why the import stopped short
    };
    using ImportProgress = std::function<void(qsizetype done, qsizetype total)>;
    QCoro::Task<ImportOutcome> importEntries(
        QList<VaultImport::NewEntry> entries, ImportProgress progress = {});
    // Looks up the icons of these entries (those that have none), at most `concurrent` at a
    // time, and stores each found with its entry (unless the entry changed or went meanwhile). Completes when
    // all are done or this state is gone.
    QCoro::Task<> fetchMissingIcons(QStringList ids, int concurrent = 4);
    QString generateSecurePassword() const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loadAll(bool entries);
    static QCoro::Task<PasswordModel> buildRecord(
        const AuthClient &auth, IconLookupLimits limits, PasswordModel draft);

    // Every change of m_passwords after a load goes through these, which keep the search index
    // in step (a change of one record rewrites that record's part of it alone).
    void appendPassword(const PasswordModel &record);
    void replacePassword(qsizetype position, const PasswordModel &record);
    void removePassword(const QString &id);

    // What a search scans (records never change, so each is lower-cased once): the lower-cased
    // site, username and note of every record, each followed by a NUL, in one text, and where
    // each of those fields starts. Built with the records of a load (off the event loop), then
    // kept in step with every change.
    struct SearchIndex {
        QString text;
        QList<qsizetype> fieldStarts; // one per searched field of each record, then the end of the text
        QList<bool> present; // per field: absent fields never match

        static SearchIndex of(const QList<PasswordModel> &records);
        void append(const PasswordModel &record);
        void replace(qsizetype position, const PasswordModel &record);
        void remove(qsizetype position);
        // Room for `records` more records of `characters` searched characters in all.
        void reserveMore(qsizetype records, qsizetype characters);

    private:
        void appendFields(const PasswordModel &record); // without the end of the text
    };
    const SearchIndex &searchIndex() const;

    // The records of a load and their index (on a worker thread).
    struct LoadedRecords {
        QList<PasswordModel> records;
        SearchIndex index;
        int unreadable = 0; // maps that are not records
    };
    static LoadedRecords makeRecords(QList<ValueMap> maps, const QHash<QString, PasswordDetails> &details);

    static QString signedInUid(const AuthClient &auth);

    DBService &m_db;
    const AuthClient &m_auth;
    IdGenerator m_idGenerator;
    IconLookupLimits m_iconLimits;
    std::optional<QString> m_profileName;
    std::optional<QString> m_profileEmail;
    qint64 m_passwordLength = UserProfile::kDefaultPasswordLength;
    QList<PasswordModel> m_passwords;
    quint64 m_positionsGeneration = 0;
    // Made with a load's records; built here only for a search before any load has ended.
    mutable std::optional<SearchIndex> m_searchIndex;
    bool m_isLoading = false;
    int m_unreadableEntries = 0;
    std::optional<QString> m_loadError;
    std::optional<QCoro::Task<>> m_initialLoad;
};
