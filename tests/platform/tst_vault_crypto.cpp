// SPDX-License-Identifier: GPL-3.0-or-later
// The protected vault's primitives against an independent implementation of the stored format
// (tests/vault/v2_reference.py, PyNaCl over libsodium): each side reads what the other wrote.
// Then the ways a sealed value must fail to open, and the recovery code's text.

#include "platform/crypto/vault_crypto.h"
#include "support/test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace VaultCrypto;

namespace {

// The macro must expand to a string literal, because it is joined to the rest of the path at
// compile time.
const QString kReference = QStringLiteral(QUILLBOX_TEST_DATA "/../vault/v2_reference.py");
// These names are both the JSON keys of an entry and the field names bound into each seal, so a
// spelling that differs from the script's makes the field fail to open.
const char *const kFields[] = {"site", "username", "password", "faviconUrl", "note"};
// The texts of a details record that are sealed. Its times, "created" and "modified", are left out
// because they are stored clear.
const char *const kDetailTexts[] = {"otp", "tags", "fields", "history", "urls"};

// Runs the reference script; its standard output, or nothing with the reason printed.
std::optional<QByteArray> reference(const QStringList &arguments)
{
    QProcess script;
    // The interpreter is named by its full path, so PATH is not searched, and the arguments go as
    // a list, so a temporary path with spaces needs no quoting.
    script.start(QStringLiteral("/usr/bin/python3"), QStringList {kReference} + arguments);
    // waitForFinished() is also false when the script could not start or ran past 60 seconds. The
    // exit code means something only after a normal exit, hence the order of the checks.
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit
        || script.exitCode() != 0) {
        qWarning("reference script: %s", script.readAllStandardError().constData());
        return std::nullopt;
    }
    // A successful run that prints nothing gives an empty array, not nullopt, so callers that test
    // the optional test only for success.
    return script.readAllStandardOutput();
}

