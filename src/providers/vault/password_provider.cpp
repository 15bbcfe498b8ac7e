// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/vault/password_provider.h"

#include "platform/auth/auth_client.h"
#include "platform/background.h"
#include "platform/crypto/cipher.h"
#include "platform/crypto/secure_random.h"
#include "platform/devlog.h"
#include "providers/sites/site_rules.h"
#include "providers/vault/password_generator.h"
#include "providers/vault/vault_lists.h"
#include "services/db_service.h"

#include <QPointer>

using VaultLists::kSearched;
using VaultLists::withRoomToGrow;

PasswordProvider::PasswordProvider(DBService &db, const AuthClient &auth, QObject *parent,
    IconLookupLimits iconLimits, IdGenerator idGenerator)
    : QObject(parent)
    , m_db(db)
    , m_auth(auth)
    , m_idGenerator(idGenerator ? std::move(idGenerator) : IdGenerator(&SecureRandom::uuidV4))
    , m_iconLimits(std::move(iconLimits))
{
    m_initialLoad = loadAll(true);
}

PasswordProvider::PasswordProvider(DBService &db, const AuthClient &auth, ProfileOnly)
    : m_db(db)
    , m_auth(auth)
    , m_idGenerator(&SecureRandom::uuidV4)
{
    m_initialLoad = loadAll(false);
}

PasswordProvider::~PasswordProvider()
{
    m_searchIndex.reset(); // it shares the entries' texts
    for (PasswordModel &entry : m_passwords)
        for (const EntrySchema::Field &field : EntrySchema::kFields)
            if (field.text)
                if (std::optional<QString> &text = entry.*field.text)
                    Crypto::wipe(*text);
}

QString PasswordProvider::signedInUid(const AuthClient &auth)
{
    const std::optional<AuthUser> user = auth.currentUser();
    if (!user)
        throw NotSignedInError();
    return user->uid;
}

QCoro::Task<> PasswordProvider::loadAll(bool withEntries)
{
    // Both start now, the profile first; each runs until its first wait for the database.
    QCoro::Task<> profile = fetchUserData();
    std::optional<QCoro::Task<>> entries;
    if (withEntries)
        entries.emplace(fetchPassword());
    // Their errors end only themselves (a user without a profile keeps the defaults), and go to
    // the developer log.
    try {
        co_await std::move(profile);
    } catch (const std::exception &error) {
        qCWarning(lcDev).noquote() << QStringLiteral("the profile was not loaded: ")
                + QString::fromStdString(error.what());
    }
    try {
        if (entries)
            co_await std::move(*entries);
    } catch (const std::exception &error) {
        qCWarning(lcDev).noquote() << QStringLiteral("the entries were not loaded: ")
                + QString::fromStdString(error.what());
    }
}

QCoro::Task<> PasswordProvider::waitUntilLoaded()
{
    if (m_initialLoad) {
        QCoro::Task<> load = std::move(*m_initialLoad);
        m_initialLoad.reset();
        co_await std::move(load);
    }
}

QCoro::Task<> PasswordProvider::fetchPassword()
{
    QPointer self(this);
    m_isLoading = true;
    Q_EMIT changed();
    Result<DBService::PasswordsLoad> loaded = co_await m_db.loadPasswords(signedInUid(m_auth));
    if (!self)
        co_return;
    DBService::PasswordsLoad load = loaded ? std::move(*loaded) : DBService::PasswordsLoad {};
    // The records and their search index are made off the event loop.
    QCoro::Task<LoadedRecords> making
        = Background::run([maps = std::move(load.entries), details = std::move(load.details)]() mutable {
              return makeRecords(std::move(maps), details);
          });
    LoadedRecords made = co_await std::move(making);
    if (!self)
        co_return;
    m_passwords = std::move(made.records);
    ++m_positionsGeneration;
    m_searchIndex = std::move(made.index);
    m_unreadableEntries = made.unreadable + load.unreadable; // with those whose seal did not open
    m_loadError = loaded ? std::nullopt : std::optional(loaded.message());
    m_isLoading = false;
    Q_EMIT changed();
}

PasswordProvider::LoadedRecords PasswordProvider::makeRecords(
    QList<ValueMap> maps, const QHash<QString, PasswordDetails> &details)
{
    LoadedRecords made;
    made.records.reserve(withRoomToGrow(maps.size()));
    for (const ValueMap &map : std::as_const(maps)) {
        try {
            made.records.append(PasswordModel::fromMap(map));
            if (!details.isEmpty())
                if (const auto found = details.constFind(made.records.last().id); found != details.cend())
                    made.records.last().details = *found;
        } catch (const RecordTypeError &error) {
            // Not an entry this app wrote: skipped, and left in the store as it is, rather than
            // hiding every other entry behind it.
            ++made.unreadable;
            qCWarning(lcDev).noquote()
                << QStringLiteral("skipped an unreadable entry: ") + QString::fromStdString(error.what());
        }
    }
    maps = {}; // let go of the maps before the index takes its memory
    made.index = SearchIndex::of(made.records);
    return made;
}

