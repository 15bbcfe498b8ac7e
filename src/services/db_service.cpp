// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/db_service.h"

#include "platform/background.h"
#include "platform/devlog.h"
#include "platform/store/document_store.h"
#include "services/entry_sealing.h"
#include "services/known_vaults.h"
#include "services/password_encryptor.h"
#include "services/vault_protection.h"

#include <QThread>

#include <algorithm>
#include <exception>

namespace {

const QString kPasswordKey = EntrySchema::keyOf(EntrySchema::of(&PasswordModel::password));

// A failure of the store, logged after `prefix` and answered to the caller.
Error logged(const QString &prefix, const std::exception &exception)
{
    Error error = errorOf(exception);
    qCWarning(lcDev).noquote() << prefix + error.message;
    return error;
}

} // namespace

DBService::DBService(DocumentStore *store, const AuthClient &auth, const KnownVaults *known)
    : m_store(store)
    , m_auth(auth)
    , m_known(known)
{ }

DocumentStore &DBService::store() const
{
    if (!m_store)
        throw Failure(
            ErrorCode::StoreUnavailable, QStringLiteral("this application has no document database"));
    return *m_store;
}

QCoro::Task<DocumentSnapshot> DBService::storedProfile(QString uid)
{
    co_return co_await store().get(kUsers, uid);
}

QCoro::Task<> DBService::updateStoredProfile(QString uid, ValueMap change)
{
    co_await store().update(kUsers, uid, std::move(change));
}

QCoro::Task<> DBService::replaceStoredProfile(QString uid, ValueMap fields)
{
    co_await store().set(kUsers, uid, std::move(fields));
}

QCoro::Task<std::vector<DocumentSnapshot>> DBService::storedEntries(QString uid)
{
    const QString byOwner = QStringLiteral("uid");
    co_return co_await store().whereEqual(kPasswords, byOwner, uid);
}

QCoro::Task<> DBService::replaceStoredEntries(DocumentStore::Documents documents)
{
    co_await store().setMany(kPasswords, std::move(documents));
}

QCoro::Task<std::vector<DocumentSnapshot>> DBService::storedDetails(QString uid)
{
    const QString byOwner = QStringLiteral("uid");
    co_return co_await store().whereEqual(kPasswordDetails, byOwner, uid);
}

QCoro::Task<> DBService::commitStored(DocumentStore::Writes writes)
{
    co_await store().commit(std::move(writes));
}

QCoro::Task<> DBService::discardHistory()
{
    co_await store().discardHistory();
}

void DBService::setVaultKey(
    std::shared_ptr<const Crypto::GuardedBytes> key, std::shared_ptr<const QSet<QString>> stillUnsealed)
{
    m_vaultLocked = key == nullptr;
    m_vaultKey = std::move(key);
    m_stillUnsealed = std::move(stillUnsealed);
}

void DBService::lockVault()
{
    m_vaultKey.reset();
    m_vaultLocked = true;
}

void DBService::setVaultUnprotected()
{
    m_vaultKey.reset();
    m_vaultLocked = false;
}

std::optional<Error> DBService::entriesClosed() const
{
    if (!m_vaultLocked)
        return std::nullopt;
    return Error {ErrorCode::VaultLocked, QStringLiteral("the vault is locked")};
}

QCoro::Task<Result<void>> DBService::saveUserData(QString uid, QString username, QString email)
{
    // (Maps are built outside the co_await: GCC 12 cannot keep QStringLiteral inside one.)
    const ValueMap profile = UserProfile {uid, username, email}.toMap();
    try {
        co_await store().set(kUsers, uid, profile);
        co_return {};
    } catch (const std::exception &error) {
        co_return logged({}, error);
    }
}

