// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/secrets/secret_store.h"

#include "platform/app_paths.h"
#include "platform/background.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#if defined(Q_OS_WIN)
#include <QDir>
#include <QFile>
#include <QSaveFile>
// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on
#else
#include <libsecret/secret.h>
#endif

// Keeps secrets as text under a key in the operating system's own protected storage. The factory
// system builds one of two backends, fixed when compiling: DPAPI-encrypted files on Windows, the
// Secret Service elsewhere. Callers await read, write and erase; a key with nothing stored reads
// as nullopt, and backend failures surface as SecretStoreError. The Windows backend works directly
// inside the coroutine, while the other hands each blocking call to a worker thread and turns the
// Outcome it brings back into a result or an exception.
SecretStore::~SecretStore() = default;

namespace {

#if defined(Q_OS_WIN)

// Each secret is a DPAPI blob bound to the current Windows user, in <data dir>/secrets/.
class DpapiSecretStore : public SecretStore
{
public:
    explicit DpapiSecretStore(QString dataDir)
        : m_dir(QDir(dataDir).filePath(QStringLiteral("secrets")))
    { }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        QFile file(pathFor(key));
        // A missing file means that nothing was stored under this key, which is an answer and not
        // an error.
        if (!file.exists())
            co_return std::nullopt;
        if (!file.open(QIODevice::ReadOnly))
            throw SecretStoreError("cannot read " + file.fileName().toStdString());
        QByteArray blob = file.readAll();
        DATA_BLOB in {static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE *>(blob.data())};
        DATA_BLOB out {};
        // With UI forbidden the call fails rather than showing a prompt. On success DPAPI
        // allocates the output buffer, which this function must then release with LocalFree.
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            throw SecretStoreError("cannot unprotect a stored secret");
        // The length is passed along because the decrypted bytes carry no terminating zero.
        QString secret = QString::fromUtf8(
            reinterpret_cast<const char *>(out.pbData), static_cast<qsizetype>(out.cbData));
        // Wiped before it is freed, since LocalFree would leave the clear text in the heap; unlike
        // a plain memset, this call is not optimized away.
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        co_return secret;
    }

