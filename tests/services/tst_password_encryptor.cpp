// SPDX-License-Identifier: GPL-3.0-or-later
// The stored password format, bit for bit: known answers made with the openssl command
// (tests/data/make_password_vectors.py), then what decrypt must refuse.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "services/password_encryptor.h"
#include "support/test_main.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <vector>
#if defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif

namespace {

// The stored text of one raw 16-byte block, padding or not, for texts that encrypt() cannot
// produce: the keystream comes from a block whose clear text is known.
QString storedBlock(const QString &uid, const QByteArray &plain)
{
    QByteArray keystream
        = QByteArray::fromBase64(PasswordEncryptor::encryptForUid(QString(15, u'\0'), uid).toLatin1());
    keystream[15] = char(keystream[15] ^ 0x01); // that block ended in one padding byte of 1
    QByteArray cipher(16, 0);
    for (int i = 0; i < 16; ++i)
        cipher[i] = char(keystream[i] ^ plain[i]);
    return QString::fromLatin1(cipher.toBase64());
}

} // namespace

class TestPasswordEncryptor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void knownAnswers_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stored");
        QFile file(QStringLiteral(QUILLBOX_TEST_DATA "/password_vectors.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray vectors = QJsonDocument::fromJson(file.readAll()).array();
        QVERIFY(vectors.size() >= 21);
        for (const QJsonValue v : vectors) {
            const QString password = v[QLatin1StringView("password")].toString();
            QTest::addRow("%s, %lld bytes", qPrintable(v[QLatin1StringView("uid")].toString()),
                static_cast<long long>(password.toUtf8().size()))
                << v[QLatin1StringView("uid")].toString() << password
                << v[QLatin1StringView("stored")].toString();
        }
    }

    void knownAnswers()
    {
        QFETCH(QString, uid);
        QFETCH(QString, password);
        QFETCH(QString, stored);
        QCOMPARE(PasswordEncryptor::encryptForUid(password, uid), stored);
        QCOMPARE(PasswordEncryptor::decryptForUid(stored, uid), password);
        // Sizes: one block more than whole blocks of UTF-8 bytes, as padded Base64.
        const qsizetype blocks = password.toUtf8().size() / 16 + 1;
        QCOMPARE(stored.size(), (blocks * 16 + 2) / 3 * 4);
    }

    // A vault load keeps one cipher for all its entries: each call starts again at the uid's
    // counter block, whatever the calls before it were, refused ones included.
    void oneCipherServesManyEntries()
    {
        QFile file(QStringLiteral(QUILLBOX_TEST_DATA "/password_vectors.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray vectors = QJsonDocument::fromJson(file.readAll()).array();
        std::map<QString, std::unique_ptr<UidCipher>> ciphers;
        for (int round = 0; round < 2; ++round) {
            for (const QJsonValue v : vectors) {
                const QString uid = v[QLatin1StringView("uid")].toString();
                auto &cipher = ciphers[uid];
                if (!cipher)
                    cipher = std::make_unique<UidCipher>(uid);
                QCOMPARE(cipher->decrypt(v[QLatin1StringView("stored")].toString()),
                    v[QLatin1StringView("password")].toString());
                QCOMPARE(cipher->encrypt(v[QLatin1StringView("password")].toString()),
                    v[QLatin1StringView("stored")].toString());
                QVERIFY_THROWS_EXCEPTION(EncryptionError, cipher->decrypt(u"not base64!"_qs));
            }
        }
    }

    void keyAndCounterBlockComeFromTheUidDigest()
    {
        const QByteArray digest
            = QByteArray::fromHex("5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8");
        Crypto::GuardedBytes key(32);
        PasswordEncryptor::generateKeyFromUID(QStringLiteral("password"), key);
        QCOMPARE(key.view(), digest);
        QCOMPARE(PasswordEncryptor::generateIVFromUID(QStringLiteral("password")), digest.left(16));
    }

#if defined(Q_OS_LINUX)
    // The key lives in memory that the kernel keeps out of core dumps and out of swap (the
    // "dd" and "lo" flags of its mapping), where this system allows locking it.
    void keysStayOutOfDumpsAndSwap()
    {
        Crypto::GuardedBytes key(32);
        const auto at = reinterpret_cast<quintptr>(key.data());
        QFile maps(u"/proc/self/smaps"_qs);
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("no /proc/self/smaps on this system");
        bool inside = false;
        QByteArray flags;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const qsizetype dash = line.indexOf('-');
            const qsizetype space = line.indexOf(' ');
            if (dash > 0 && space > dash && !line.contains(": ")) {
                bool ok1 = false, ok2 = false;
                const quintptr from = line.left(dash).toULongLong(&ok1, 16);
                const quintptr to = line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16);
                inside = ok1 && ok2 && from <= at && at < to;
            } else if (inside && line.startsWith("VmFlags:")) {
                flags = line.mid(8).simplified();
                break;
            }
        }
        const QList<QByteArray> set = flags.split(' ');
        QVERIFY2(set.contains("dd"), flags.constData());
#if !defined(__SANITIZE_ADDRESS__) // AddressSanitizer turns mlock into nothing
        // Only where this process may lock a page at all (a container may forbid it).
        std::vector<char> probe(4096);
        if (::mlock(probe.data(), probe.size()) == 0) {
            ::munlock(probe.data(), probe.size());
            QVERIFY2(set.contains("lo"), flags.constData());
        }
#endif
    }
#endif

    void sameInputsSameText_otherUidOtherText()
    {
        const QString a = PasswordEncryptor::encryptForUid(u"hunter2"_qs, u"uid-a"_qs);
        QCOMPARE(PasswordEncryptor::encryptForUid(u"hunter2"_qs, u"uid-a"_qs), a);
        QVERIFY(PasswordEncryptor::encryptForUid(u"hunter2"_qs, u"uid-b"_qs) != a);
    }

    void decryptRefuses_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        QTest::newRow("not Base64") << u"not base64!"_qs;
        QTest::newRow("missing padding") << u"ITVDI++ACgeyy4vsKCRS9A"_qs;
        QTest::newRow("line break") << u"ITVDI++ACgey\ny4vsKCRS9A=="_qs;
        QTest::newRow("URL alphabet") << u"ITVDI--ACgeyy4vsKCRS9A=="_qs;
        QTest::newRow("20 bytes") << QString::fromLatin1(QByteArray(20, 'x').toBase64());
        QTest::newRow("padding byte 0") << storedBlock(u"uid-a"_qs, QByteArray(15, 'a') + '\0');
        QTest::newRow("padding byte 17") << storedBlock(u"uid-a"_qs, QByteArray(15, 'a') + '\x11');
        QTest::newRow("padding bytes differ")
            << storedBlock(u"uid-a"_qs, QByteArray(12, 'a') + "\x04\x04\x03\x04");
    }

    void decryptRefuses()
    {
        QFETCH(QString, stored);
        QVERIFY_THROWS_EXCEPTION(EncryptionError, PasswordEncryptor::decryptForUid(stored, u"uid-a"_qs));
    }

    void wrongUidFailsOrGivesOtherText()
    {
        const QString stored
            = PasswordEncryptor::encryptForUid(u"correct horse battery staple"_qs, u"uid-a"_qs);
        try {
            QVERIFY(
                PasswordEncryptor::decryptForUid(stored, u"uid-b"_qs) != u"correct horse battery staple"_qs);
        } catch (const EncryptionError &) { }
    }

    void malformedUtf8ComesBackWithReplacementCharacters()
    {
        QByteArray plain("ab\xff\xfe"
                         "cd",
            6);
        plain.append(10, char(10));
        QCOMPARE(PasswordEncryptor::decryptForUid(storedBlock(u"uid-a"_qs, plain), u"uid-a"_qs),
            u"ab\uFFFD\uFFFDcd"_qs);
    }

    // The real operations use whoever is signed in to the account client, and nobody means
    // failure.
    void usesTheSignedInUser()
    {
        auto app = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path()));
        QVERIFY_THROWS_EXCEPTION(EncryptionError, PasswordEncryptor::encrypt(app->auth(), u"x"_qs));
        const AuthUser user
            = syncWait(app->auth().createUserWithEmailAndPassword(u"k@example.com"_qs, u"long enough"_qs))
                  .value();
        const QString stored = PasswordEncryptor::encrypt(app->auth(), u"s3cret"_qs);
        QCOMPARE(stored, PasswordEncryptor::encryptForUid(u"s3cret"_qs, user.uid));
        QCOMPARE(PasswordEncryptor::decrypt(app->auth(), stored), u"s3cret"_qs);
        syncWait(app->auth().signOut()).value();
        QVERIFY_THROWS_EXCEPTION(EncryptionError, PasswordEncryptor::decrypt(app->auth(), stored));
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestPasswordEncryptor)
#include "tst_password_encryptor.moc"