QCoro::Task<> PasswordProvider::fetchUserData()
{
    QPointer self(this);
    const Result<ValueMap> read = co_await m_db.getUserData(signedInUid(m_auth));
    if (!self)
        co_return;
    const ValueMap profile = read ? *read : ValueMap {}; // a profile that cannot be read: the defaults
    m_profileName = UserProfile::storedName(profile);
    m_profileEmail = UserProfile::storedEmail(profile);
    m_passwordLength = UserProfile::storedPasswordLength(profile);
    qCInfo(lcDev).noquote() << m_profileName.value_or(QStringLiteral("null")) + u' '
            + m_profileEmail.value_or(QStringLiteral("null")) + u' ' + QString::number(m_passwordLength)
            + QStringLiteral(" !");
    Q_EMIT changed();
}

void PasswordProvider::appendPassword(const PasswordModel &record)
{
    m_passwords.append(record);
    if (m_searchIndex)
        m_searchIndex->append(record);
}

void PasswordProvider::replacePassword(qsizetype position, const PasswordModel &record)
{
    m_passwords[position] = record;
    if (m_searchIndex)
        m_searchIndex->replace(position, record);
}

void PasswordProvider::removePassword(const QString &id)
{
    for (qsizetype position = m_passwords.size() - 1; position >= 0; --position) {
        if (m_passwords[position].id != id)
            continue;
        m_passwords.remove(position);
        ++m_positionsGeneration;
        if (m_searchIndex)
            m_searchIndex->remove(position);
    }
}

// Touches nothing of the vault state: the state may be gone when the icon lookup ends.
QCoro::Task<PasswordModel> PasswordProvider::buildRecord(
    const AuthClient &auth, IconLookupLimits limits, PasswordModel draft)
{
    PasswordModel record = std::move(draft);
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (field.edited && !(record.*field.text))
            record.*field.text = QString();
    const QString site = record.site.value_or(QString()); // edited: set just above
    const QString host = SiteRules::extractBaseUrl(site);
    const std::optional<QString> icon = co_await IconDiscovery::fetchFavicon(site, limits);
    record.uid = signedInUid(auth);
    record.site = host == SiteRules::kInvalidUrl ? site : host;
    record.faviconUrl = icon;
    co_return record;
}

QCoro::Task<Result<void>> PasswordProvider::add_password(PasswordModel draft)
{
    QPointer self(this);
    DBService &db = m_db; // this state may be gone before the write: the write is made all the same
    draft.id = m_idGenerator();
    const PasswordModel record = co_await buildRecord(m_auth, m_iconLimits, std::move(draft));
    const Result<void> saved = co_await db.savePassword(record);
    if (!self)
        co_return saved; // the screen is gone; the entry is stored all the same
    if (saved)
        appendPassword(record);
    Q_EMIT changed();
    co_return saved;
}

QCoro::Task<Result<void>> PasswordProvider::update_password(PasswordModel draft)
{
    QPointer self(this);
    DBService &db = m_db;
    const QString id = draft.id;
    const PasswordModel record = co_await buildRecord(m_auth, m_iconLimits, std::move(draft));
    // Gone meanwhile (the screen closed): the write is made all the same, as an add's is.
    qsizetype position = -1;
    for (qsizetype i = 0; self && i < m_passwords.size(); ++i) {
        if (m_passwords[i].id == id) {
            position = i;
            break;
        }
    }
    const Result<void> saved = co_await db.savePassword(record);
    if (!self)
        co_return saved;
    if (saved) {
        // The position found before the write, unless the list changed meanwhile.
        if (position < 0 || position >= m_passwords.size() || m_passwords[position].id != id) {
            const auto found = std::find_if(m_passwords.cbegin(), m_passwords.cend(),
                [&id](const PasswordModel &entry) { return entry.id == id; });
            position = found == m_passwords.cend() ? -1 : found - m_passwords.cbegin();
        }
        if (position >= 0)
            replacePassword(position, record);
        else
            appendPassword(record); // stored but not loaded here: shown rather than lost from view
    }
    Q_EMIT changed();
    co_return saved;
}

QCoro::Task<Result<void>> PasswordProvider::delete_password(QString id)
{
    QPointer self(this);
    const Result<void> deleted = co_await m_db.deletePassword(id);
    if (!self)
        co_return deleted;
    if (deleted)
        removePassword(id);
    Q_EMIT changed();
    co_return deleted;
}

