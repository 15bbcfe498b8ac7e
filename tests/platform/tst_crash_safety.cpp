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
#include "services/vault_protection.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <random>

class TestCrashSafety : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString writer() { return QStringLiteral(CRASH_WRITER); }

private Q_SLOTS:
    // The developer log names every loaded entry: fifty loads of them would bury the result.
    void initTestCase() { QLoggingCategory::setFilterRules(u"quillbox.dev.info=false"_qs); }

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
        QTemporaryDir dir;
        QCOMPARE(QProcess::execute(writer(), {dir.path(), u"setup"_qs}), 0);
        const QString passphrase = u"crash test passphrase"_qs;
        constexpr int kEntries = 3000;
        QHash<QString, ValueMap> expected;
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, dir.path())));
        const QString uid = DefaultApp::current()->auth().currentUser().value().uid;
        for (int i = 0; i < kEntries; ++i) {
            const PasswordModel entry {.id = u"entry-%1"_qs.arg(i),
                .uid = uid,
                .site = u"site-%1.example"_qs.arg(i),
                .username = u"user-%1"_qs.arg(i),
                .password = u"secret-%1"_qs.arg(i),
                .note = i % 3 ? u"note %1"_qs.arg(i) : QString()};
            QVERIFY(syncWait(DefaultApp::current()->db().savePassword(entry)));
            expected.insert(entry.id, entry.toMap());
        }
        DefaultApp::install(nullptr);
        qsizetype entries = kEntries;

        // Every entry reads, with the passphrase when the vault is protected.
        const auto checkAllRead = [&](VaultProtection::Status *status) {
            DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, dir.path())));
            DefaultApp &app = *DefaultApp::current();
            VaultProtection protection(app.db(), app.knownVaults());
            *status = syncWait(protection.status(uid));
            if (status->isProtected) {
                const VaultProtection::Key key = syncWait(protection.unlock(uid, passphrase));
                QVERIFY(key);
                // In the middle of a change, the entries it has not reached yet read as they are.
                QSet<QString> ids;
                if (status->migration != VaultProtection::Migration::None)
                    for (const DocumentSnapshot &document :
                        syncWait(app.store().whereEqual(DBService::kPasswords, u"uid"_qs, uid)))
                        ids.insert(document.id);
                app.db().setVaultKey(key, std::make_shared<const QSet<QString>>(std::move(ids)));
            }
            const Result<DBService::PasswordsLoad> loaded = syncWait(app.db().loadPasswords(uid));
            QVERIFY2(loaded, qPrintable(loaded ? QString() : loaded.message()));
            const DBService::PasswordsLoad &load = *loaded;
            QCOMPARE(load.unreadable, 0);
            QCOMPARE(load.entries.size(), entries);
            for (const ValueMap &entry : load.entries)
                QVERIFY(expected.value(std::get<QString>(*entry.find(u"id"_qs))) == entry);
            DefaultApp::install(nullptr);
        };
        // Runs quillbox-cli with the passphrase on its standard input (and more lines), killed
        // after the given time; whether it was killed, and what it printed.
        const auto cli = [&](const QStringList &arguments, int killAfterMs = 120000,
                             const QByteArray &more = {}, QByteArray *out = nullptr) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"QUILLBOX_DATA_DIR"_qs, dir.path());
            env.insert(u"QUILLBOX_DEPLOYMENT"_qs, QString());
            child.setProcessEnvironment(env);
            child.start(QStringLiteral(QUILLBOX_CLI), arguments);
            child.write(passphrase.toUtf8() + '\n' + more);
            child.closeWriteChannel();
            if (!child.waitForFinished(killAfterMs)) {
                child.kill(); // SIGKILL: no chance to tidy up
                child.waitForFinished();
            }
            if (out)
                *out = child.readAllStandardOutput();
            return child.exitStatus() == QProcess::CrashExit;
        };

        // One change timed whole, so that the kills land inside the others on any machine.
        // A change that ends before its kill times the span again: the shortest one so far, since
        // a machine whose load drops runs the later changes faster than the first.
        QElapsedTimer whole;
        whole.start();
        QVERIFY(!cli({u"vault"_qs, u"protect"_qs}));
        int span = static_cast<int>(whole.elapsed());
        std::mt19937 random(16122026);
        int cut = 0;
        for (int run = 0; run < 16; ++run) {
            VaultProtection::Status status;
            checkAllRead(&status);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(status.migration == VaultProtection::Migration::None); // the last change was finished
            const QStringList action = status.isProtected
                ? QStringList {u"vault"_qs, u"unprotect"_qs, u"--yes"_qs}
                : QStringList {u"vault"_qs, u"protect"_qs};
            whole.restart();
            if (cli(action, std::uniform_int_distribution<int>(span / 10, span * 9 / 10)(random)))
                ++cut;
            else
                span = std::min(span, static_cast<int>(whole.elapsed()));
            checkAllRead(&status);
            if (QTest::currentTestFailed())
                return;
            if (status.migration != VaultProtection::Migration::None) {
                // Cut short: the next command that unlocks finishes it, and what it then writes
                // is in the vault's format as the change left it.
                QByteArray id;
                QVERIFY(!cli({u"add"_qs, u"--site"_qs, u"added.example"_qs, u"--username"_qs, u"added"_qs},
                    120000, "added secret " + QByteArray::number(run) + '\n', &id));
                // As the command line makes it: every edited field a text, empty unless given.
                PasswordModel added = PasswordModel::draft();
                added.id = QString::fromLatin1(id.trimmed());
                added.uid = uid;
                added.site = u"added.example"_qs;
                added.username = u"added"_qs;
                added.password = u"added secret "_qs + QString::number(run);
                expected.insert(added.id, added.toMap());
                ++entries;
            }
        }
        qInfo("%d of 16 changes of protection cut short, none lost anything", cut);
        QVERIFY(cut >= 8);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
