// Crash safety of the embedded store: a child process writing entries and profile changes
// through the services is killed with SIGKILL at random moments, fifty times. After each kill
// the file must pass SQLite's integrity check and hold, whole, every write the child saw
// acknowledged.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/store/sqlite_database.h"
#include "services/db_service.h"
#include "support/test_main.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
            for (const ValueMap &entry : syncWait(DefaultApp::current()->db().getPasswords(uid)))
                stored.insert(std::get<QString>(*entry.find(u"id"_qs)), entry);
            for (const QString &id : std::as_const(acknowledged)) {
                QVERIFY2(stored.contains(id), qPrintable(u"lost: "_qs + id));
                const ValueMap &entry = stored[id];
                QCOMPARE(std::get<QString>(*entry.find(u"password"_qs)), u"secret-"_qs + id);
                const QString note = std::get<QString>(*entry.find(u"note"_qs));
                QVERIFY(note.isEmpty() || note == QString(note.size(), note.front()));
            }
            const ValueMap profile = syncWait(DefaultApp::current()->db().getUserData(uid));
            const qint64 length = std::get<qint64>(*profile.find(u"pwd_len"_qs));
            if (lastAckedLength)
                QVERIFY2(length == *lastAckedLength || length == lastTriedLength,
                    qPrintable(QString::number(length)));
            DefaultApp::install(nullptr);
        }
        qInfo("50 kills survived; %d acknowledged entry writes all found whole", entryAcks);
        QVERIFY(entryAcks > 50);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