QCoro::Task<PasswordProvider::ImportOutcome> PasswordProvider::importEntries(
    QList<VaultImport::NewEntry> entries, ImportProgress progress)
{
    QPointer self(this);
    DBService &db = m_db;
    const QString uid = signedInUid(m_auth);
    ImportOutcome outcome;
    const qsizetype total = entries.size();
    // The entries join the list and its index a batch at a time: room made for all of them at
    // once spares the copies that growing step by step makes (each of the whole index so far).
    m_passwords.reserve(m_passwords.size() + total);
    if (m_searchIndex) {
        qsizetype characters = 0;
        for (const VaultImport::NewEntry &entry : std::as_const(entries))
            for (const auto member : kSearched)
                characters += (entry.record.*member).value_or(QString()).size() + 1;
        m_searchIndex->reserveMore(total, characters);
    }
    for (qsizetype start = 0; start < total; start += kImportBatch) {
        QList<PasswordModel> batch;
        for (qsizetype i = start; i < std::min(total, start + kImportBatch); ++i) {
            PasswordModel record = entries[i].record;
            record.id = m_idGenerator();
            record.uid = uid;
            batch.append(std::move(record));
        }
        // The batch's own answer says why it failed, whatever else the store did meanwhile.
        std::optional<Error> failure;
        try {
            const Result<void> saved = co_await db.savePasswords(batch);
            if (!saved)
                failure = saved.error();
        } catch (const std::exception &error) { // nobody signed in any more, say
            failure = errorOf(error);
        }
        if (!self) // the screen is gone: what was stored stays stored
            co_return outcome;
        if (failure) {
            outcome.error = failure->message;
            break;
        }
        for (const PasswordModel &record : std::as_const(batch)) {
            outcome.added.append(record.id);
            if (!record.faviconUrl)
                outcome.withoutIcon.append(record.id);
            appendPassword(record);
        }
        Q_EMIT changed();
        if (progress)
            progress(outcome.added.size(), total);
    }
    if (outcome.error)
        Q_EMIT changed();
    co_return outcome;
}

QCoro::Task<> PasswordProvider::fetchMissingIcons(QStringList ids, int concurrent)
{
    // Workers take the next id from one queue; each lookup is bounded by the icon limits.
    auto queue = std::make_shared<QStringList>(std::move(ids));
    QPointer self(this);
    const auto worker
        = [](QPointer<PasswordProvider> self, std::shared_ptr<QStringList> queue) -> QCoro::Task<> {
        while (self && !queue->isEmpty()) {
            const QString id = queue->takeFirst();
            const auto current = [&]() -> const PasswordModel * {
                for (const PasswordModel &entry : self->m_passwords)
                    if (entry.id == id)
                        return &entry;
                return nullptr;
            };
            const PasswordModel *entry = current();
            if (!entry || entry->faviconUrl || !entry->site)
                continue;
            const PasswordModel before = *entry;
            const IconLookupLimits limits = self->m_iconLimits;
            const std::optional<QString> icon = co_await IconDiscovery::fetchFavicon(*before.site, limits);
            if (!self || !icon)
                continue;
            entry = current();
            if (!entry || *entry != before)
                continue; // edited or deleted meanwhile: that version stands
            PasswordModel updated = before;
            updated.faviconUrl = icon;
            DBService &db = self->m_db;
            // Only the icon is written, and only into a document that is still there: an edit
            // or a delete that reaches the store meanwhile stands.
            const Result<void> saved = co_await db.setFavicon(updated.uid, updated.id, *icon);
            if (!self || !saved)
                continue;
            for (qsizetype i = 0; i < self->m_passwords.size(); ++i) {
                if (self->m_passwords[i] == before) {
                    self->replacePassword(i, updated);
                    Q_EMIT self->changed();
                    break;
                }
            }
        }
    };
    std::vector<QCoro::Task<>> workers;
    for (int i = 0; i < std::max(1, concurrent); ++i)
        workers.push_back(worker(self, queue));
    for (QCoro::Task<> &task : workers)
        co_await std::move(task);
}

QCoro::Task<Result<void>> PasswordProvider::updatePasswordLen(qint64 length)
{
    QPointer self(this);
    const Result<void> stored = co_await m_db.updatePswLen(signedInUid(m_auth), length);
    if (!self)
        co_return stored;
    if (stored) {
        m_passwordLength = length;
        qCInfo(lcDev) << "Password length updated successfully";
    } else {
        qCWarning(lcDev) << "Failed to update password length";
    }
    Q_EMIT changed();
    co_return stored;
}

QString PasswordProvider::generateSecurePassword() const
{
    return PasswordGenerator::generateSecurePassword(m_passwordLength);
}
