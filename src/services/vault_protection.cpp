// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/vault_protection.h"

#include "platform/devlog.h"
#include "services/db_service.h"
#include "services/entry_sealing.h"
#include "services/known_vaults.h"
#include "services/password_encryptor.h"

#include <QHash>

#include <algorithm>
#include <sodium.h>
#include <stdexcept>

namespace {

const QString kVersion = QStringLiteral("vault_version");
const QString kSalt = QStringLiteral("vault_salt");
const QString kOps = QStringLiteral("vault_ops");
const QString kMem = QStringLiteral("vault_mem");
const QString kKey = QStringLiteral("vault_key");
const QString kRecovery = QStringLiteral("vault_recovery");
const QString kMigration = QStringLiteral("vault_migration");
const QString kProtecting = QStringLiteral("protect");
const QString kUnprotecting = QStringLiteral("unprotect");

std::optional<quint64> countAt(const ValueMap &map, const QString &key)
{
    const Value *value = map.find(key);
    if (value && std::holds_alternative<qint64>(*value) && std::get<qint64>(*value) > 0)
        return static_cast<quint64>(std::get<qint64>(*value));
    return std::nullopt;
}

std::shared_ptr<Crypto::GuardedBytes> randomKey(qsizetype size)
{
    auto key = std::make_shared<Crypto::GuardedBytes>(size);
    randombytes_buf(key->data(), static_cast<size_t>(size));
    return key;
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(size));
    return bytes;
}

QString sealedMark(const VaultProtection::Key &key, const QString &uid, const QString &change)
{
    return VaultCrypto::seal(key->view(), change.toUtf8(), VaultCrypto::migrationData(uid));
}

bool sameCheck(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size()
        && sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

} // namespace

ProtectionChanged::ProtectionChanged()
    : Failure(ErrorCode::ProtectionChanged,
        QStringLiteral("This vault's protection was changed outside Quillbox; nothing was written"))
{ }

VaultProtection::VaultProtection(DBService &db, KnownVaults &known, VaultCrypto::KdfLimits limits)
    : m_db(db)
    , m_known(known)
    , m_limits(limits)
{ }

QCoro::Task<ValueMap> VaultProtection::profile(QString uid)
{
    DocumentSnapshot snapshot = co_await m_db.storedProfile(uid);
    if (!snapshot.exists)
        throw Failure(ErrorCode::NotFound, QStringLiteral("the account has no profile"));
    co_return std::move(snapshot.fields);
}

VaultProtection::Status VaultProtection::inspect(KnownVaults &record, const QString &uid,
    const ValueMap &fields, const std::optional<KnownVaults::Known> &known)
{
    Status status;
    const Value *key = fields.find(kKey);
    status.isProtected = fields.text(kKey) != nullptr;
    if (!status.isProtected) {
        // This app removes every vault key when it turns protection off, and never writes one
        // that is not a text: a profile holding some of them without a readable vault key was
        // edited. And a vault this device has seen protected is not taken for unprotected on the
        // store's word, unless turning it off here was cut short after the keys went.
        const bool someKeyLeft = std::any_of(fields.begin(), fields.end(), [](const auto &field) {
            return field.first.startsWith(QLatin1StringView("vault_"))
                && !std::holds_alternative<std::nullptr_t>(field.second);
        });
        if (someKeyLeft || (key && !std::holds_alternative<std::nullptr_t>(*key)))
            throw ProtectionChanged();
        if (known) {
            if (known->change != KnownVaults::Change::Unprotect)
                throw ProtectionChanged();
            record.forget(uid); // the keys went; only forgetting them here was cut short
        }
        return status;
    }
    if (countAt(fields, kVersion) != 2U)
        throw Failure(ErrorCode::Failed,
            QStringLiteral("the vault is protected in a format this version does not know"));
    if (const QString *migration = fields.text(kMigration)) {
        status.migration = *migration == kProtecting ? Migration::Protect
            : *migration == kUnprotecting            ? Migration::Unprotect
                                                     : Migration::Sealed;
    } else if (known && known->change != KnownVaults::Change::None) {
        // The entries may be part-way through it (and read so) with nothing in the store to say
        // so: this device's record is what the next unlock goes by.
        status.migration = Migration::BegunHere;
    }
    return status;
}

