// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real quillbox executable: start-up must stop with one clear line when the deployment
// settings cannot be used, and come up on the embedded default when there are none.

#include "support/any_port_settings.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Each test launches a built program as a child process in a temporary home of its own, then
// judges it from outside by its exit status, its two output streams and the files it leaves.
// environmentFor points the runtime, configuration and data folders into that home, and a test
// adjusts the returned copy before it starts the program. The slots ending in _data supply rows,
// and Qt Test runs the slot of the matching name once for each row. The home is declared before
// the process that uses it, so that it is removed only after the process object is gone.
struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString stdErr;
    QString stdOut;
};

// Starts from the test's own environment, so that PATH and library paths still work in the child.
// Calling it also touches the disk: AnyPortSettings::write gets the same config folder that
// XDG_CONFIG_HOME names, and the two must stay equal for the program to look where the settings
// went.
QProcessEnvironment environmentFor(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    env.insert(u"XDG_RUNTIME_DIR"_qs, home.path());
    env.insert(u"XDG_CONFIG_HOME"_qs, home.filePath(u"config"_qs));
    AnyPortSettings::write(home.filePath(u"config"_qs));
    env.insert(u"XDG_DATA_HOME"_qs, home.filePath(u"share"_qs));
    env.insert(u"QUILLBOX_DATA_DIR"_qs, home.filePath(u"data"_qs));
    // A value inherited from the shell would take the place of the embedded default. Tests that
    // want deployment settings insert the variable again afterwards.
    env.remove(u"QUILLBOX_DEPLOYMENT"_qs);
    return env;
}

} // namespace

