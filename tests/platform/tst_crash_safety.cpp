// SPDX-License-Identifier: GPL-3.0-or-later
// Crash safety of the embedded store: a child process writing entries and profile changes
// through the services is killed with SIGKILL at random moments, fifty times. After each kill
// the file must pass SQLite's integrity check and hold, whole, every write the child saw
// acknowledged. And a vault whose protection is being turned on or off by quillbox-cli, killed
// part-way again and again: every entry still reads, and the next unlock finishes the change.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/store/sqlite_database.h"
#include "services/db_service.h"
#include "services/known_vaults.h"
#include "services/vault_protection.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <random>

namespace {

QString writer()
{
    return QStringLiteral(CRASH_WRITER);
}

// The change of protection this device's record holds ("protect", "unprotect"), if any.
// The change this device's record holds for the embedded vault stored at `storePath`, if any.
// Only that vault's: the record outlives the folders of earlier runs, and one of them cut short
// in its change keeps saying so.
QByteArray recordedChange(const QString &storePath)
{
    QFile file(KnownVaults::defaultPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString scope = u"embedded:"_qs + QDir::cleanPath(QFileInfo(storePath).absoluteFilePath()) + u'\n';
    const QJsonObject vaults
        = QJsonDocument::fromJson(file.readAll()).object().value(u"vaults"_qs).toObject();
    for (auto vault = vaults.begin(); vault != vaults.end(); ++vault)
        if (vault.key().startsWith(scope))
            return vault.value().toObject().value(u"change"_qs).toString().toUtf8();
    return {};
}

// A vault of many entries in a folder of its own, checked and changed by quillbox-cli.
class ProtectedVault
{
public:
    static inline const QString kPassphrase = u"crash test passphrase"_qs;

    QString storePath() const { return DefaultApp::embeddedDatabasePath(m_dir.path()); }

    // The fixture's account and its entries, unprotected.
    void fill(int count)
    {
        QCOMPARE(QProcess::execute(writer(), {m_dir.path(), u"setup"_qs}), 0);
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path())));
        m_uid = DefaultApp::current()->auth().currentUser().value().uid;
        for (int i = 0; i < count; ++i) {
            const PasswordModel entry {.id = u"entry-%1"_qs.arg(i),
                .uid = m_uid,
                .site = u"site-%1.example"_qs.arg(i),
                .username = u"user-%1"_qs.arg(i),
                .password = u"secret-%1"_qs.arg(i),
                .note = i % 3 ? u"note %1"_qs.arg(i) : QString()};
            QVERIFY(syncWait(DefaultApp::current()->db().savePassword(entry)));
            m_expected.insert(entry.id, entry.toMap());
        }
        DefaultApp::install(nullptr);
    }

    // Every entry reads, with the passphrase when the vault is protected; what its status was.
    void checkAllRead(VaultProtection::Status *status)
    {
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path())));
        DefaultApp &app = *DefaultApp::current();
        VaultProtection protection(app.db(), app.knownVaults());
        *status = syncWait(protection.status(m_uid));
        if (status->isProtected) {
            const VaultProtection::Key key = syncWait(protection.unlock(m_uid, kPassphrase));
            QVERIFY(key);
            // In the middle of a change, the entries it has not reached yet read as they are.
            QSet<QString> ids;
            if (status->migration != VaultProtection::Migration::None)
                for (const DocumentSnapshot &document :
                    syncWait(app.store().whereEqual(DBService::kPasswords, u"uid"_qs, m_uid)))
                    ids.insert(document.id);
            app.db().setVaultKey(key, std::make_shared<const QSet<QString>>(std::move(ids)));
        }
        const Result<DBService::PasswordsLoad> loaded = syncWait(app.db().loadPasswords(m_uid));
        QVERIFY2(loaded, qPrintable(loaded ? QString() : loaded.message()));
        const DBService::PasswordsLoad &load = *loaded;
        QCOMPARE(load.unreadable, 0);
        QCOMPARE(load.entries.size(), m_expected.size());
        for (const ValueMap &entry : load.entries)
            QVERIFY(m_expected.value(std::get<QString>(*entry.find(u"id"_qs))) == entry);
        DefaultApp::install(nullptr);
    }

    // Starts quillbox-cli with the passphrase on its standard input (and more lines).
    void start(QProcess &child, const QStringList &arguments, const QByteArray &more = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUILLBOX_DATA_DIR"_qs, m_dir.path());
        env.insert(u"QUILLBOX_DEPLOYMENT"_qs, QString());
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(QUILLBOX_CLI), arguments);
        child.write(kPassphrase.toUtf8() + '\n' + more);
        child.closeWriteChannel();
        child.waitForBytesWritten(); // while the caller waits on the store, not on events
    }

    // Runs quillbox-cli, killed after the given time; whether it was killed, and what it printed.
    bool cli(const QStringList &arguments, int killAfterMs = 120000, const QByteArray &more = {},
        QByteArray *out = nullptr) const
    {
        QProcess child;
        start(child, arguments, more);
        if (!child.waitForFinished(killAfterMs)) {
            child.kill(); // SIGKILL: no chance to tidy up
            child.waitForFinished();
        }
        if (out)
            *out = child.readAllStandardOutput();
        return child.exitStatus() == QProcess::CrashExit;
    }

    // Adds an entry, which finishes a change cut short; what it writes is in the vault's format
    // as the change left it.
    void addFinishing(int run)
    {
        QByteArray id;
        QVERIFY(!cli({u"add"_qs, u"--site"_qs, u"added.example"_qs, u"--username"_qs, u"added"_qs}, 120000,
            "added secret " + QByteArray::number(run) + '\n', &id));
        // As the command line makes it: every edited field a text, empty unless given.
        PasswordModel added = PasswordModel::draft();
        added.id = QString::fromLatin1(id.trimmed());
        added.uid = m_uid;
        added.site = u"added.example"_qs;
        added.username = u"added"_qs;
        added.password = u"added secret "_qs + QString::number(run);
        m_expected.insert(added.id, added.toMap());
    }

