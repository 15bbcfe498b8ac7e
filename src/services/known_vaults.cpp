// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/known_vaults.h"

#include "platform/app_paths.h"
#include "platform/crypto/vault_crypto.h"
#include "platform/formats/private_file.h"
#include "platform/store/document_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

namespace {

// Names in the stored file: with kVaults renamed, find would no longer see the vaults already
// recorded.
const QString kVaults = QStringLiteral("vaults");
const QString kKeyCheck = QStringLiteral("key_check");
const QString kChange = QStringLiteral("change");
const QString kUnsealed = QStringLiteral("unsealed");

// None has no name: remember leaves the field out for it, and find reads a missing name back as
// None.
QString changeName(KnownVaults::Change change)
{
    switch (change) {
    case KnownVaults::Change::Protect:
        return QStringLiteral("protect");
    case KnownVaults::Change::Unprotect:
        return QStringLiteral("unprotect");
    case KnownVaults::Change::None:
        break;
    }
    return {};
}

Failure damaged(const QString &path)
{
    return Failure(ErrorCode::Corrupt,
        QStringLiteral("%1 is damaged; this device's record of protected vaults cannot be read").arg(path));
}

QJsonObject readRecord(const QString &path)
{
    QFile file(path);
    // No file means no vault is recorded yet. A file that cannot be opened or parsed, even an
    // empty one, throws instead, so that a lost record is not mistaken for a device that knows no
    // protected vault.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(ErrorCode::Failed, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        throw damaged(path);
    return document.object();
}

// Other processes of the app (the command-line tool beside the window) change the record too:
// each change reads, edits and writes it under a lock.
template<typename Edit> void editRecord(const QString &path, Edit edit)
{
    // The folder comes first, as the lock file is created in it.
    const QString folder = QFileInfo(path).path();
    if (const std::optional<QString> problem = AppPaths::ensurePrivateDir(folder))
        throw Failure(ErrorCode::Failed, *problem);
    QLockFile lock(path + QStringLiteral(".lock"));
    // Waits while another process holds the lock; the destructor releases it, also when a later
    // step throws.
    if (!lock.lock())
        throw Failure(ErrorCode::Failed, QStringLiteral("cannot lock %1").arg(path));
    // Read only once the lock is held, or a change another process has just written would be
    // overwritten. A damaged record throws here and is left as it is.
    QJsonObject record = readRecord(path);
    QJsonObject vaults = record.value(kVaults).toObject();
    edit(vaults);
    // Only the vaults are replaced; other fields of the record are written back as read.
    record.insert(kVaults, vaults);
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Indented);
    if (const std::optional<QString> problem
        = PrivateFile::write(path, bytes, PrivateFile::Existing::Replace))
        throw Failure(ErrorCode::Failed, *problem);
}

} // namespace

KnownVaults::KnownVaults(QString path, QString scope)
    : m_path(std::move(path))
    , m_scope(std::move(scope))
{ }

QString KnownVaults::defaultPath()
{
    return QDir(AppPaths::configDir()).filePath(QStringLiteral("known-vaults.json"));
}

QString KnownVaults::entryName(const QString &uid) const
{
    // The line feed keeps scope and uid apart: without it "ab" with "c" and "a" with "bc" would
    // share an entry.
    return m_scope + u'\n' + uid;
}

std::optional<KnownVaults::Known> KnownVaults::find(const QString &uid) const
{
    const QJsonValue entry = readRecord(m_path).value(kVaults).toObject().value(entryName(uid));
    if (entry.isUndefined())
        return std::nullopt;
    const QJsonObject fields = entry.toObject();
    Known known;
    known.keyCheck = QByteArray::fromBase64(fields.value(kKeyCheck).toString().toLatin1());
    // A missing or non-text key check decodes to no bytes, so it ends here too and not as a vault
    // with an empty check.
    if (known.keyCheck.size() != VaultCrypto::kKeyCheckBytes)
        throw damaged(m_path);
    const QString change = fields.value(kChange).toString();
    // An unknown name reads as None, like a missing one.
    known.change = change == changeName(Change::Protect) ? Change::Protect
        : change == changeName(Change::Unprotect)        ? Change::Unprotect
                                                         : Change::None;
    for (const QJsonValue id : fields.value(kUnsealed).toArray())
        known.unsealed << id.toString();
    return known;
}

void KnownVaults::remember(const QString &uid, const Known &known)
{
    // The entry is built anew, so a change or unsealed ids recorded earlier vanish unless `known`
    // carries them again.
    editRecord(m_path, [&](QJsonObject &vaults) {
        QJsonObject fields {{kKeyCheck, QString::fromLatin1(known.keyCheck.toBase64())}};
        if (known.change != Change::None)
            fields.insert(kChange, changeName(known.change));
        if (!known.unsealed.isEmpty())
            fields.insert(kUnsealed, QJsonArray::fromStringList(known.unsealed));
        vaults.insert(entryName(uid), fields);
    });
}

void KnownVaults::forget(const QString &uid)
{
    // Forgetting a uid that has no entry changes no vault, but the file is still written.
    editRecord(m_path, [&](QJsonObject &vaults) { vaults.remove(entryName(uid)); });
}