QCoro::Task<Result<ValueMap>> DBService::getUserData(QString uid)
{
    try {
        const DocumentSnapshot snapshot = co_await store().get(kUsers, uid);
        if (snapshot.exists) {
            // A protected vault's sealed keys stay out of the log: they are what a guess at
            // the passphrase would be tried against.
            ValueMap shown = snapshot.fields;
            for (const QString &name : snapshot.fields.keys())
                if (name.startsWith(QLatin1StringView("vault_")))
                    shown.remove(name);
            qCInfo(lcDev).noquote() << QStringLiteral("User data: ") + shown.toString();
            co_return snapshot.fields;
        }
        co_return ValueMap {};
    } catch (const std::exception &error) {
        co_return logged(QStringLiteral("Failed to get user data: "), error);
    }
}

QCoro::Task<Result<void>> DBService::updatePswLen(QString uid, qint64 length)
{
    const ValueMap change = UserProfile::passwordLengthChange(length);
    try {
        co_await store().update(kUsers, uid, change);
        co_return {};
    } catch (const std::exception &error) {
        co_return logged({}, error);
    }
}

QCoro::Task<Result<QList<ValueMap>>> DBService::getPasswords(QString uid)
{
    Result<PasswordsLoad> load = co_await loadPasswords(uid);
    if (!load)
        co_return load.error();
    co_return std::move(load->entries);
}

namespace {

// One part of a load, opened on a worker thread.
struct OpenedPart {
    QList<ValueMap> entries;
    QHash<QString, PasswordDetails> details;
    int unreadable = 0;
    std::exception_ptr failure; // the first entry that failed the whole load
};

// Opens the documents [from, to): the password decrypted (or the sealed fields opened with the
// vault key), as each was stored. Runs on a worker thread.
// The details of an entry, opened as the entry was; nothing when they do not open or read.
std::optional<PasswordDetails> detailsOf(ValueMap stored, const QByteArrayView *vaultKey, UidCipher &cipher,
    const QString &uid, const QString &id, EntrySealing::Unsealed unsealed)
{
    if (unsealed == EntrySealing::Unsealed::Accepted
        && EntrySealing::detailsSealing(stored) != EntrySealing::Sealing::None)
        unsealed = EntrySealing::Unsealed::Refused;
    std::optional<ValueMap> opened
        = EntrySealing::openDetails(std::move(stored), vaultKey, cipher, uid, id, unsealed);
    if (!opened)
        return std::nullopt;
    try {
        return PasswordDetails::fromMap(*opened);
    } catch (const RecordTypeError &error) {
        qCWarning(lcDev).noquote() << QStringLiteral("The details of the entry %1 are unreadable: %2")
                                          .arg(id, QString::fromStdString(error.what()));
        return std::nullopt;
    }
}

using DetailsById = QHash<QString, ValueMap>;

OpenedPart openPart(std::vector<DocumentSnapshot> &documents, qsizetype from, qsizetype to,
    const DetailsById &details, const Crypto::GuardedBytes *vaultKey, const QSet<QString> *stillUnsealed,
    const QString &cipherUid, const QString &uid)
{
    OpenedPart part;
    try {
        part.entries.reserve(to - from);
        UidCipher cipher(cipherUid); // derived once per part
        const QByteArrayView key = vaultKey ? vaultKey->view() : QByteArrayView();
        for (qsizetype i = from; i < to; ++i) {
            DocumentSnapshot &document = documents[static_cast<std::size_t>(i)];
            qCInfo(lcDev).noquote() << document.id;
            const Value *stored = document.fields.find(kPasswordKey);
            if (!stored || !std::holds_alternative<QString>(*stored))
                throw EncryptionError("the entry " + document.id.toStdString() + " has no stored password");
            // Unsealed only as one of the entries a change of protection is sealing, and only
            // while it is not sealed at all.
            const EntrySealing::Unsealed unsealed = stillUnsealed && stillUnsealed->contains(document.id)
                    && EntrySealing::sealing(document.fields) == EntrySealing::Sealing::None
                ? EntrySealing::Unsealed::Accepted
                : EntrySealing::Unsealed::Refused;
            std::optional<ValueMap> fields = EntrySealing::open(
                std::move(document.fields), vaultKey ? &key : nullptr, cipher, uid, document.id, unsealed);
            // An entry whose details do not open is refused whole: its details are never taken
            // for another's, nor dropped by its next save.
            std::optional<PasswordDetails> opened;
            const auto found = details.constFind(document.id);
            if (fields && found != details.cend()) {
                const EntrySealing::Unsealed detailsUnsealed
                    = stillUnsealed && stillUnsealed->contains(document.id) ? EntrySealing::Unsealed::Accepted
                                                                            : EntrySealing::Unsealed::Refused;
                opened
                    = detailsOf(*found, vaultKey ? &key : nullptr, cipher, uid, document.id, detailsUnsealed);
                if (!opened)
                    fields.reset();
            }
            if (!fields) {
                ++part.unreadable;
                qCWarning(lcDev).noquote()
                    << QStringLiteral("The entry %1 could not be opened").arg(document.id);
                continue;
            }
            if (opened && !opened->isEmpty())
                part.details.emplace(document.id, std::move(*opened));
            part.entries.append(std::move(*fields));
        }
    } catch (const std::exception &) {
        part.failure = std::current_exception();
    }
    return part;
}

// Below this many entries a load is opened in one part.
constexpr qsizetype kEntriesPerPart = 2000;

} // namespace