// The slots share no members, so rows can run alone or in any order. What outlasts a row is the
// core file limit, which stays raised in the test process.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A crash leaves no core file behind: the vault is in memory in the clear. Core files are
    // allowed here as far as the machine lets (its pattern may still send them elsewhere).
    void crashesLeaveNoCoreFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        // The empty argument list also marks this row as the app: the test decides by it whether
        // to wait for the data folder.
        QTest::newRow("app") << QStringLiteral(QUILLBOX_BIN) << QStringList();
        // Waits for the password on standard input, which stays open.
        QTest::newRow("command-line tool")
            << QStringLiteral(QUILLBOX_CLI) << QStringList {u"login"_qs, u"--email"_qs, u"a@example.com"_qs};
    }

    void crashesLeaveNoCoreFile()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        rlimit limit {};
        getrlimit(RLIMIT_CORE, &limit);
        // An unprivileged process cannot raise a hard limit of 0, so the test could not tell a
        // program that prevents core files from a machine that does.
        if (limit.rlim_max == 0)
            QSKIP("this machine allows no core files at all");
        // The child inherits this limit. With a common soft limit of 0 no core would appear
        // whatever the program did; raised to the hard limit, say from 0 to unlimited, an empty
        // folder says something about the program.
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_CORE, &limit);

        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(environmentFor(home));
        // A core pattern without a path writes into the working directory of the crashed process,
        // which is where the check below looks.
        process.setWorkingDirectory(home.path());
        process.start(program, arguments);
        QVERIFY(process.waitForStarted());
        if (arguments.isEmpty()) // the app: up once its data folder is there
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(home.filePath(u"data"_qs)).isDir(), 30000);
        // The command-line tool gives no sign that is waited for here, so this pause is all the
        // time it gets to start up before the signal.
        QTest::qWait(300);
        ::kill(static_cast<pid_t>(process.processId()), SIGSEGV);
        QVERIFY(process.waitForFinished(30000));
        // QProcess reports death by a signal as CrashExit. A program that caught the signal and
        // exited in the ordinary way would fail here.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QVERIFY2(QDir(home.path()).entryList({u"core*"_qs}, QDir::Files).isEmpty(),
            qPrintable(QDir(home.path()).entryList(QDir::Files).join(u' ')));
    }

    void unusableSettingsStopStartUp_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("partial") << QByteArray(R"({"apiKey": "k", "projectId": "demo"})")
                                 << u"incomplete Firebase settings"_qs;
        QTest::newRow("malformed") << QByteArray("{\"apiKey\": ") << u"not valid JSON"_qs;
        // Empty contents mean that no file is written at all, so the path names nothing.
        QTest::newRow("missing file") << QByteArray() << u"no such file"_qs;
    }

    void unusableSettingsStopStartUp()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, complaint);

        QTemporaryDir home;
        const QString settings = home.filePath(u"deployment.json"_qs);
        if (!contents.isEmpty()) {
            // The file object ends with this block, which flushes and closes it before the app
            // starts reading.
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        QProcess app;
        QProcessEnvironment env = environmentFor(home);
        env.insert(u"QUILLBOX_DEPLOYMENT"_qs, settings);
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(QUILLBOX_BIN), {});
        QVERIFY(app.waitForFinished(30000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);

        const QStringList lines
            = QString::fromUtf8(app.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        // Exactly one line, so even a stray warning from a library on standard error fails the
        // test.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"quillbox: deployment settings "_qs + settings),
            qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(complaint), qPrintable(lines.first()));
        QVERIFY(app.readAllStandardOutput().isEmpty());
        QVERIFY(!QFileInfo::exists(home.filePath(u"data"_qs))); // stopped before touching any data
    }

    // Both programs speak the language of the system's locale for messages (German, the one
    // translation there is, or English), or the one $QUILLBOX_LOCALE names.
    void speaksTheLanguageOfTheLocale_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("german");
        QTest::newRow("LANG German") << QStringList {u"LANG=de_DE.UTF-8"_qs} << true;
        // There is no separate Austrian translation: de_AT has to fall back to plain German.
        QTest::newRow("LANG Austrian German") << QStringList {u"LANG=de_AT.UTF-8"_qs} << true;
        QTest::newRow("LANG C") << QStringList {u"LANG=C.UTF-8"_qs} << false;
        QTest::newRow("LANG French") << QStringList {u"LANG=fr_FR.UTF-8"_qs} << false;
        QTest::newRow("nothing set") << QStringList {} << false;
        QTest::newRow("LC_MESSAGES German")
            << QStringList {u"LANG=C.UTF-8"_qs, u"LC_MESSAGES=de_DE.UTF-8"_qs} << true;
        // LC_ALL outranks both LC_MESSAGES and LANG, so German in LANG must lose here.
        QTest::newRow("LC_ALL C over LANG German")
            << QStringList {u"LANG=de_DE.UTF-8"_qs, u"LC_ALL=C"_qs} << false;
        QTest::newRow("LC_ALL German over LANG")
            << QStringList {u"LANG=en_US.UTF-8"_qs, u"LC_ALL=de_DE.UTF-8"_qs} << true;
        // LANGUAGE is a list in order of preference, separated by colons: "de:fr" asks for German
        // first, although LANG says French.
        QTest::newRow("LANGUAGE first German")
            << QStringList {u"LANG=fr_FR.UTF-8"_qs, u"LANGUAGE=de:fr"_qs} << true;
        QTest::newRow("QUILLBOX_LOCALE de")
            << QStringList {u"LANG=C.UTF-8"_qs, u"QUILLBOX_LOCALE=de"_qs} << true;
        QTest::newRow("QUILLBOX_LOCALE en")
            << QStringList {u"LANG=de_DE.UTF-8"_qs, u"QUILLBOX_LOCALE=en"_qs} << false;
    }

    void speaksTheLanguageOfTheLocale()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, german);
        QTemporaryDir home;
        QProcessEnvironment env = environmentFor(home);
        // The tester's own locale must not decide a row. With an inherited LC_ALL=C, for example,
        // "LANG German" would come out in English.
        for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "QUILLBOX_LOCALE"})
            env.remove(QString::fromLatin1(name));
        // Splits at the first equals sign: "LANG=de_DE.UTF-8" gives the name "LANG" and the value
        // "de_DE.UTF-8". A further equals sign would stay in the value.
        for (const QString &setting : environment)
            env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));

        // The app, on settings it cannot use; the CLI, on an option it does not know.
        env.insert(u"QUILLBOX_DEPLOYMENT"_qs, home.filePath(u"none.json"_qs));
        // The file none.json is never created, so the app complains and ends by itself, with no
        // window to close.
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(QUILLBOX_BIN), {});
        QVERIFY(app.waitForFinished(30000));
        const QString appSaid = QString::fromUtf8(app.readAllStandardError());
        QVERIFY2(appSaid.contains(german ? u"Bereitstellungseinstellungen"_qs : u"deployment settings"_qs),
            qPrintable(appSaid));
        QVERIFY2(
            appSaid.contains(german ? u"Datei nicht vorhanden"_qs : u"no such file"_qs), qPrintable(appSaid));

        env.remove(u"QUILLBOX_DEPLOYMENT"_qs);
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(
            QStringLiteral(QUILLBOX_CLI), {u"export"_qs, u"--format"_qs, u"zip"_qs, home.filePath(u"x"_qs)});
        QVERIFY(cli.waitForFinished(30000));
        // Here a wrong option ends with 2, while the app ends with 1 on unusable settings.
        QCOMPARE(cli.exitCode(), 2);
        const QString cliSaid = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(
            cliSaid.contains(german ? u"--format erwartet csv, keepass-xml, bitwarden-json oder backup"_qs
                                    : u"--format takes csv, keepass-xml, bitwarden-json or backup"_qs),
            qPrintable(cliSaid));
        // The help, whose table of commands is made once.
        cli.start(QStringLiteral(QUILLBOX_CLI), {u"--help"_qs});
        // The same QProcess can be started again because its first run has finished. Help is
        // expected on standard output, the complaint above on standard error.
        QVERIFY(cli.waitForFinished(30000));
        const QString help = QString::fromUtf8(cli.readAllStandardOutput());
        QVERIFY2(help.startsWith(german ? u"Aufruf: quillbox-cli"_qs : u"Usage: quillbox-cli"_qs),
            qPrintable(help));
        // The run of spaces is part of the expectation: the description starts in the same column
        // in both languages.
        QVERIFY2(help.contains(german ? u"  rm ID                           einen Eintrag löschen\n"_qs
                                      : u"  rm ID                           delete an entry\n"_qs),
            qPrintable(help));
    }

    void embeddedDefaultStartsOnANewDataFolder()
    {
        QTemporaryDir home;
        QProcess app;
        app.setProcessEnvironment(environmentFor(home));
        app.start(QStringLiteral(QUILLBOX_BIN), {});
        QVERIFY(app.waitForStarted());

        const QString data = home.filePath(u"data"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(data).isDir(), 30000);
#ifdef Q_OS_UNIX
        // Looked at as soon as the folder is seen, while the app is still running, so a folder
        // that is opened to others first and closed later can be caught.
        QCOMPARE(QFileInfo(data).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
#endif
        // Still running: the window is up and waiting for the user.
        QVERIFY(!app.waitForFinished(1000));
        // Killed outright, the app gets no chance to tidy up, so the checks below see the files as
        // they were while it ran.
        app.kill();
        app.waitForFinished();
#ifdef Q_OS_UNIX
        // The folder is the owner's alone, and so is every file in it (the vault, its log).
        QCOMPARE(QFileInfo(data).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QFileInfoList files = QDir(data).entryInfoList(QDir::Files | QDir::Hidden);
        // Without this, an empty folder would pass the loop below with nothing checked.
        QVERIFY(!files.isEmpty());
        // Qt reports the owner's rights and the current user's rights as separate flags, so the
        // user's are masked out first. Mode 0600 then leaves just the owner's read and write; 0640
        // would also leave the group's read and fail.
        for (const QFileInfo &file : files)
            QVERIFY2((file.permissions() & ~(QFile::ReadUser | QFile::WriteUser))
                    == (QFile::ReadOwner | QFile::WriteOwner),
                qPrintable(file.fileName()));
#endif
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
