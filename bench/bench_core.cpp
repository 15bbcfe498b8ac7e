// SPDX-License-Identifier: GPL-3.0-or-later
// In-process figures over the real libraries, on embedded vaults of 1,000, 10,000 and 100,000
// ($QUILLBOX_BENCH_LARGE) generated entries, next to the floors this machine sets: the OpenSSL primitives the
// stored format needs per entry, and a plain memory scan of the searchable text.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/crypto/vault_crypto.h"
#include "platform/store/json_document.h"
#include "providers/health/password_health.h"
#include "providers/vault/password_generator.h"
#include "providers/vault/password_provider.h"
#include "services/password_encryptor.h"
#include "services/vault_protection.h"
#include "support/bench_vault.h"
#include "view/home/password_list_model.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <map>
#include <openssl/evp.h>
#include <string_view>

namespace {

const QString kUid = QStringLiteral("kX9vQ2mWbRcT4nYp7LzA1sEf3HgJ"); // shaped like a real uid

struct Vault {
    QString folder;
    QList<BenchVault::Entry> entries;
    std::unique_ptr<PasswordProvider> loaded;
};

QTemporaryDir &root()
{
    static QTemporaryDir dir;
    return dir;
}

int installed = -1; // the size of the vault installed as the default application; -1: another

// The vault of n entries, made once, installed as the default application.
Vault &vault(int n)
{
    static std::map<int, Vault> vaults;
    auto [it, made] = vaults.try_emplace(n);
    if (made) {
        it->second.folder = root().filePath(QString::number(n));
        it->second.entries = BenchVault::generate(n);
        BenchVault::createEmbedded(it->second.folder, it->second.entries);
    } else if (installed != n) {
        BenchVault::openEmbedded(it->second.folder);
    }
    installed = n;
    return it->second;
}

// A provider that has loaded the vault of n entries, kept for the search figures.
PasswordProvider &loadedProvider(int n)
{
    Vault &v = vault(n);
    if (!v.loaded) {
        v.loaded
            = std::make_unique<PasswordProvider>(DefaultApp::current()->db(), DefaultApp::current()->auth());
        syncWait(v.loaded->waitUntilLoaded());
        if (v.loaded->passwords().size() != n)
            qFatal("the benchmark vault did not load whole");
    }
    return *v.loaded;
}

// Queries of 1, 3 and 8 characters, each matching part of a generated vault.
QString query(int length)
{
    switch (length) {
    case 1:
        return QStringLiteral("a");
    case 3:
        return QStringLiteral("Ban");
    default:
        return QStringLiteral("initech1");
    }
}

// The large vault's size: $QUILLBOX_BENCH_LARGE, else 100,000.
int largeVault()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QUILLBOX_BENCH_LARGE", &ok);
    return ok && n > 0 ? n : 100000;
}

void vaultSizes(benchmark::internal::Benchmark *b)
{
    for (const int n : {1000, 10000, largeVault()})
        b->Arg(n);
}

void vaultSizesAndQueries(benchmark::internal::Benchmark *b)
{
    for (const int n : {1000, 10000, largeVault()})
        for (const int q : {1, 3, 8})
            b->Args({n, q});
}