    QCoro::Task<> write(QString key, QString secret) override
    {
        if (auto problem = AppPaths::ensurePrivateDir(m_dir))
            throw SecretStoreError(problem->toStdString());
        QByteArray plain = secret.toUtf8();
        DATA_BLOB in {static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE *>(plain.data())};
        DATA_BLOB out {};
        const BOOL ok
            = CryptProtectData(&in, L"Quillbox", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
        // Comes before the check of the result, so the clear bytes are wiped when encryption fails
        // too.
        SecureZeroMemory(plain.data(), static_cast<SIZE_T>(plain.size()));
        if (!ok)
            throw SecretStoreError("cannot protect a secret");
        // The old file is replaced only by commit, so a failed write leaves the earlier secret in
        // place.
        QSaveFile file(pathFor(key));
        const bool written = file.open(QIODevice::WriteOnly)
            && file.write(reinterpret_cast<const char *>(out.pbData), out.cbData)
                == static_cast<qint64>(out.cbData)
            && file.commit();
        // Freed before the throw below, so both outcomes release it. It holds only the encrypted
        // form and needs no wiping.
        LocalFree(out.pbData);
        if (!written)
            throw SecretStoreError("cannot write " + file.fileName().toStdString());
        // Nothing is awaited in this function; this statement is what makes it a coroutine.
        co_return;
    }

    QCoro::Task<> erase(QString key) override
    {
        QFile file(pathFor(key));
        // Erasing a key that has no file succeeds, so callers need not look first.
        if (file.exists() && !file.remove())
            throw SecretStoreError("cannot remove " + file.fileName().toStdString());
        co_return;
    }

private:
    // The key "a/b" becomes "612f62.bin". Hex also keeps keys that differ only in case apart on a
    // file system that ignores case. Changing this mapping would leave files already stored out of
    // reach.
    QString pathFor(const QString &key) const
    {
        // Keys are ours ("firebase-session/<project>"); hex keeps any of them a plain file name.
        return QDir(m_dir).filePath(QString::fromLatin1(key.toUtf8().toHex()) + QStringLiteral(".bin"));
    }

    QString m_dir;
};

#else

const SecretSchema *schema()
{
    // Static, so the pointer stays valid for calls on any worker thread. With SECRET_SCHEMA_NONE
    // the schema name takes part in matching, so renaming it would hide secrets stored earlier.
    // The entry with a null name ends the attribute list.
    static const SecretSchema s = {"app.quillbox.Secret", SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}, 0, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// What a worker-thread call brings back; exceptions stay on the calling side, since QtConcurrent
// would wrap them in a type of its own.
struct Outcome {
    // Empty both when the key has no secret and when the call failed, so error must be checked
    // first.
    std::optional<QString> secret;
    // Empty means success.
    std::string error;
};

// Needs a non-null error and takes ownership of it. The pointer comes by value, so the caller's
// own copy is left dangling and must not be used afterwards.
std::string describe(GError *error, const char *what)
{
    std::string text = std::string(what) + ": " + error->message;
    g_clear_error(&error);
    return text;
}

// The Secret Service over D-Bus. libsecret's calls block, so each runs on a worker thread.
class LibsecretStore : public SecretStore
{
public:
    explicit LibsecretStore(QString collection)
        : m_collection(std::move(collection))
    { }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Held in a variable: GCC 12 destroys a temporary of a co_await expression twice.
        QFuture<Outcome> work = QtConcurrent::run(
            &Background::workers(),
            [](const QString &k) {
                Outcome result;
                GError *error = nullptr;
                // No collection is given here, so the search is not limited to the one that write
                // stores into. The last null ends the list of attribute names and values.
                gchar *found = secret_password_lookup_sync(
                    schema(), nullptr, &error, "key", k.toUtf8().constData(), nullptr);
                if (error) {
                    result.error = describe(error, "cannot read from the Secret Service");
                } else if (found) {
                    result.secret = QString::fromUtf8(found);
                    secret_password_free(found); // wipes the memory before freeing it
                }
                return result;
            },
            key);
        const Outcome outcome = co_await work;
        if (!outcome.error.empty())
            throw SecretStoreError(outcome.error);
        co_return outcome.secret;
    }

    QCoro::Task<> write(QString key, QString secret) override
    {
        // Held in a variable: GCC 12 destroys a temporary of a co_await expression twice.
        QFuture<Outcome> work = QtConcurrent::run(
            &Background::workers(),
            [](const QString &k, const QString &value, const QString &collection) {
                Outcome result;
                GError *error = nullptr;
                QByteArray utf8 = value.toUtf8();
                const QByteArray label = "Quillbox: " + k.toUtf8();
                // An item with the same key in that collection is updated rather than duplicated.
                // The label is only what keyring tools display; lookups go by the key attribute.
                secret_password_store_sync(schema(), collection.toUtf8().constData(), label.constData(),
                    utf8.constData(), nullptr, &error, "key", k.toUtf8().constData(), nullptr);
                // Runs before the error check, so this UTF-8 copy is overwritten whether or not
                // the store succeeded.
                utf8.fill('\0');
                if (error)
                    result.error = describe(error, "cannot write to the Secret Service");
                return result;
            },
            key, secret, m_collection);
        const Outcome outcome = co_await work;
        if (!outcome.error.empty())
            throw SecretStoreError(outcome.error);
    }

    QCoro::Task<> erase(QString key) override
    {
        // Held in a variable: GCC 12 destroys a temporary of a co_await expression twice.
        QFuture<Outcome> work = QtConcurrent::run(
            &Background::workers(),
            [](const QString &k) {
                Outcome result;
                GError *error = nullptr;
                // The return value, which tells whether anything was removed, is ignored: erasing
                // an absent key is a success, and only a reported error counts.
                secret_password_clear_sync(schema(), nullptr, &error, "key", k.toUtf8().constData(), nullptr);
                if (error)
                    result.error = describe(error, "cannot remove from the Secret Service");
                return result;
            },
            key);
        const Outcome outcome = co_await work;
        if (!outcome.error.empty())
            throw SecretStoreError(outcome.error);
    }

private:
    // Used by write alone, and handed to the worker as an argument so that the task does not reach
    // into this object.
    QString m_collection;
};

#endif

} // namespace

std::unique_ptr<SecretStore> SecretStore::system(const QString &dataDir, const QString &collection)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(collection);
    return std::make_unique<DpapiSecretStore>(dataDir);
#else
    Q_UNUSED(dataDir);
    // The argument wins, then the environment variable, then "default", libsecret's alias for the
    // user's default collection. An empty variable counts as unset.
    QString chosen = collection;
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable("QUILLBOX_SECRET_COLLECTION");
    if (chosen.isEmpty())
        chosen = QStringLiteral("default");
    return std::make_unique<LibsecretStore>(chosen);
#endif
}