QCoro::Task<VaultProtection::Status> VaultProtection::status(QString uid)
{
    // Nothing of this object is touched after the wait: whoever asked (a window's session) may
    // be gone by the time the store answers.
    const std::optional<KnownVaults::Known> known = m_known.find(uid);
    KnownVaults &record = m_known;
    const DocumentSnapshot snapshot = co_await m_db.storedProfile(uid);
    co_return inspect(record, uid, snapshot.fields, known); // no profile: not protected
}

QCoro::Task<VaultProtection::Protection> VaultProtection::protect(QString uid, QString passphrase)
{
    if (passphrase.size() < kMinimumPassphraseLength)
        throw std::invalid_argument("the passphrase is shorter than 10 characters");
    const Status now = co_await status(uid);
    if (now.isProtected)
        throw std::invalid_argument("the vault is already protected");

    const Key vaultKey = randomKey(VaultCrypto::kKeyBytes);
    QByteArray code = randomBytes(VaultCrypto::kRecoveryCodeBytes);
    const QByteArray salt = randomBytes(VaultCrypto::kSaltBytes);
    const std::shared_ptr<Crypto::GuardedBytes> passphraseKey
        = co_await VaultCrypto::deriveKeyInBackground(passphrase, salt, m_limits);
    if (!passphraseKey)
        throw std::runtime_error("the passphrase's key could not be derived");
    const ValueMap keys {{kVersion, qint64(2)}, {kSalt, QString::fromLatin1(salt.toBase64())},
        {kOps, qint64(m_limits.ops)}, {kMem, qint64(m_limits.mem)},
        {kKey, VaultCrypto::seal(passphraseKey->view(), vaultKey->view(), VaultCrypto::vaultKeyData(uid))},
        {kRecovery, VaultCrypto::seal(code, vaultKey->view(), VaultCrypto::recoveryData(uid))},
        {kMigration, sealedMark(vaultKey, uid, kProtecting)}};
    const QStringList toSeal = co_await unsealedIds(uid);
    Protection protection {VaultCrypto::recoveryCodeText(code), vaultKey,
        std::make_shared<const QSet<QString>>(toSeal.cbegin(), toSeal.cend())};
    Crypto::wipe(code);
    // The profile first: from here on the entries there were read, sealed or not. Then this
    // device's record, which a crash in between leaves to the next unlock to make.
    co_await m_db.updateStoredProfile(uid, keys);
    m_known.remember(
        uid, {VaultCrypto::keyCheck(vaultKey->view(), uid), KnownVaults::Change::Protect, toSeal});
    co_return protection;
}

void VaultProtection::checkKnownKey(
    const QString &uid, const Key &key, const std::optional<KnownVaults::Known> &known)
{
    if (key && known && !sameCheck(known->keyCheck, VaultCrypto::keyCheck(key->view(), uid)))
        throw ProtectionChanged();
}

QCoro::Task<std::optional<KnownVaults::Known>> VaultProtection::requireProtected(QString uid, Key key)
{
    if (!key)
        throw std::invalid_argument("the vault is locked");
    std::optional<KnownVaults::Known> known = m_known.find(uid);
    const DocumentSnapshot snapshot = co_await m_db.storedProfile(uid);
    if (!inspect(m_known, uid, snapshot.fields, known).isProtected)
        throw std::invalid_argument("the vault is not protected");
    checkKnownKey(uid, key, known);
    co_return known;
}

