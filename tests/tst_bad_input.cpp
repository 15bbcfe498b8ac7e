// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input at the edges, through the real executables: a corrupt, foreign or newer data file,
// a data folder that cannot be made or is not safely the user's, and a full disk. Each gives
// one clear line on standard error and an exit code of 1, and nothing already stored is lost
// or changed. And a signal at a password prompt leaves the terminal as it was.

#include "support/any_port_settings.h"
#include "support/test_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments, const QString &dataDir,
    const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    env.insert(u"QUILLBOX_DATA_DIR"_qs, dataDir);
    env.insert(u"XDG_CONFIG_HOME"_qs, dataDir + u"-config"_qs);
    AnyPortSettings::write(dataDir + u"-config"_qs);
    static const QTemporaryDir runtime; // private, as Qt wants it (else it warns)
    env.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path());
    env.remove(u"QUILLBOX_DEPLOYMENT"_qs);
    env.insert(u"QT_LOGGING_RULES"_qs, u"quillbox.dev=false"_qs); // as in a release build
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

Run cli(const QStringList &arguments, const QString &dataDir, const QByteArray &input = {})
{
    return run(QStringLiteral(QUILLBOX_CLI), arguments, dataDir, input);
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A SQLite file made by some other program.
void writeForeignDatabase(const QString &path, int userVersion)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const QByteArray sql = "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES ('keep me');"
                           "PRAGMA user_version="
        + QByteArray::number(userVersion);
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unusableDataFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("corrupt") << u"corrupt"_qs << u"file is not a database"_qs;
        QTest::newRow("foreign") << u"foreign"_qs << u"it is not a Quillbox data file"_qs;
        QTest::newRow("newer") << u"newer"_qs << u"it comes from a newer Quillbox (schema 99)"_qs;
    }

    void unusableDataFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, complaint);
        QTemporaryDir home;
        const QString data = home.filePath(u"data"_qs);
        QVERIFY(QDir().mkpath(data));
        const QString file = data + u"/quillbox.sqlite3"_qs;
        if (kind == u"corrupt"_qs) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("SQLite format 3\0", 16) + QByteArray(8192, '\x5a'));
        } else {
            writeForeignDatabase(file, kind == u"newer"_qs ? 99 : 0);
        }
        const QByteArray before = contentsOf(file);

        for (const QString &program : {QStringLiteral(QUILLBOX_CLI), QStringLiteral(QUILLBOX_BIN)}) {
            const Run r = run(
                program, program.endsWith(u"-cli"_qs) ? QStringList {u"list"_qs} : QStringList {}, data);
            QCOMPARE(r.code, 1);
            const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
            QVERIFY2(lines.size() == 1, qPrintable(r.err));
            QVERIFY2(
                lines.first().contains(file) && lines.first().contains(complaint), qPrintable(lines.first()));
            QCOMPARE(contentsOf(file), before); // untouched
        }
    }

    // A data folder that cannot be made (its parent is a file).
    void dataFolderCannotBeMade()
    {
        QTemporaryDir home;
        QFile blocker(home.filePath(u"blocker"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString data = home.filePath(u"blocker/data"_qs);
        for (const QString &program : {QStringLiteral(QUILLBOX_CLI), QStringLiteral(QUILLBOX_BIN)}) {
            const Run r = run(
                program, program.endsWith(u"-cli"_qs) ? QStringList {u"list"_qs} : QStringList {}, data);
            QCOMPARE(r.code, 1);
            const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
            QVERIFY2(lines.size() == 1, qPrintable(r.err));
            QVERIFY2(lines.first().contains(u"data folder"_qs), qPrintable(lines.first()));
        }
    }

#if defined(Q_OS_UNIX) // owners, modes, links and terminals as POSIX has them
    // A data folder that others may write to, or that is another user's, or with a link planted
    // where the vault file goes: either executable refuses it in one line naming it, or (the
    // user's own folder open to others) makes it private, and no file is made through a link.
    void dataFolderTakenOnlyWhenItIsTheUsers_data()
    {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("complaint"); // empty: accepted, and made private
        QTest::newRow("writable by others") << u"mode"_qs << QString();
        QTest::newRow("another user's") << u"owner"_qs << u"belongs to another user"_qs;
        QTest::newRow("link as the vault") << u"quillbox.sqlite3"_qs << u"symbolic link"_qs;
        QTest::newRow("link as its log") << u"quillbox.sqlite3-wal"_qs << u"symbolic link"_qs;
    }

    void dataFolderTakenOnlyWhenItIsTheUsers()
    {
        QFETCH(QString, plant);
        QFETCH(QString, complaint);
        QTemporaryDir home;
        const QString data = home.filePath(u"data"_qs);
        const QString elsewhere = home.filePath(u"elsewhere"_qs);
        QVERIFY(QDir().mkdir(data));
        if (plant == u"mode"_qs) {
            QVERIFY(QFile::setPermissions(data, QFile::Permissions(0x7777)));
        } else if (plant == u"owner"_qs) {
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QCOMPARE(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
        } else {
            QVERIFY(QFile::link(elsewhere, QDir(data).filePath(plant)));
        }
        for (const QString &program : {QStringLiteral(QUILLBOX_CLI), QStringLiteral(QUILLBOX_BIN)}) {
            const Run r = run(
                program, program.endsWith(u"-cli"_qs) ? QStringList {u"list"_qs} : QStringList {}, data);
            if (complaint.isEmpty()) {
                QVERIFY2(!r.err.contains(data), qPrintable(r.err));
                QCOMPARE(QFileInfo(data).permissions() & 0x0077, QFile::Permissions());
                break; // the app would open its window: the command-line tool shows enough
            }
            QCOMPARE(r.code, 1);
            const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
            QVERIFY2(lines.size() == 1, qPrintable(r.err));
            QVERIFY2(
                lines.first().contains(data) && lines.first().contains(complaint), qPrintable(lines.first()));
            QVERIFY(!QFileInfo::exists(elsewhere));
        }
    }

    // Ctrl-C or a kill at a password prompt: the process ends by that signal, and the terminal
    // has its echo back.
    void signalAtAPasswordPromptGivesEchoBack_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }

    void signalAtAPasswordPromptGivesEchoBack()
    {
        QFETCH(int, signal);
        QTemporaryDir data;
        const QByteArray dataVariable = "QUILLBOX_DATA_DIR=" + QFile::encodeName(data.path());
        const QByteArray cliPath = QUILLBOX_CLI;
        char *const argv[] = {const_cast<char *>("quillbox-cli"), const_cast<char *>("login"),
            const_cast<char *>("--email"), const_cast<char *>("ada@example.com"), nullptr};
        char *const envp[]
            = {const_cast<char *>(dataVariable.constData()), const_cast<char *>("QT_QPA_PLATFORM=offscreen"),
                const_cast<char *>("QT_LOGGING_RULES=quillbox.dev=false"), nullptr};
        int terminal = -1;
        const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        if (child < 0)
            QSKIP("no pseudo-terminal on this machine");
        if (child == 0) {
            ::execve(cliPath.constData(), argv, envp);
            ::_exit(127);
        }
        const auto reap = qScopeGuard([&] {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ::close(terminal);
        });
        const auto echoing = [terminal] {
            termios settings {};
            return ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
        };
        // Read what the tool writes until its prompt is up and echo is off.
        QByteArray shown;
        QDeadlineTimer deadline(30000);
        while (!(shown.contains("Password: ") && !echoing()) && !deadline.hasExpired()) {
            pollfd ready {terminal, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                char buffer[256];
                const ssize_t got = ::read(terminal, buffer, sizeof buffer);
                if (got > 0)
                    shown.append(buffer, got);
            }
        }
        QVERIFY2(shown.contains("Password: ") && !echoing(), shown.constData());

        QCOMPARE(::kill(child, signal), 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);
        QVERIFY(echoing());
    }

#endif

    // A disk that fills up: the write that does not fit fails with one line, and every entry
    // stored before it is still there.
    void fullDisk()
    {
        QTemporaryDir mountPoint;
        QProcess mount;
        mount.start(
            u"mount"_qs, {u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size=384k"_qs, u"tmpfs"_qs, mountPoint.path()});
        if (!mount.waitForFinished() || mount.exitCode() != 0)
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        const auto unmount = qScopeGuard([&] { QProcess::execute(u"umount"_qs, {mountPoint.path()}); });
        const QString data = mountPoint.filePath(u"data"_qs);
        QCOMPARE(cli({u"signup"_qs, u"--email"_qs, u"ada@example.com"_qs, u"--username"_qs, u"ada"_qs}, data,
                     "correct horse\n")
                     .code,
            0);

        QStringList stored;
        Run r;
        const QString note(3000, u'n');
        for (int i = 0; i < 200; ++i) {
            r = cli({u"add"_qs, u"--site"_qs, u"localhost:1"_qs, u"--username"_qs, QString::number(i),
                        u"--note"_qs, note},
                data, "pw\n");
            if (r.code != 0)
                break;
            stored << r.out.trimmed();
        }
        QCOMPARE(r.code, 1);
        QVERIFY(stored.size() >= 3);
        const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(), u"quillbox-cli: the entry could not be saved: database or disk is full"_qs);
        qInfo("the disk filled after %lld entries: %s", static_cast<long long>(stored.size()),
            qPrintable(lines.first()));

        const Run listed = cli({u"list"_qs, u"--json"_qs}, data);
        QCOMPARE(listed.code, 0);
        QStringList ids;
        for (const QJsonValue entry : QJsonDocument::fromJson(listed.out.toUtf8()).array())
            ids << entry[QLatin1StringView("id")].toString();
        for (const QString &id : std::as_const(stored))
            QVERIFY2(ids.contains(id), qPrintable(u"lost: "_qs + id));
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestBadInput)
#include "tst_bad_input.moc"