private:
    QTemporaryDir m_dir;
    QString m_uid;
    QHash<QString, ValueMap> m_expected;
};

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_applicationName;

private Q_SLOTS:
    void initTestCase()
    {
        // The developer log names every loaded entry: fifty loads of them would bury the result.
        QLoggingCategory::setFilterRules(u"quillbox.dev.info=false"_qs);
        // The vaults are read here as the app reads them on this device: with the record of
        // protected vaults that quillbox-cli keeps (it is found by the application's name).
        m_applicationName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(u"Quillbox"_qs);
    }

    void cleanupTestCase() { QCoreApplication::setApplicationName(m_applicationName); }

    void acknowledgedWritesSurviveKills()
    {
        QCOMPARE(QProcess::execute(writer(), {m_dir.path(), u"setup"_qs}), 0);
        std::mt19937 random(15122026);
        QStringList acknowledged; // entry ids
        int entryAcks = 0;
        for (int run = 0; run < 50; ++run) {
            QProcess child;
            child.start(writer(), {m_dir.path(), QString::number(run)});
            QVERIFY(child.waitForStarted());
            QTest::qWait(std::uniform_int_distribution<int>(30, 400)(random));
            child.kill(); // SIGKILL: no chance to tidy up
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            std::optional<qint64> lastAckedLength, lastTriedLength;
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() != 3)
                    continue; // the last line may be cut
                if (words[0] == "ack" && words[1] == "entry") {
                    acknowledged << QString::fromLatin1(words[2]);
                    ++entryAcks;
                } else if (words[0] == "ack" && words[1] == "len") {
                    lastAckedLength = words[2].toLongLong();
                } else if (words[0] == "try" && words[1] == "len") {
                    lastTriedLength = words[2].toLongLong();
                }
            }

            {
                SqliteDatabase db(DefaultApp::embeddedDatabasePath(m_dir.path()));
                SqliteDatabase::Statement check(db, "PRAGMA integrity_check");
                QVERIFY(check.next());
                QCOMPARE(check.text(0), u"ok"_qs);
            }
            DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir.path())));
            const QString uid = DefaultApp::current()->auth().currentUser().value().uid;
            QHash<QString, ValueMap> stored;
            for (const ValueMap &entry : syncWait(DefaultApp::current()->db().getPasswords(uid)).value())
                stored.insert(std::get<QString>(*entry.find(u"id"_qs)), entry);
            for (const QString &id : std::as_const(acknowledged)) {
                QVERIFY2(stored.contains(id), qPrintable(u"lost: "_qs + id));
                const ValueMap &entry = stored[id];
                QCOMPARE(std::get<QString>(*entry.find(u"password"_qs)), u"secret-"_qs + id);
                const QString note = std::get<QString>(*entry.find(u"note"_qs));
                QVERIFY(note.isEmpty() || note == QString(note.size(), note.front()));
            }
            const ValueMap profile = syncWait(DefaultApp::current()->db().getUserData(uid)).value();
            const qint64 length = std::get<qint64>(*profile.find(u"pwd_len"_qs));
            if (lastAckedLength)
                QVERIFY2(length == *lastAckedLength || length == lastTriedLength,
                    qPrintable(QString::number(length)));
            DefaultApp::install(nullptr);
        }
        qInfo("50 kills survived; %d acknowledged entry writes all found whole", entryAcks);
        QVERIFY(entryAcks > 50);
    }

    void interruptedProtectionLosesNothing()
    {
        ProtectedVault vault;
        vault.fill(3000);
        if (QTest::currentTestFailed())
            return;

        // One change timed whole, so that the kills land inside the others on any machine.
        // A change that ends before its kill times the span again: the shortest one so far, since
        // a machine whose load drops runs the later changes faster than the first.
        QElapsedTimer whole;
        whole.start();
        QVERIFY(!vault.cli({u"vault"_qs, u"protect"_qs}));
        int span = static_cast<int>(whole.elapsed());
        std::mt19937 random(16122026);
        int cut = 0;
        for (int run = 0; run < 16; ++run) {
            VaultProtection::Status status;
            vault.checkAllRead(&status);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(status.migration == VaultProtection::Migration::None); // the last change was finished
            const QStringList action = status.isProtected
                ? QStringList {u"vault"_qs, u"unprotect"_qs, u"--yes"_qs}
                : QStringList {u"vault"_qs, u"protect"_qs};
            whole.restart();
            if (vault.cli(action, std::uniform_int_distribution<int>(span / 10, span * 9 / 10)(random)))
                ++cut;
            else
                span = std::min(span, static_cast<int>(whole.elapsed()));
            vault.checkAllRead(&status);
            if (QTest::currentTestFailed())
                return;
            if (status.migration != VaultProtection::Migration::None) {
                vault.addFinishing(run); // cut short: the next command that unlocks finishes it
                if (QTest::currentTestFailed())
                    return;
            }
        }
        qInfo("%d of 16 changes of protection cut short, none lost anything", cut);
        QVERIFY(cut >= 8);
    }

    // Turning protection off writes this device's record of the change before the store's mark.
    // Killed between the two, and again between two batches of the unlock that then finishes
    // the change: the entries are partly rewritten and the store holds no mark, yet the change
    // shows as under way, every entry reads, and the next unlock finishes it.
    void unprotectCutBeforeItsMark()
    {
        constexpr int kEntries = 3000;
        ProtectedVault vault;
        vault.fill(kEntries);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!vault.cli({u"vault"_qs, u"protect"_qs}));
        SqliteDatabase db(vault.storePath());
        {
            // While the store's write lock is held here, the command waits at its first write,
            // the mark, once it has recorded the change.
            SqliteDatabase::Transaction holding(db);
            QProcess child;
            vault.start(child, {u"vault"_qs, u"unprotect"_qs, u"--yes"_qs});
            QVERIFY(QTest::qWaitFor([&] { return recordedChange(vault.storePath()) == "unprotect"; }, 60000));
            child.kill();
            QVERIFY(child.waitForFinished());
        }
        VaultProtection::Status status;
        vault.checkAllRead(&status);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(status.isProtected);
        QVERIFY(status.migration != VaultProtection::Migration::None);
        QByteArray said;
        QVERIFY(!vault.cli({u"vault"_qs, u"status"_qs}, 120000, {}, &said));
        QVERIFY2(said.contains("cut short"), said.constData());

        // The next unlock rewrites the entries; it is killed while the lock is held here between
        // its first batches (the first entries are in the first one), the last still sealed.
        db.exec("PRAGMA busy_timeout = 0");
        QProcess child;
        vault.start(child, {u"vault"_qs, u"unprotect"_qs, u"--yes"_qs});
        const auto isSealed = [&db](int entry) {
            SqliteDatabase::Statement password(db,
                "SELECT json_extract(data, '$.password') FROM documents WHERE collection = 'Passwords' AND "
                "id = ?");
            password.bind(1, u"entry-%1"_qs.arg(entry)).next();
            return password.text(0).startsWith(u"qv2:"_qs);
        };
        for (bool stopped = false; !stopped;) {
            QVERIFY2(!child.waitForFinished(0), "the command ended before it was stopped");
            try {
                SqliteDatabase::Transaction between(db);
                if (!isSealed(0)) {
                    QVERIFY2(isSealed(kEntries - 1), "the rewrite ended before it was stopped");
                    child.kill();
                    QVERIFY(child.waitForFinished());
                    stopped = true;
                }
            } catch (const SqliteError &) {
                // the command is writing a batch
            }
            QThread::usleep(200); // room for the command to take the lock
        }
        vault.checkAllRead(&status);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(status.isProtected);
        QVERIFY(status.migration != VaultProtection::Migration::None);

        QVERIFY(!vault.cli({u"vault"_qs, u"unprotect"_qs, u"--yes"_qs}));
        vault.checkAllRead(&status);
        QVERIFY(!status.isProtected);
        QVERIFY(status.migration == VaultProtection::Migration::None);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