QCoro::Task<Result<DBService::PasswordsLoad>> DBService::loadPasswords(QString uid)
{
    if (auto closed = entriesClosed())
        co_return *closed;
    try {
        const QString byOwner = QStringLiteral("uid");
        // The details first: an entry written with its details after this query is read without
        // them (and keeps them), where the other order would take its details for orphans.
        const std::weak_ptr<const bool> alive = m_alive;
        const Error gone {ErrorCode::Failed, QStringLiteral("the vault closed while it was read")};
        std::vector<DocumentSnapshot> foundDetails
            = co_await store().whereEqual(kPasswordDetails, byOwner, uid);
        if (alive.expired())
            co_return gone;
        std::vector<DocumentSnapshot> found = co_await store().whereEqual(kPasswords, byOwner, uid);
        if (alive.expired())
            co_return gone;
        auto details = std::make_shared<DetailsById>();
        if (!foundDetails.empty()) {
            QSet<QString> entryIds;
            entryIds.reserve(qsizetype(found.size()));
            for (const DocumentSnapshot &document : found)
                entryIds.insert(document.id);
            details->reserve(qsizetype(foundDetails.size()));
            for (DocumentSnapshot &document : foundDetails) {
                if (entryIds.contains(document.id)) {
                    m_detailed.insert(document.id);
                    details->emplace(document.id, std::move(document.fields));
                } else {
                    m_orphanDetails.insert(document.id);
                }
            }
        }
        auto documents = std::make_shared<std::vector<DocumentSnapshot>>(std::move(found));
        const auto count = static_cast<qsizetype>(documents->size());
        PasswordsLoad load;
        if (count == 0)
            co_return load;
        // The decryption runs off the event loop, spread over the cores, in parts that keep the
        // store's order.
        const QString cipherUid = PasswordEncryptor::signedInUid(m_auth);
        const qsizetype parts
            = std::clamp<qsizetype>(count / kEntriesPerPart, 1, std::max(1, QThread::idealThreadCount()));
        std::vector<QCoro::Task<OpenedPart>> opening;
        opening.reserve(static_cast<size_t>(parts));
        for (qsizetype part = 0; part < parts; ++part)
            opening.push_back(Background::run([documents, details, from = count * part / parts,
                                                  to = count * (part + 1) / parts, key = m_vaultKey,
                                                  unsealed = m_stillUnsealed, cipherUid, uid] {
                return openPart(*documents, from, to, *details, key.get(), unsealed.get(), cipherUid, uid);
            }));
        documents.reset(); // the last part to end lets go of the documents, off the event loop
        load.entries.reserve(count);
        for (QCoro::Task<OpenedPart> &opened : opening) {
            OpenedPart part = co_await std::move(opened);
            if (part.failure)
                std::rethrow_exception(part.failure);
            load.entries.append(std::move(part.entries));
            load.details.insert(part.details);
            load.unreadable += part.unreadable;
        }
        co_return load;
    } catch (const std::exception &error) {
        co_return logged(QStringLiteral("error: "), error);
    }
}

