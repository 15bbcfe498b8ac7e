// Bad input at the edges, through the real executables: a corrupt, foreign or newer data file,
// a data folder that cannot be made, and a full disk. Each gives one clear line on standard
// error and an exit code of 1, and nothing already stored is lost or changed.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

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

QTEST_GUILESS_MAIN(TestBadInput)
#include "tst_bad_input.moc"