QCoro::Task<VaultProtection::Key> VaultProtection::deriveAndOpen(
    ValueMap fields, QString uid, QString passphrase)
{
    const QString *sealed = fields.text(kKey);
    const QString *salt = fields.text(kSalt);
    const std::optional<quint64> ops = countAt(fields, kOps);
    const std::optional<quint64> mem = countAt(fields, kMem);
    if (!sealed || !salt || !ops || !mem)
        co_return Key();
    const std::optional<QByteArray> saltBytes = Crypto::decodeBase64Strict(*salt);
    if (!saltBytes)
        co_return Key();
    const VaultCrypto::KdfLimits limits {*ops, *mem};
    // Work limits beyond what any version writes were put there to make each unlock cost
    // minutes and gigabytes.
    if (!VaultCrypto::limitsAccepted(limits))
        throw ProtectionChanged();
    Key key = co_await VaultCrypto::openKeyInBackground(
        passphrase, *saltBytes, limits, *sealed, VaultCrypto::vaultKeyData(uid));
    co_return key;
}

QCoro::Task<VaultProtection::Key> VaultProtection::unlock(QString uid, QString passphrase)
{
    // (This device's record and where it lives are read before the wait, as in status().)
    const std::optional<KnownVaults::Known> known = m_known.find(uid);
    KnownVaults &record = m_known;
    ValueMap fields = co_await profile(uid);
    inspect(record, uid, fields, known);
    Key key = co_await deriveAndOpen(std::move(fields), uid, passphrase);
    checkKnownKey(uid, key, known);
    co_return key;
}

QCoro::Task<VaultProtection::Key> VaultProtection::unlockWithRecoveryCode(QString uid, QString recoveryCode)
{
    const std::optional<KnownVaults::Known> known = m_known.find(uid);
    KnownVaults &record = m_known;
    const ValueMap fields = co_await profile(uid);
    inspect(record, uid, fields, known);
    const QString *sealed = fields.text(kRecovery);
    std::optional<QByteArray> code = VaultCrypto::parseRecoveryCode(recoveryCode);
    if (!sealed || !code)
        co_return Key();
    auto key = std::make_shared<Crypto::GuardedBytes>(VaultCrypto::kKeyBytes);
    const bool opened = VaultCrypto::openKey(*code, *sealed, VaultCrypto::recoveryData(uid), *key);
    Crypto::wipe(*code);
    if (!opened)
        co_return Key();
    checkKnownKey(uid, key, known);
    co_return key;
}

QCoro::Task<QStringList> VaultProtection::unsealedIds(QString uid)
{
    const std::vector<DocumentSnapshot> documents = co_await m_db.storedEntries(uid);
    QStringList ids;
    for (const DocumentSnapshot &document : documents)
        if (EntrySealing::sealing(document.fields) == EntrySealing::Sealing::None)
            ids << document.id;
    co_return ids;
}

std::optional<ValueMap> VaultProtection::rewrittenDetails(const ValueMap &stored, const QString &uid,
    const QString &id, const Key &key, bool seal, const QSet<QString> *toSeal)
{
    if (std::any_of(stored.begin(), stored.end(),
            [](const auto &field) { return std::holds_alternative<OtherValue>(field.second); }))
        return std::nullopt; // another client's: left as it is, as such an entry is
    const EntrySealing::Sealing now = EntrySealing::detailsSealing(stored);
    // Sealed by their own state, not their entry's: an entry sealed in a change cut short before
    // its details were still has them sealed by the change's end.
    if (seal ? now != EntrySealing::Sealing::None || !toSeal || !toSeal->contains(id)
             : now == EntrySealing::Sealing::None)
        return std::nullopt;
    UidCipher cipher(uid);
    const QByteArrayView keyView = key->view();
    std::optional<ValueMap> clear
        = EntrySealing::openDetails(stored, &keyView, cipher, uid, id, EntrySealing::Unsealed::Accepted);
    if (!clear) {
        qCWarning(lcDev).noquote() << QStringLiteral(
            "The details of the entry %1 do not open with this vault's key; left as they are")
                                          .arg(id);
        return std::nullopt;
    }
    return seal ? EntrySealing::sealDetails(*clear, keyView, uid, id)
                : EntrySealing::encryptDetails(*clear, cipher);
}