QCoro::Task<Result<void>> DBService::savePassword(PasswordModel model)
{
    QList<PasswordModel> one {std::move(model)};
    co_return co_await savePasswords(std::move(one));
}

QCoro::Task<Result<void>> DBService::savePasswords(QList<PasswordModel> models)
{
    if (models.isEmpty())
        co_return {};
    if (models.size() > DocumentStore::kMaxBatch)
        throw std::invalid_argument("more entries than one batch holds");
    DocumentStore::Documents documents;
    documents.reserve(size_t(models.size()));
    // The details' writes: each entry's that has any, and a removal for each that had some.
    DocumentStore::Writes details;
    QList<std::pair<QString, bool>> detailedNow; // whether each entry has details, once written
    {
        std::optional<UidCipher> cipher; // derived once for the batch
        for (const PasswordModel &model : models) {
            if (!model.password)
                throw EncryptionError("the entry has no password to store");
            ValueMap map = model.toMap();
            std::optional<ValueMap> detailsMap;
            if (!model.details.isEmpty())
                detailsMap = model.details->toMap(model.id, model.uid);
            if (m_vaultKey) {
                PasswordEncryptor::signedInUid(m_auth); // nobody signed in: nothing is written
                map = EntrySealing::seal(map, m_vaultKey->view(), model.uid, model.id);
                if (detailsMap)
                    detailsMap
                        = EntrySealing::sealDetails(*detailsMap, m_vaultKey->view(), model.uid, model.id);
            } else {
                if (!cipher)
                    cipher.emplace(PasswordEncryptor::signedInUid(m_auth));
                for (const EntrySchema::Field &field : EntrySchema::kFields)
                    if (field.isSecret() && field.document == EntrySchema::Document::Entry)
                        if (const std::optional<QString> clear = model.*field.text)
                            map.insert(EntrySchema::keyOf(field), cipher->encrypt(*clear));
                if (detailsMap)
                    detailsMap = EntrySealing::encryptDetails(*detailsMap, *cipher);
            }
            // (An orphan under this id is this entry's details again, to be replaced or removed.)
            const bool had = m_detailed.contains(model.id) || m_orphanDetails.contains(model.id);
            detailedNow.append({model.id, detailsMap.has_value()});
            if (detailsMap || had)
                details.push_back({kPasswordDetails, model.id, std::move(detailsMap)});
            documents.emplace_back(model.id, std::move(map));
        }
    }
    if (auto closed = entriesClosed())
        co_return *closed;
    const QString uid = models.first().uid;
    try {
        const Result<void> holds = co_await protectionUnchanged(uid);
        if (!holds)
            co_return holds;
        if (details.empty() && m_orphanDetails.isEmpty()) {
            if (documents.size() == 1)
                co_await store().set(
                    kPasswords, documents.front().first, std::move(documents.front().second));
            else
                co_await store().setMany(kPasswords, std::move(documents));
            co_return {};
        }
        if (qsizetype(documents.size()) + qsizetype(details.size()) > DocumentStore::kMaxCommit)
            throw std::invalid_argument("more entries and details than one commit holds");
        DocumentStore::Writes writes;
        writes.reserve(documents.size() + details.size());
        for (auto &[id, fields] : documents)
            writes.push_back({kPasswords, id, std::move(fields)});
        std::move(details.begin(), details.end(), std::back_inserter(writes));
        const QList<QString> orphans = withOrphanRemovals(writes);
        co_await store().commit(std::move(writes));
        for (const QString &orphan : orphans)
            m_orphanDetails.remove(orphan);
        for (const auto &[id, has] : std::as_const(detailedNow)) {
            m_orphanDetails.remove(id);
            if (has)
                m_detailed.insert(id);
            else
                m_detailed.remove(id);
        }
        co_return {};
    } catch (const std::exception &error) {
        co_return logged({}, error);
    }
}

