// SPDX-License-Identifier: GPL-3.0-or-later
// What of an unlocked vault is left in the process's memory once it is locked: the real app's
// screens unlock a protected vault with a typed passphrase, open an entry (its password and
// note in the form), lock with Ctrl+Shift+L, and then every writable mapping of the process is
// scanned for the passphrase, the key Argon2id derives from it, the vault key, and the entry's
// password and note (as UTF-8 and UTF-16). Keys must be gone; the counts of the texts are
// printed, since Qt keeps copies of typed and shown text that it frees without wiping.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/crypto/vault_crypto.h"
#include "services/db_service.h"
#include "services/vault_protection.h"
#include "support/scene.h"
#include "support/test_main.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace Scene;

namespace {

// The secrets are kept XOR-masked in the test and unmasked only into guarded memory, whose
// mapping the scan skips: the needles do not count themselves.
constexpr char kMask = 0x5a;

QByteArray masked(const QByteArray &clear)
{
    QByteArray out = clear;
    for (char &c : out)
        c = char(c ^ kMask);
    return out;
}

struct Needle {
    const char *name;
    std::unique_ptr<Crypto::GuardedBytes> bytes;
};

// Occurrences of each needle in the process's readable and writable mappings, but `skip`.
QList<int> scanMemory(const std::vector<Needle> &needles, const std::vector<QByteArrayView> &skip)
{
    QList<int> counts(qsizetype(needles.size()), 0);
    QFile maps(u"/proc/self/maps"_qs);
    if (!maps.open(QIODevice::ReadOnly))
        return counts;
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    const QList<QByteArray> lines = maps.readAll().split('\n');
    QByteArray buffer;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2 || !parts[1].startsWith("rw"))
            continue;
        const QList<QByteArray> range = parts[0].split('-');
        const quint64 from = range[0].toULongLong(nullptr, 16);
        const quint64 to = range[1].toULongLong(nullptr, 16);
        bool skipped = false;
        for (const QByteArrayView own : skip) {
            const auto at = quint64(reinterpret_cast<quintptr>(own.data()));
            skipped = skipped || (at >= from && at < to);
        }
        if (skipped || to - from > (quint64(1) << 32)) // no heap or stack of ours is so large
            continue;
        // In parts, each overlapping the last by a needle's length: mappings can be large
        // (and under the sanitizers, reserved far beyond what is used).
        constexpr qsizetype kPart = qsizetype {1} << 20;
        constexpr qsizetype kOverlap = 64;
        buffer.resize(kPart + kOverlap);
        for (quint64 at = from; at < to; at += kPart) {
            const auto want = size_t(std::min<quint64>(to - at, quint64(kPart + kOverlap)));
            const ssize_t read = ::pread(mem, buffer.data(), want, off_t(at));
            if (read <= 0)
                break;
            const QByteArrayView region(buffer.constData(), read);
            for (size_t i = 0; i < needles.size(); ++i) {
                const QByteArrayView needle = needles[i].bytes->view();
                for (qsizetype found = region.indexOf(needle); found >= 0;
                     found = region.indexOf(needle, found + 1))
                    if (found < kPart) // one in the overlap is counted with the next part
                        ++counts[qsizetype(i)];
            }
        }
    }
    ::close(mem);
    // The scan's own buffer held each region in turn: it is wiped before it goes.
    Crypto::wipe(buffer);
    return counts;
}

std::unique_ptr<Crypto::GuardedBytes> guarded(const QByteArray &maskedBytes)
{
    auto out = std::make_unique<Crypto::GuardedBytes>(maskedBytes.size());
    for (qsizetype i = 0; i < maskedBytes.size(); ++i)
        out->data()[i] = static_cast<unsigned char>(maskedBytes[i] ^ kMask);
    return out;
}

std::unique_ptr<Crypto::GuardedBytes> utf16Of(const QByteArray &maskedUtf8)
{
    QByteArray clear = maskedUtf8;
    for (char &c : clear)
        c = char(c ^ kMask);
    const QString text = QString::fromUtf8(clear);
    Crypto::wipe(clear);
    QByteArray wide(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    auto out = guarded(masked(wide));
    Crypto::wipe(wide);
    return out;
}

} // namespace

class TestMemoryAfterLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppShell::prepareToolkit(); }

    void keysAndTextsAfterLock()
    {
#if !defined(Q_OS_LINUX)
        QSKIP("the scan reads /proc/self");
#endif
#if defined(__SANITIZE_ADDRESS__)
        // Its shadow and its allocator are terabytes of mappings, and it holds freed memory back
        // in a quarantine of its own: a scan there would neither end nor say what a user's has.
        QSKIP("not under AddressSanitizer");
#endif
        QTemporaryDir dir;
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, dir.path())));
        DefaultApp &app = *DefaultApp::current();
        const QString uid
            = syncWait(app.auth().createUserWithEmailAndPassword(u"ada@example.com"_qs, u"correct horse"_qs))
                  .value()
                  .uid;
        QVERIFY(syncWait(app.db().saveUserData(uid, u"ada"_qs, u"ada@example.com"_qs)));
        // The texts are made from their masked forms here, so that the binary holds none of them.
        const QByteArray passphrase = masked("Qx7-unlock-passphrase-for-the-scan");
        const QByteArray password = masked("Pw9-the-entry-password-for-the-scan");
        const QByteArray note = masked("Nt4-the-entry-note-for-the-scan");
        const auto unmask = [](const QByteArray &m) { return QString::fromUtf8(masked(m)); };
        // The entry is sealed from its first write: no clear copy of it lies in the store's pages.
        VaultProtection protection(app.db(), app.knownVaults(), {1, 8192});
        VaultProtection::Key vaultKey = syncWait(protection.protect(uid, unmask(passphrase))).key;
        syncWait(protection.resume(uid, vaultKey));
        {
            DBService sealing(&app.store(), app.auth());
            sealing.setVaultKey(vaultKey);
            PasswordModel entry {.id = u"entry-1"_qs,
                .uid = uid,
                .site = u"bank.example"_qs,
                .username = u"ada"_qs,
                .password = unmask(password),
                .note = unmask(note)};
            QVERIFY(syncWait(sealing.savePassword(entry)));
            Crypto::wipe(*entry.password);
            Crypto::wipe(*entry.note);
        }
        // The key Argon2id derives from the passphrase, as the unlock derives it.
        const ValueMap profile = syncWait(app.store().get(u"Users"_qs, uid)).fields;
        auto derived = std::make_unique<Crypto::GuardedBytes>(VaultCrypto::kKeyBytes);
        {
            QByteArray bytes = masked(passphrase);
            QVERIFY(VaultCrypto::deriveKey(
                bytes, *Crypto::decodeBase64Strict(*profile.text(u"vault_salt"_qs)), {1, 8192}, *derived));
            Crypto::wipe(bytes);
            // This derivation's own leftovers on the test's stack are not the app's to count.
            VaultCrypto::wipeStack();
        }
        std::vector<Needle> needles;
        needles.push_back({"derived key", std::move(derived)});
        needles.push_back({"vault key", guarded(masked(vaultKey->view().toByteArray()))});
        vaultKey.reset();
        for (const auto &[name, text] :
            {std::pair {"passphrase", passphrase}, {"password", password}, {"note", note}}) {
            needles.push_back({name, guarded(text)});
            needles.push_back({name, utf16Of(text)});
        }
        std::vector<QByteArrayView> skip;
        for (const Needle &needle : needles)
            skip.push_back(needle.bytes->view());

        QQmlApplicationEngine engine;
        configureEngine(engine);
        engine.load(AppShell::mainQml());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        QQuickItem *navigator = find(window, "navigator");
        const auto current = [navigator] {
            auto *item = navigator->property("currentItem").value<QQuickItem *>();
            return item ? item->objectName() : QString();
        };
        QTRY_COMPARE(current(), u"unlockPage"_qs);
        QTRY_VERIFY(!navigator->property("busy").toBool()); // the stack takes no input until then
        QTRY_VERIFY(find(window, "passphraseField") && find(window, "passphraseField")->isVisible());
        type(window, input(find(window, "passphraseField")), unmask(passphrase));
        const QList<int> typed = scanMemory(needles, skip);
        QVERIFY2(
            typed[2] + typed[3] > 0, "the scan does not see the passphrase in its field"); // the scan works
        click(window, find(window, "unlockButton"));
        QTRY_COMPARE(current(), u"homePage"_qs);
        QTRY_VERIFY(!navigator->property("busy").toBool());
        QTRY_COMPARE(find(window, "passwordList")->property("count").toInt(), 1);
        find(window, "passwordList")->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTest::qWait(500); // the entry shown, its password and note in the form

        const QList<int> unlocked = scanMemory(needles, skip);
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(current(), u"unlockPage"_qs);
        QTRY_VERIFY(!find(window, "homePage"));
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(200);
        const QList<int> locked = scanMemory(needles, skip);

        QString report;
        for (size_t i = 0; i < needles.size(); ++i)
            report += u"  %1 (%2): %3 while unlocked, %4 after the lock\n"_qs
                          .arg(QLatin1StringView(needles[i].name),
                              i < 2 ? u"bytes"_qs : (i % 2 == 0 ? u"UTF-8"_qs : u"UTF-16"_qs))
                          .arg(unlocked[qsizetype(i)])
                          .arg(locked[qsizetype(i)]);
        qInfo().noquote() << u"Copies in memory:\n"_qs + report;
        QCOMPARE(locked[0], 0); // the derived key
        QCOMPARE(locked[1], 0); // the vault key
        DefaultApp::install(nullptr);
    }
};

QUILLBOX_TEST_MAIN(TestMemoryAfterLock)
#include "tst_memory_after_lock.moc"
