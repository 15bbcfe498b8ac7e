#include "services/vault_protection.h"

#include "platform/devlog.h"
#include "platform/store/document_store.h"
#include "services/db_service.h"
#include "services/entry_sealing.h"
#include "services/password_encryptor.h"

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

VaultProtection::Key keyOf(const std::optional<QByteArray> &opened)
{
    if (!opened || opened->size() != VaultCrypto::kKeyBytes)
        return nullptr;
    auto key = std::make_shared<Crypto::GuardedBytes>(VaultCrypto::kKeyBytes);
    std::copy(opened->begin(), opened->end(), key->data());
    return key;
}

} // namespace

VaultProtection::VaultProtection(DocumentStore &store, VaultCrypto::KdfLimits limits)
    : m_store(store)
    , m_limits(limits)
{ }

QCoro::Task<ValueMap> VaultProtection::profile(QString uid)
{
    DocumentSnapshot snapshot = co_await m_store.get(DBService::kUsers, uid);
    if (!snapshot.exists)
        throw StoreError(QStringLiteral("the account has no profile"));
    co_return std::move(snapshot.fields);
}

QCoro::Task<VaultProtection::Status> VaultProtection::status(QString uid)
{
    const DocumentSnapshot snapshot = co_await m_store.get(DBService::kUsers, uid);
    const ValueMap &fields = snapshot.fields; // an account without a profile is not protected
    Status status;
    status.isProtected = fields.text(kKey) != nullptr;
    const std::optional<quint64> version = countAt(fields, kVersion);
    if (status.isProtected && version != 2U)
        throw StoreError(QStringLiteral("the vault is protected in a format this version does not know"));
    if (const QString *migration = fields.text(kMigration))
        status.migration = *migration;
    co_return status;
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
        {kMigration, kProtecting}};
    Protection protection {VaultCrypto::recoveryCodeText(code), vaultKey};
    Crypto::wipe(code);
    // The profile first: from here on every entry reads, sealed or not.
    co_await m_store.update(DBService::kUsers, uid, keys);
    co_return protection;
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
    const QString sealedKey = *sealed;
    const VaultCrypto::KdfLimits limits {*ops, *mem};
    const std::shared_ptr<Crypto::GuardedBytes> passphraseKey
        = co_await VaultCrypto::deriveKeyInBackground(passphrase, *saltBytes, limits);
    if (!passphraseKey)
        co_return Key();
    std::optional<QByteArray> opened
        = VaultCrypto::open(passphraseKey->view(), sealedKey, VaultCrypto::vaultKeyData(uid));
    Key key = keyOf(opened);
    if (opened)
        Crypto::wipe(*opened);
    co_return key;
}

QCoro::Task<VaultProtection::Key> VaultProtection::unlock(QString uid, QString passphrase)
{
    ValueMap fields = co_await profile(uid);
    Key key = co_await deriveAndOpen(std::move(fields), uid, passphrase);
    co_return key;
}

QCoro::Task<VaultProtection::Key> VaultProtection::unlockWithRecoveryCode(QString uid, QString recoveryCode)
{
    const ValueMap fields = co_await profile(uid);
    const QString *sealed = fields.text(kRecovery);
    std::optional<QByteArray> code = VaultCrypto::parseRecoveryCode(recoveryCode);
    if (!sealed || !code)
        co_return Key();
    std::optional<QByteArray> opened = VaultCrypto::open(*code, *sealed, VaultCrypto::recoveryData(uid));
    Crypto::wipe(*code);
    Key key = keyOf(opened);
    if (opened)
        Crypto::wipe(*opened);
    co_return key;
}