QCoro::Task<> VaultProtection::rewriteEntries(
    QString uid, Key key, bool seal, Progress progress, const QSet<QString> *toSeal)
{
    std::vector<DocumentSnapshot> documents = co_await m_db.storedEntries(uid);
    // The details beside the entries, rewritten with them (in the same commit where the store
    // can); those without an entry are the next write's to remove.
    QHash<QString, ValueMap> details;
    std::vector<DocumentSnapshot> storedDetails = co_await m_db.storedDetails(uid);
    for (DocumentSnapshot &document : storedDetails)
        details.emplace(document.id, std::move(document.fields));
    storedDetails.clear();
    UidCipher cipher(uid);
    const QByteArrayView keyView = key->view();
    const auto total = static_cast<qsizetype>(documents.size());
    // In batches that the store writes whole: few enough for a batch to keep the event loop
    // moving, many enough that the store's per-write cost (a sync to the disk, a round trip)
    // does not dominate.
    constexpr qsizetype kBatch = 250;
    qsizetype done = 0;
    DocumentStore::Documents batch;
    DocumentStore::Writes detailsBatch;
    for (DocumentSnapshot &document : documents) {
        if (const auto found = details.constFind(document.id); found != details.cend())
            if (std::optional<ValueMap> rewritten
                = rewrittenDetails(*found, uid, document.id, key, seal, toSeal))
                detailsBatch.push_back({DBService::kPasswordDetails, document.id, std::move(rewritten)});
        const EntrySealing::Sealing now = EntrySealing::sealing(document.fields);
        const bool foreign = std::any_of(document.fields.begin(), document.fields.end(),
            [](const auto &field) { return std::holds_alternative<OtherValue>(field.second); });
        if (foreign) {
            // A field of a kind this app never writes (another client's): loads skip the entry,
            // and a rewrite could not store it; it stays as it is.
            qCWarning(lcDev).noquote()
                << QStringLiteral("The entry %1 is not one of ours; left as it is").arg(document.id);
        } else if (seal
            && (now != EntrySealing::Sealing::None || !toSeal || !toSeal->contains(document.id))) {
            // Sealed already, or not among the entries there were when the change began: one
            // that appeared unsealed since, or was partly changed back, is not the user's. It
            // stays as it is (loads count it).
            if (now != EntrySealing::Sealing::Wholly)
                qCWarning(lcDev).noquote()
                    << QStringLiteral("The entry %1 was not there to seal; left as it is").arg(document.id);
        } else if (seal || now != EntrySealing::Sealing::None) {
            // Sealing reads the entries not yet sealed as the unprotected format does: this is
            // the authenticated change that makes them part of the protected vault.
            std::optional<ValueMap> clear = EntrySealing::open(
                document.fields, &keyView, cipher, uid, document.id, EntrySealing::Unsealed::Accepted);
            if (!clear) {
                // Tampered with, or moved in from elsewhere: no rewrite can make it readable, and
                // it must not stop the others. It stays as it is (loads count it).
                qCWarning(lcDev).noquote()
                    << QStringLiteral("The entry %1 does not open with this vault's key; left as it is")
                           .arg(document.id);
            } else if (seal) {
                batch.emplace_back(document.id, EntrySealing::seal(*clear, keyView, uid, document.id));
            } else {
                ValueMap stored = std::move(*clear);
                const QString password = QStringLiteral("password");
                if (const QString *text = stored.text(password))
                    stored.insert(password, cipher.encrypt(*text));
                batch.emplace_back(document.id, std::move(stored));
            }
        }
        ++done;
        if (qsizetype(batch.size()) == kBatch || qsizetype(detailsBatch.size()) == kBatch || done == total) {
            if (!detailsBatch.empty()) {
                // An entry and its details in one commit; (on a store without transactions, the
                // details after the entry: a change cut short between them is finished by
                // resume(), which rewrites details by their own state).
                DocumentStore::Writes writes;
                for (auto &[id, fields] : std::exchange(batch, {}))
                    writes.push_back({DBService::kPasswords, id, std::move(fields)});
                std::move(detailsBatch.begin(), detailsBatch.end(), std::back_inserter(writes));
                detailsBatch.clear();
                co_await m_db.commitStored(std::move(writes));
            } else if (!batch.empty()) {
                DocumentStore::Documents full = std::exchange(batch, {});
                co_await m_db.replaceStoredEntries(std::move(full));
            }
            if (progress)
                progress(done, total);
        }
    }
}