// Opening the vault screen's state: the profile and every entry read, decrypted, made records.
void BM_VaultLoad(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    vault(n);
    for (auto _ : state) {
        auto provider
            = std::make_unique<PasswordProvider>(DefaultApp::current()->db(), DefaultApp::current()->auth());
        syncWait(provider->waitUntilLoaded());
        benchmark::DoNotOptimize(provider->passwords().size());
        state.PauseTiming(); // leaving the screen is not part of opening it
        provider.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = n;
}
// The median of three runs: a load is long enough for one slow moment of the machine to show.
BENCHMARK(BM_VaultLoad)
    ->Apply(vaultSizes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The same load of a vault whose every entry has details: a second document per entry, read,
// decrypted and attached.
void BM_VaultLoadWithDetails(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    static std::map<int, QString> vaults;
    auto [it, made] = vaults.try_emplace(n);
    if (made) {
        it->second = root().filePath(QStringLiteral("details-%1").arg(n));
        BenchVault::createEmbedded(it->second, BenchVault::generate(n), true);
    } else {
        BenchVault::openEmbedded(it->second);
    }
    installed = -1;
    DefaultApp &app = *DefaultApp::current();
    for (auto _ : state) {
        auto provider = std::make_unique<PasswordProvider>(app.db(), app.auth());
        syncWait(provider->waitUntilLoaded());
        if (provider->passwords().size() != n || provider->passwords().first().details.isEmpty())
            qFatal("the benchmark vault with details did not load whole");
        state.PauseTiming();
        provider.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = n;
}
BENCHMARK(BM_VaultLoadWithDetails)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The same load of a vault protected with a passphrase, once unlocked (the key derived): every
// field opened with XChaCha20-Poly1305 instead of the password alone with AES.
void BM_VaultLoadProtected(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    static std::map<int, std::pair<QString, VaultProtection::Key>> vaults;
    auto [it, made] = vaults.try_emplace(n);
    if (made) {
        it->second.first = root().filePath(QStringLiteral("protected-%1").arg(n));
        BenchVault::createEmbedded(it->second.first, BenchVault::generate(n));
    } else {
        BenchVault::openEmbedded(it->second.first);
    }
    installed = -1;
    DefaultApp &app = *DefaultApp::current();
    if (made) {
        VaultProtection protection(app.db(), app.knownVaults());
        const QString uid = app.auth().currentUser()->uid;
        it->second.second = syncWait(protection.protect(uid, QStringLiteral("bench passphrase"))).key;
        syncWait(protection.resume(uid, it->second.second));
    }
    app.db().setVaultKey(it->second.second);
    for (auto _ : state) {
        auto provider = std::make_unique<PasswordProvider>(app.db(), app.auth());
        syncWait(provider->waitUntilLoaded());
        if (provider->passwords().size() != n)
            qFatal("the protected benchmark vault did not load whole");
        state.PauseTiming();
        provider.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = n;
}
BENCHMARK(BM_VaultLoadProtected)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The passphrase's key with the default Argon2id limits: the work of every unlock.
void BM_DeriveVaultKey(benchmark::State &state)
{
    const QByteArray salt(VaultCrypto::kSaltBytes, 's');
    Crypto::GuardedBytes key(VaultCrypto::kKeyBytes);
    for (auto _ : state)
        if (!VaultCrypto::deriveKey("bench passphrase", salt, {}, key))
            qFatal("Argon2id failed");
}
BENCHMARK(BM_DeriveVaultKey)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same load with every stored document read by Qt's JSON parser: what the reader of flat
// objects saves.
void BM_VaultLoadQtParser(benchmark::State &state)
{
    JsonDocument::fastReaderEnabled() = false;
    BM_VaultLoad(state);
    JsonDocument::fastReaderEnabled() = true;
}
BENCHMARK(BM_VaultLoadQtParser)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One keystroke of the search: the entries matching the query.
void BM_Filter(benchmark::State &state)
{
    PasswordProvider &provider = loadedProvider(static_cast<int>(state.range(0)));
    const QString text = query(static_cast<int>(state.range(1)));
    qsizetype found = 0;
    for (auto _ : state) {
        found = provider.filterPasswords(text).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(BM_Filter)->Apply(vaultSizesAndQueries)->Unit(benchmark::kMicrosecond);

// The same keystroke as the list on the screen takes it: filter, then the model's rows.
void BM_ListKeystroke(benchmark::State &state)
{
    PasswordProvider &provider = loadedProvider(static_cast<int>(state.range(0)));
    const QString text = query(static_cast<int>(state.range(1)));
    PasswordListModel model;
    model.setProvider(&provider);
    for (auto _ : state) {
        model.setSearchText(text);
        model.setSearchText(QString());
        benchmark::DoNotOptimize(model.count());
    }
    model.setProvider(nullptr);
    state.SetItemsProcessed(state.iterations() * 2);
    state.SetLabel("2 keystrokes per iteration: the query, then back to all");
}
BENCHMARK(BM_ListKeystroke)->Apply(vaultSizesAndQueries)->Unit(benchmark::kMicrosecond);

// The floor of a search: one plain scan of every searchable text for the query.
void BM_FloorScan(benchmark::State &state)
{
    const QByteArray text = BenchVault::searchableText(vault(static_cast<int>(state.range(0))).entries);
    const QByteArray needle = query(static_cast<int>(state.range(1))).toLower().toUtf8();
    const std::string_view haystack(text.constData(), static_cast<std::size_t>(text.size()));
    const std::string_view what(needle.constData(), static_cast<std::size_t>(needle.size()));
    for (auto _ : state) {
        std::size_t hits = 0;
        for (std::size_t at = haystack.find(what); at != std::string_view::npos;
             at = haystack.find(what, at + 1))
            ++hits;
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_FloorScan)->Apply(vaultSizesAndQueries)->Unit(benchmark::kMicrosecond);

const QList<BenchVault::Entry> &sampleEntries()
{
    static const QList<BenchVault::Entry> entries = BenchVault::generate(1000, 7);
    return entries;
}

const QStringList &sampleCiphertexts()
{
    static const QStringList stored = [] {
        QStringList out;
        for (const BenchVault::Entry &entry : sampleEntries())
            out << PasswordEncryptor::encryptForUid(entry.password, kUid);
        return out;
    }();
    return stored;
}

// Per entry: one password encrypted as stored.
void BM_Encrypt(benchmark::State &state)
{
    const QList<BenchVault::Entry> &entries = sampleEntries();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PasswordEncryptor::encryptForUid(entries[i].password, kUid));
        i = (i + 1) % entries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Encrypt)->Unit(benchmark::kMicrosecond);

// Per entry: one stored password decrypted.
void BM_Decrypt(benchmark::State &state)
{
    const QStringList &stored = sampleCiphertexts();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PasswordEncryptor::decryptForUid(stored[i], kUid));
        i = (i + 1) % stored.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMicrosecond);

// The floor of one entry's decryption, straight from OpenSSL: the two SHA-256 digests of the
// uid (key and counter), one AES-256 key schedule and the CTR blocks of the same ciphertexts.
void BM_FloorCrypto(benchmark::State &state)
{
    QList<QByteArray> blocks;
    for (const QString &stored : sampleCiphertexts())
        blocks << QByteArray::fromBase64(stored.toLatin1());
    const QByteArray uid = kUid.toUtf8();
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    unsigned char key[32];
    unsigned char counter[32];
    unsigned char out[256];
    qsizetype i = 0;
    for (auto _ : state) {
        EVP_Digest(
            uid.constData(), static_cast<std::size_t>(uid.size()), key, nullptr, EVP_sha256(), nullptr);
        EVP_Digest(
            uid.constData(), static_cast<std::size_t>(uid.size()), counter, nullptr, EVP_sha256(), nullptr);
        EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key, counter);
        int written = 0;
        const QByteArray &data = blocks[i];
        EVP_EncryptUpdate(ctx, out, &written, reinterpret_cast<const unsigned char *>(data.constData()),
            static_cast<int>(data.size()));
        benchmark::DoNotOptimize(out[0]);
        i = (i + 1) % blocks.size();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorCrypto)->Unit(benchmark::kMicrosecond);

void BM_GeneratePassword(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordGenerator::generateSecurePassword(state.range(0)));
}
BENCHMARK(BM_GeneratePassword)->Arg(16)->Arg(99)->Unit(benchmark::kMicrosecond);

// The health view's work on its worker thread: every password's strength (with the account's
// and the entry's own words) and the reuse among them.
void BM_PasswordHealth(benchmark::State &state)
{
    const PasswordProvider &provider = loadedProvider(static_cast<int>(state.range(0)));
    const QStringList words = PasswordStrength::userWords(provider.profileName(), BenchVault::kEmail);
    for (auto _ : state)
        benchmark::DoNotOptimize(syncWait(PasswordHealth::assessInBackground(provider.passwords(), words)));
}
BENCHMARK(BM_PasswordHealth)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The developer log stays off, as in a release build.
    QLoggingCategory::setFilterRules(QStringLiteral("quillbox.*=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DefaultApp::install(nullptr);
    return 0;
}