QByteArray randomBytes(qsizetype size)
{
    // The bytes start out undefined; the loop must write every one before they are read.
    // bounded(256) excludes its upper end, so each byte is 0 to 255.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

// The test functions share only the temporary directory, and the two that write there use
// different file names. Keys, salts and codes are made or read inside each function, so the order
// of the tests does not matter.
class TestVaultCrypto : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // What the reference wrote opens here: the vault key by the passphrase and by the recovery
    // code, then every field.
    void readsWhatTheReferenceWrote()
    {
        const QString path = m_dir.filePath(u"reference.json"_qs);
        // "make" leaves its result in the file at this path; what it prints is not used here.
        QVERIFY(reference({u"make"_qs, path}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject vault = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonObject profile = vault[u"profile"].toObject();
        const QString uid = profile[u"uid"].toString();

        Crypto::GuardedBytes passphraseKey(kKeyBytes);
        // Salt and limits come from the stored profile, not from this side's defaults: the
        // passphrase gives the same key only with the values the script used.
        QVERIFY(deriveKey(vault[u"passphrase"].toString().toUtf8(),
            QByteArray::fromBase64(profile[u"vault_salt"].toString().toLatin1()),
            {quint64(profile[u"vault_ops"].toInteger()), quint64(profile[u"vault_mem"].toInteger())},
            passphraseKey));
        // The passphrase key only unwraps the vault key. The fields below are sealed under the
        // vault key, with the account's uid bound into every step.
        const std::optional<QByteArray> vaultKey
            = open(passphraseKey.view(), profile[u"vault_key"].toString(), vaultKeyData(uid));
        QVERIFY(vaultKey);
        const std::optional<QByteArray> code = parseRecoveryCode(vault[u"recovery_code"].toString());
        QVERIFY(code);
        // The same vault key is sealed a second time, directly under the bytes of the recovery
        // code. vaultKey is known to hold a value here, so a failed open cannot compare equal.
        QCOMPARE(open(*code, profile[u"vault_recovery"].toString(), recoveryData(uid)), vaultKey);
        // The text made from the parsed bytes must match the script's exactly, hyphens and case
        // included.
        QCOMPARE(recoveryCodeText(*code), vault[u"recovery_code"].toString());
        QCOMPARE(open(*vaultKey, profile[u"vault_migration"].toString(), migrationData(uid)), "protect");

        const QJsonArray entries = vault[u"entries"].toArray();
        const QJsonArray clear = vault[u"clear"].toArray();
        // Without a fixed count, an empty or missing array would skip the loop and pass.
        QCOMPARE(entries.size(), 2);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject entry = entries[i].toObject();
            for (const char *key : kFields) {
                const QJsonValue stored = entry[QLatin1StringView(key)];
                // An absent value is stored as null, never sealed, and must be null in the clear
                // copy too. A key missing altogether is undefined rather than null, so it does not
                // take this branch.
                if (stored.isNull()) {
                    QVERIFY(clear[i].toObject()[QLatin1StringView(key)].isNull());
                    continue;
                }
                QVERIFY(isSealedField(stored.toString()));
                QCOMPARE(openField(*vaultKey, uid, entry[u"id"].toString(), QString::fromLatin1(key),
                             stored.toString()),
                    clear[i].toObject()[QLatin1StringView(key)].toString());
            }
        }
        // The details: every text sealed for its entry and key, the times clear.
        const QJsonObject details = vault[u"details"].toArray().first().toObject();
        const QJsonObject clearDetails = vault[u"clear_details"].toArray().first().toObject();
        for (const char *key : kDetailTexts) {
            const QString stored = details[QLatin1StringView(key)].toString();
            QVERIFY(isSealedField(stored));
            QCOMPARE(openField(*vaultKey,
                         detailsFieldData(uid, details[u"id"].toString(), QString::fromLatin1(key)), stored),
                clearDetails[QLatin1StringView(key)].toString());
            // Not under the entry's additional data, nor another key's.
            QVERIFY(!openField(*vaultKey, uid, details[u"id"].toString(), QString::fromLatin1(key), stored));
            // "note" is not among kDetailTexts, so it differs from the key in every pass.
            QVERIFY(!openField(*vaultKey, detailsFieldData(uid, details[u"id"].toString(), u"note"), stored));
        }
        QCOMPARE(details[u"created"], clearDetails[u"created"]);
    }

    // What is sealed here opens in the reference.
    void referenceReadsWhatWeWrote()
    {
        const QString uid = u"uid-Ours-0002"_qs;
        // Characters outside ASCII make both sides agree on the UTF-8 bytes that go into the key
        // derivation.
        const QString passphrase = u"a passphrase with spaces, ß and 日本"_qs;
        const QByteArray salt = randomBytes(kSaltBytes);
        const QByteArray vaultKey = randomBytes(kKeyBytes);
        const QByteArray code = randomBytes(kRecoveryCodeBytes);
        const KdfLimits limits;
        Crypto::GuardedBytes passphraseKey(kKeyBytes);
        QVERIFY(deriveKey(passphrase.toUtf8(), salt, limits, passphraseKey));
        // The limits travel with the salt so that the script can repeat the derivation. They are
        // cast to qint64 because a JSON value has no unsigned 64-bit constructor.
        QJsonObject profile {{u"uid"_qs, uid}, {u"vault_version"_qs, 2},
            {u"vault_salt"_qs, QString::fromLatin1(salt.toBase64())}, {u"vault_ops"_qs, qint64(limits.ops)},
            {u"vault_mem"_qs, qint64(limits.mem)},
            {u"vault_key"_qs, seal(passphraseKey.view(), vaultKey, vaultKeyData(uid))},
            {u"vault_recovery"_qs, seal(code, vaultKey, recoveryData(uid))},
            {u"vault_migration"_qs, seal(vaultKey, "unprotect", migrationData(uid))}};
        // One entry covers the edge cases: text outside ASCII, a character beyond the 16-bit
        // range, a null and an empty string. Null stays null, while the empty note is a string and
        // so is sealed.
        const QJsonObject clear {{u"id"_qs, u"entry-9"_qs}, {u"uid"_qs, uid}, {u"site"_qs, u"ünï.example"_qs},
            {u"username"_qs, u"ada"_qs}, {u"password"_qs, u"p\u00e4ss \U0001F511"_qs},
            {u"faviconUrl"_qs, QJsonValue::Null}, {u"note"_qs, QString()}};
        // Starting from a copy keeps id and uid clear; the loop replaces only the strings among
        // kFields.
        QJsonObject sealed = clear;
        for (const char *key : kFields) {
            const QJsonValue value = clear[QLatin1StringView(key)];
            if (value.isString())
                sealed[QLatin1StringView(key)]
                    = sealField(vaultKey, uid, u"entry-9"_qs, QString::fromLatin1(key), value.toString());
        }
        const QJsonObject clearDetails {{u"id"_qs, u"entry-9"_qs}, {u"uid"_qs, uid},
            {u"otp"_qs, u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV"_qs}, {u"tags"_qs, u"[\"ü\"]"_qs},
            {u"fields"_qs, QJsonValue::Null}, {u"history"_qs, u"[]"_qs}, {u"urls"_qs, QJsonValue::Null},
            {u"created"_qs, qint64(1'765'000'000'000)}, {u"modified"_qs, QJsonValue::Null}};
        QJsonObject sealedDetails = clearDetails;
        for (const char *key : kDetailTexts)
            if (const QJsonValue value = clearDetails[QLatin1StringView(key)]; value.isString())
                sealedDetails[QLatin1StringView(key)] = sealField(vaultKey,
                    detailsFieldData(uid, u"entry-9"_qs, QString::fromLatin1(key)), value.toString());
        // Details of an entry that is gone are ignored.
        QJsonObject orphan = sealedDetails;
        // Only the id changes. No entry in the file is called "gone", so the script must drop this
        // record for the comparison of details below to hold.
        orphan[u"id"_qs] = u"gone"_qs;
        const QString path = m_dir.filePath(u"ours.json"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(
            QJsonObject {{u"passphrase"_qs, passphrase},
                {u"recovery_code"_qs, recoveryCodeText(code).toLower()}, {u"profile"_qs, profile},
                {u"entries"_qs, QJsonArray {sealed}}, {u"details"_qs, QJsonArray {sealedDetails, orphan}}})
                       .toJson());
        // Closing writes out what is still buffered; the script is another process and could
        // otherwise read a truncated file.
        file.close();
        const std::optional<QByteArray> out = reference({u"read"_qs, path});
        QVERIFY(out);
        const QJsonObject read = QJsonDocument::fromJson(*out).object();
        // Whole arrays are compared, so an extra, missing or altered record fails as well as a
        // wrong text. The order of keys inside an object does not count.
        QCOMPARE(read[u"entries"].toArray(), QJsonArray {clear});
        QCOMPARE(read[u"details"].toArray(), QJsonArray {clearDetails});
    }

    // A sealed field opens only under its own key, account, entry and field, untouched.
    void sealedFieldsOpenOnlyWhereTheyBelong()
    {
        const QByteArray key = randomBytes(kKeyBytes);
        const QString stored = sealField(key, u"uid-1"_qs, u"e-1"_qs, u"password"_qs, u"hunter2"_qs);
        QCOMPARE(openField(key, u"uid-1"_qs, u"e-1"_qs, u"password"_qs, stored), u"hunter2"_qs);
        // Two seals of one text differ (a fresh nonce each).
        QVERIFY(stored != sealField(key, u"uid-1"_qs, u"e-1"_qs, u"password"_qs, u"hunter2"_qs));

        // The first four characters are the "qv2:" prefix, and the rest is Base64. One bit of the
        // middle byte is flipped and the prefix put back, so the text is still well formed and
        // only its content is wrong.
        QByteArray raw = QByteArray::fromBase64(stored.mid(4).toLatin1());
        raw[raw.size() / 2] = static_cast<char>(raw[raw.size() / 2] ^ 1);
        const QString flipped = u"qv2:"_qs + QString::fromLatin1(raw.toBase64());
        // Each row departs from the successful call above in one respect, so a failure points at
        // one check. "Cut short" keeps the prefix and 16 Base64 characters, which still decode, to
        // 12 bytes.
        const struct {
            const char *what;
            QByteArray key;
            QString uid, id, field, stored;
        } refused[] = {
            {"a flipped byte", key, u"uid-1"_qs, u"e-1"_qs, u"password"_qs, flipped},
            {"moved to another entry", key, u"uid-1"_qs, u"e-2"_qs, u"password"_qs, stored},
            {"moved to another field", key, u"uid-1"_qs, u"e-1"_qs, u"note"_qs, stored},
            {"another account", key, u"uid-2"_qs, u"e-1"_qs, u"password"_qs, stored},
            {"another key", randomBytes(kKeyBytes), u"uid-1"_qs, u"e-1"_qs, u"password"_qs, stored},
            {"cut short", key, u"uid-1"_qs, u"e-1"_qs, u"password"_qs, stored.left(20)},
            {"not Base64", key, u"uid-1"_qs, u"e-1"_qs, u"password"_qs, u"qv2:@@@@"_qs},
            {"without the prefix", key, u"uid-1"_qs, u"e-1"_qs, u"password"_qs, stored.mid(4)},
            {"empty", key, u"uid-1"_qs, u"e-1"_qs, u"password"_qs, QString()},
        };
        for (const auto &c : refused)
            QVERIFY2(!openField(c.key, c.uid, c.id, c.field, c.stored), c.what);
    }

    // A wrong passphrase gives another key, which does not open the vault key; limits out of
    // libsodium's range are refused rather than used.
    void wrongPassphraseAndBadLimits()
    {
        const QByteArray salt = randomBytes(kSaltBytes);
        const QByteArray vaultKey = randomBytes(kKeyBytes);
        const KdfLimits fast {1, 8192}; // the smallest Argon2id allows: this case is about failure
        Crypto::GuardedBytes right(kKeyBytes), wrong(kKeyBytes);
        QVERIFY(deriveKey("the right one", salt, fast, right));
        // Deriving from a wrong passphrase succeeds; the mistake shows only when the resulting key
        // fails to open the seal.
        QVERIFY(deriveKey("the wrong one", salt, fast, wrong));
        const QString sealed = seal(right.view(), vaultKey, vaultKeyData(u"u"));
        QCOMPARE(open(right.view(), sealed, vaultKeyData(u"u")), vaultKey);
        QVERIFY(!open(wrong.view(), sealed, vaultKeyData(u"u")));
        QVERIFY(!open(right.view(), sealed, recoveryData(u"u"))); // a vault key is not a recovery seal

        // Each call spoils one argument: no passes, too little memory, then a salt of 8 bytes.
        // They reuse the buffer of the right key, so they must come after its last use.
        QVERIFY(!deriveKey("x", salt, {0, fast.mem}, right));
        QVERIFY(!deriveKey("x", salt, {fast.ops, 1024}, right));
        QVERIFY(!deriveKey("x", salt.left(8), fast, right));
    }

    void recoveryCodeIsTypedBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // 64 hex digits make 32 bytes, or 256 bits. At five bits a character that takes 52
        // characters, the last one only partly used.
        const QByteArray code = QByteArray::fromHex("00112233445566778899aabbccddeeff"
                                                    "0123456789abcdeffedcba9876543210");
        const QString shown = recoveryCodeText(code);
        QTest::newRow("as shown") << shown << true;
        QTest::newRow("lower case") << shown.toLower() << true;
        // replace() and remove() change the string in place, so these rows work on a copy and
        // leave the shown text whole for the others.
        QTest::newRow("blanks for hyphens") << QString(shown).replace(u'-', u' ') << true;
        QTest::newRow("run together") << QString(shown).remove(u'-') << true;
        // 51 characters carry 255 bits, one too few for the code.
        QTest::newRow("a character short") << shown.chopped(1) << false;
        QTest::newRow("a character more") << shown + u'A' << false;
        // Replacing one character keeps the length right, so this row and the next are refused for
        // the character alone.
        QTest::newRow("outside the alphabet") << QString(shown).replace(0, 1, u'1') << false;
        QTest::newRow("non-ASCII") << QString(shown).replace(0, 1, u'\u00c4') << false;
        QTest::newRow("empty") << QString() << false;
    }

    // Shown as 13 groups of four Base32 characters; typed back in any of the usual ways.
    void recoveryCodeIsTypedBack()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // This must stay the same value as in the data function, since the accepted rows are
        // compared with it.
        const QByteArray code = QByteArray::fromHex("00112233445566778899aabbccddeeff"
                                                    "0123456789abcdeffedcba9876543210");
        // Twelve hyphens separate the 13 groups.
        QCOMPARE(VaultCrypto::recoveryCodeText(code).count(u'-'), 12);
        const std::optional<QByteArray> read = parseRecoveryCode(typed);
        // This check returns from the test on a mismatch, so the optional is read below only when
        // it holds a value.
        QCOMPARE(read.has_value(), accepted);
        if (accepted)
            QCOMPARE(*read, code);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestVaultCrypto)
#include "tst_vault_crypto.moc"