QCoro::Task<VaultProtection::Resumed> VaultProtection::resume(QString uid, Key key, Progress progress)
{
    Resumed resumed;
    co_await resumeInto(uid, key, progress, resumed);
    co_return resumed;
}

QCoro::Task<> VaultProtection::resumeInto(QString uid, Key key, Progress progress, Resumed &resumed)
{
    // (`resumed` is the caller's, which awaits this at once: it is kept up to date as the
    // change goes, so that a failure midway still says where it stood.)
    if (!key)
        co_return;
    const ValueMap before = co_await profile(uid);
    const std::optional<KnownVaults::Known> known = m_known.find(uid);
    const Status status = inspect(m_known, uid, before, known);
    if (!status.isProtected)
        co_return;
    checkKnownKey(uid, key, known);
    const KnownVaults::Change begunHere = known ? known->change : KnownVaults::Change::None;
    const QByteArray check = VaultCrypto::keyCheck(key->view(), uid);

    // A change this device began is finished whatever the store now says of it (a mark dropped,
    // replaced or played back changes nothing); only a vault it has not seen takes a change from
    // the profile's mark, and only one that turns protection on.
    std::optional<bool> protecting;
    if (begunHere == KnownVaults::Change::Protect) {
        protecting = true;
    } else if (begunHere == KnownVaults::Change::Unprotect) {
        protecting = false;
    } else if (status.migration == Migration::Sealed) {
        const std::optional<QByteArray> mark
            = VaultCrypto::open(key->view(), *before.text(kMigration), VaultCrypto::migrationData(uid));
        if (mark == kProtecting.toUtf8() && !known)
            protecting = true; // begun by another device of the key's holder
        else if (mark == kUnprotecting.toUtf8())
            resumed.unprotectingElsewhere = true; // turned off only where it is asked for
        else
            resumed.markRefused = true; // a vault known here as wholly sealed has nothing to seal
    } else if (status.migration == Migration::Protect) {
        // An earlier version's unsealed mark is taken only on a device that has not seen the
        // vault protected before: once it has, no version writes one.
        if (!known)
            protecting = true;
        else
            resumed.markRefused = true;
    } else if (status.migration == Migration::Unprotect) {
        resumed.markRefused = true; // turning protection off is only ever asked for here
    }
    if (resumed.markRefused)
        qCWarning(lcDev) << "The vault's change-under-way mark is not one this device takes; it is ignored";

    if (!protecting) {
        // Nothing to finish here: the vault is known to this device from now on.
        if (!known)
            m_known.remember(uid, {check, KnownVaults::Change::None, {}});
        co_return;
    }
    if (*protecting) {
        // Only the entries there were to seal when the change began are sealed in.
        QStringList toSeal;
        if (known) {
            toSeal = known->unsealed;
        } else {
            toSeal = co_await unsealedIds(uid);
            m_known.remember(uid, {check, KnownVaults::Change::Protect, toSeal});
        }
        resumed.protecting = true;
        resumed.stillUnsealed = std::make_shared<const QSet<QString>>(toSeal.cbegin(), toSeal.cend());
        co_await rewriteEntries(uid, key, true, progress, resumed.stillUnsealed.get());
        const ValueMap done {{kMigration, nullptr}};
        co_await m_db.updateStoredProfile(uid, done);
        m_known.remember(uid, {check, KnownVaults::Change::None, {}});
        resumed.protecting = false;
        resumed.stillUnsealed.reset();
    } else {
        co_await rewriteEntries(uid, key, false, progress, nullptr);
        // The change is done: with protection off the vault's keys go, from the profile as it
        // is now, and so does this device's record.
        ValueMap fields = co_await profile(uid);
        const QStringList vaultKeys {kVersion, kSalt, kOps, kMem, kKey, kRecovery, kMigration};
        for (const QString &name : vaultKeys)
            fields.remove(name);
        co_await m_db.replaceStoredProfile(uid, fields);
        m_known.forget(uid);
    }
    // What the entries were before the change must not linger on the disk.
    co_await m_db.discardHistory();
    co_return;
}