QCoro::Task<> VaultProtection::rewriteEntries(QString uid, Key key, bool seal, Progress progress)
{
    const QString byOwner = QStringLiteral("uid");
    std::vector<DocumentSnapshot> documents
        = co_await m_store.whereEqual(DBService::kPasswords, byOwner, uid);
    UidCipher cipher(uid);
    const QByteArrayView keyView = key->view();
    const auto total = static_cast<qsizetype>(documents.size());
    // In batches that the store writes whole: few enough for a batch to keep the event loop
    // moving, many enough that the store's per-write cost (a sync to the disk, a round trip)
    // does not dominate.
    constexpr qsizetype kBatch = 250;
    qsizetype done = 0;
    DocumentStore::Documents batch;
    for (DocumentSnapshot &document : documents) {
        const EntrySealing::Sealing now = EntrySealing::sealing(document.fields);
        const bool foreign = std::any_of(document.fields.begin(), document.fields.end(),
            [](const auto &field) { return std::holds_alternative<OtherValue>(field.second); });
        if (foreign) {
            // A field of a kind this app never writes (another client's): loads skip the entry,
            // and a rewrite could not store it; it stays as it is.
            qCWarning(lcDev).noquote()
                << QStringLiteral("The entry %1 is not one of ours; left as it is").arg(document.id);
        } else if (seal ? now != EntrySealing::Sealing::Wholly : now != EntrySealing::Sealing::None) {
            std::optional<ValueMap> clear
                = EntrySealing::open(document.fields, &keyView, cipher, uid, document.id);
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
        if (qsizetype(batch.size()) == kBatch || done == total) {
            if (!batch.empty()) {
                DocumentStore::Documents full = std::exchange(batch, {});
                co_await m_store.setMany(DBService::kPasswords, std::move(full));
            }
            if (progress)
                progress(done, total);
        }
    }
}

QCoro::Task<> VaultProtection::resume(QString uid, Key key, Progress progress)
{
    const ValueMap before = co_await profile(uid);
    const QString *migration = before.text(kMigration);
    if (!migration || !key)
        co_return;
    if (*migration != kProtecting && *migration != kUnprotecting)
        throw StoreError(QStringLiteral("the vault is in the middle of a change this version does not know"));
    const bool protecting = *migration == kProtecting;
    co_await rewriteEntries(uid, key, protecting, progress);
    // The change is done: the mark goes (a null is no change under way), and with protection
    // off the vault's keys go too, from the profile as it is now.
    if (protecting) {
        const ValueMap done {{kMigration, nullptr}};
        co_await m_store.update(DBService::kUsers, uid, done);
    } else {
        ValueMap fields = co_await profile(uid);
        const QStringList vaultKeys {kVersion, kSalt, kOps, kMem, kKey, kRecovery, kMigration};
        for (const QString &name : vaultKeys)
            fields.remove(name);
        co_await m_store.set(DBService::kUsers, uid, fields);
    }
    // What the entries were before the change must not linger on the disk.
    co_await m_store.discardHistory();
}

QCoro::Task<VaultProtection::Finished> VaultProtection::finish(QString uid, Key key, Progress progress)
{
    Finished finished;
    try {
        co_await resume(uid, key, progress);
    } catch (const std::exception &error) {
        const auto *store = dynamic_cast<const StoreError *>(&error);
        finished.failure = store ? store->message() : QString::fromStdString(error.what());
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
    const QByteArray salt = randomBytes(VaultCrypto::kSaltBytes);
    const std::shared_ptr<Crypto::GuardedBytes> passphraseKey
        = co_await VaultCrypto::deriveKeyInBackground(newPassphrase, salt, m_limits);
    if (!passphraseKey)
        throw std::runtime_error("the passphrase's key could not be derived");
    // One write: the salt, the limits and the key they open change together.
    const ValueMap change {{kSalt, QString::fromLatin1(salt.toBase64())}, {kOps, qint64(m_limits.ops)},
        {kMem, qint64(m_limits.mem)},
        {kKey, VaultCrypto::seal(passphraseKey->view(), key->view(), VaultCrypto::vaultKeyData(uid))}};
    co_await m_store.update(DBService::kUsers, uid, change);
    co_await m_store.discardHistory(); // the key sealed under the old passphrase goes too
}

QCoro::Task<> VaultProtection::unprotect(QString uid, Key key, Progress progress)
{
    if (!key)
        throw std::invalid_argument("the vault is locked");
    const Status now = co_await status(uid);
    if (!now.isProtected)
        throw std::invalid_argument("the vault is not protected");
    const ValueMap mark {{kMigration, kUnprotecting}};
    co_await m_store.update(DBService::kUsers, uid, mark);
    co_await resume(uid, key, progress);
}