QList<QString> DBService::withOrphanRemovals(DocumentStore::Writes &writes) const
{
    QList<QString> added;
    if (m_orphanDetails.isEmpty())
        return added;
    QSet<QString> written; // an orphan's id written again is its entry's own write
    for (const DocumentStore::Write &write : writes)
        if (write.collection == kPasswordDetails)
            written.insert(write.id);
    for (const QString &orphan : m_orphanDetails) {
        if (qsizetype(writes.size()) >= DocumentStore::kMaxCommit)
            break;
        if (written.contains(orphan))
            continue;
        writes.push_back({kPasswordDetails, orphan, std::nullopt});
        added.append(orphan);
    }
    return added;
}

QCoro::Task<Result<void>> DBService::protectionUnchanged(QString uid)
{
    // The vault's protection may have changed since it was opened here (by the command-line
    // tool, or on another device): an entry is never written in a format the profile no longer
    // stands for, neither in the clear into a protected vault nor under a key that was dropped.
    const QString vaultKeyField = QStringLiteral("vault_key");
    const bool sealing = m_vaultKey != nullptr;
    const DocumentSnapshot profile = co_await store().get(kUsers, uid);
    const bool isProtected = profile.fields.text(vaultKeyField) != nullptr;
    // A vault this device knows to be protected takes no write in the clear on the store's word
    // (only this device turns protection off, and it locks the vault first).
    std::optional<KnownVaults::Known> known;
    if (!sealing && !isProtected && m_known)
        known = m_known->find(uid);
    if (known && known->change != KnownVaults::Change::Unprotect) {
        const Error changed = ProtectionChanged().error();
        qCWarning(lcDev).noquote() << changed.message;
        co_return changed;
    }
    if (isProtected == sealing)
        co_return {};
    // (Whether a vault turned off meanwhile was turned off by this device is decided when it is
    // opened again, against this device's record.)
    const Error changed {ErrorCode::ProtectionChanged,
        isProtected ? QStringLiteral("the vault was protected meanwhile; unlock it again")
                    : QStringLiteral("the vault's protection was turned off meanwhile; open it again")};
    qCWarning(lcDev).noquote() << changed.message;
    co_return changed;
}

QCoro::Task<Result<void>> DBService::setFavicon(QString uid, QString id, QString faviconUrl)
{
    if (auto closed = entriesClosed())
        co_return *closed;
    ValueMap change {{QStringLiteral("faviconUrl"), faviconUrl}};
    if (m_vaultKey)
        change = EntrySealing::seal(change, m_vaultKey->view(), uid, id);
    try {
        const Result<void> holds = co_await protectionUnchanged(uid);
        if (!holds)
            co_return holds;
        co_await store().update(kPasswords, id, change); // fails when the entry is gone
        co_return {};
    } catch (const std::exception &error) {
        co_return logged({}, error);
    }
}

QCoro::Task<Result<void>> DBService::deletePassword(QString id)
{
    if (auto closed = entriesClosed())
        co_return *closed;
    try {
        DocumentStore::Writes writes {{kPasswords, id, std::nullopt}, {kPasswordDetails, id, std::nullopt}};
        const QList<QString> orphans = withOrphanRemovals(writes);
        co_await store().commit(std::move(writes));
        m_detailed.remove(id);
        for (const QString &orphan : orphans)
            m_orphanDetails.remove(orphan);
        qCInfo(lcDev).noquote() << QStringLiteral("Document with ID: ") + id
                + QStringLiteral(" deleted successfully.");
        co_return {};
    } catch (const std::exception &error) {
        co_return logged(QStringLiteral("Failed to delete document: "), error);
    }
}