QCoro::Task<VaultProtection::Finished> VaultProtection::finish(QString uid, Key key, Progress progress)
{
    Finished finished;
    try {
        co_await resumeInto(uid, key, progress, finished.resumed);
    } catch (const ProtectionChanged &) {
        throw;
    } catch (const std::exception &error) {
        finished.failure = errorOf(error).message;
    }
    const Status now = co_await status(uid);
    finished.isProtected = now.isProtected;
    co_return finished;
}

QCoro::Task<> VaultProtection::changePassphrase(QString uid, Key key, QString newPassphrase)
{
    if (newPassphrase.size() < kMinimumPassphraseLength)
        throw std::invalid_argument("the passphrase is shorter than 10 characters");
    if (!key)
        throw std::invalid_argument("the vault is locked");
    checkKnownKey(uid, key, m_known.find(uid));
    const QByteArray salt = randomBytes(VaultCrypto::kSaltBytes);
    const std::shared_ptr<Crypto::GuardedBytes> passphraseKey
        = co_await VaultCrypto::deriveKeyInBackground(newPassphrase, salt, m_limits);
    if (!passphraseKey)
        throw std::runtime_error("the passphrase's key could not be derived");
    // One write: the salt, the limits and the key they open change together.
    const ValueMap change {{kSalt, QString::fromLatin1(salt.toBase64())}, {kOps, qint64(m_limits.ops)},
        {kMem, qint64(m_limits.mem)},
        {kKey, VaultCrypto::seal(passphraseKey->view(), key->view(), VaultCrypto::vaultKeyData(uid))}};
    co_await m_db.updateStoredProfile(uid, change);
    co_await m_db.discardHistory(); // the key sealed under the old passphrase goes too
}

QCoro::Task<QString> VaultProtection::replaceRecoveryCode(QString uid, Key key)
{
    co_await requireProtected(uid, key);
    QByteArray code = randomBytes(VaultCrypto::kRecoveryCodeBytes);
    const ValueMap change {{kRecovery, VaultCrypto::seal(code, key->view(), VaultCrypto::recoveryData(uid))}};
    QString text = VaultCrypto::recoveryCodeText(code);
    Crypto::wipe(code);
    co_await m_db.updateStoredProfile(uid, change);
    co_await m_db.discardHistory(); // the old code's copy of the key goes too
    co_return text;
}

QCoro::Task<> VaultProtection::unprotect(QString uid, Key key, Progress progress)
{
    const std::optional<KnownVaults::Known> before = co_await requireProtected(uid, key);
    // This device's record first: a cut-short change is then known here as its own, and is
    // finished at the next unlock here. A mark that was never written leaves no such record.
    const QByteArray check = VaultCrypto::keyCheck(key->view(), uid);
    m_known.remember(uid, {check, KnownVaults::Change::Unprotect, {}});
    const ValueMap mark {{kMigration, sealedMark(key, uid, kUnprotecting)}};
    try {
        co_await m_db.updateStoredProfile(uid, mark);
    } catch (...) {
        m_known.remember(uid, before.value_or(KnownVaults::Known {check, KnownVaults::Change::None, {}}));
        throw;
    }
    co_await resume(uid, key, progress);
}

QCoro::Task<> VaultProtection::acceptUnprotected(QString uid)
{
    ValueMap fields = co_await profile(uid);
    if (fields.text(kKey))
        throw std::invalid_argument("the vault is protected");
    m_known.forget(uid);
    bool left = false;
    for (const QString &name : fields.keys()) {
        if (name.startsWith(QLatin1StringView("vault_"))) {
            fields.remove(name);
            left = true;
        }
    }
    if (left)
        co_await m_db.replaceStoredProfile(uid, fields);
}
