// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the built quillbox-cli as a user would, in a temporary data folder: secrets on
// standard input, answers on standard output, one line on standard error for a failure.

#include "platform/crypto/vault_crypto.h"
#include "platform/terminal.h"
#include "support/emulator_project_id.h"
#include "support/fixture_http_server.h"
#include "support/reset_mail.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sqlite3.h>

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

// Runs SQL on the embedded vault file, as another program could.
void changeVaultFile(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_changes(db), 1);
    sqlite3_close(db);
}

// One request to the Firestore emulator as its admin (past the rules), as a test fixture.
QByteArray firestoreAdmin(const QByteArray &verb, const QString &path, const QByteArray &body = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(u"http://"_qs + qEnvironmentVariable("FIRESTORE_EMULATOR_HOST")
        + u"/v1/projects/"_qs + EmulatorProject::id() + u"/databases/(default)/documents"_qs + path));
    request.setRawHeader("Authorization", "Bearer owner");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (reply->error() != QNetworkReply::NoError)
        qWarning() << "emulator request failed:" << reply->errorString() << reply->readAll();
    return reply->readAll();
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_deployment; // empty: the embedded default
    bool m_devLog = false; // the developer log fully on
    QString m_language = u"en"_qs; // the tool's, as $QUILLBOX_LOCALE
    QString m_transcript; // every line the tool printed, when the developer log is on

    Result cli(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUILLBOX_DATA_DIR"_qs, m_home->filePath(u"data"_qs));
        env.insert(u"XDG_CONFIG_HOME"_qs, m_home->filePath(u"config"_qs));
        env.insert(u"QUILLBOX_DEPLOYMENT"_qs, m_deployment);
        env.insert(u"QUILLBOX_LOCALE"_qs, m_language);
        if (m_devLog)
            env.insert(u"QT_LOGGING_RULES"_qs, u"quillbox.*=true"_qs);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUILLBOX_CLI), arguments);
        process.write(input);
        process.closeWriteChannel();
        // The event loop keeps running meanwhile, for the servers this test runs itself.
        // (The events may reap the process: then it has finished, and its output is all there.)
        QDeadlineTimer deadline(60000);
        while (process.state() != QProcess::NotRunning && !process.waitForFinished(20)) {
            if (process.state() == QProcess::NotRunning)
                break;
            if (deadline.hasExpired())
                return {};
            QCoreApplication::processEvents();
        }
        const Result result {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
        // Standard output of --reveal is the one place a password is meant to appear, and that
        // of "vault protect" the one place of the recovery code.
        const bool secretAsked = arguments.contains(u"--reveal"_qs) || arguments.contains(u"protect"_qs);
        m_transcript += (secretAsked ? QString() : result.out) + result.err;
        return result;
    }

    QJsonValue json(const QStringList &arguments)
    {
        const Result r = cli(arguments);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        if (r.code != 0 || error.error != QJsonParseError::NoError)
            qWarning() << "not JSON:" << r.out << r.err;
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }

    void signUp()
    {
        const Result r
            = cli({u"signup"_qs, u"--email"_qs, u"ada@example.com"_qs, u"--username"_qs, u"ada"_qs},
                "correct horse\n");
        QCOMPARE(r.out, u"Account Created\n"_qs);
        QCOMPARE(r.code, 0);
    }

    // Imports, dry runs and exports of the signed-in account, as a user moving in and out
    // would, on either store.
    void moveInAndOut()
    {
        const QString data = QStringLiteral(QUILLBOX_TEST_DATA "/import/");
        const qsizetype before = json({u"list"_qs, u"--json"_qs}).toArray().size();
        // A dry run shows what would come in, and never a password.
        Result r = cli({u"import"_qs, data + u"keepassxc.csv"_qs, u"--dry-run"_qs});
        QCOMPARE(r.code, 0);
        QVERIFY2(
            r.out.startsWith(data
                + u"keepassxc.csv (KeePassXC CSV): 6 entries to import; 2 skipped: 1 no password, 1 in the recycle bin\n"_qs),
            qPrintable(r.out));
        QVERIFY(r.out.contains(u"  import  line 3: db01.example.net, dbadmin\n"_qs));
        QVERIFY(!r.out.contains(u"Tr0ub4dor"_qs));
        QCOMPARE(json({u"list"_qs, u"--json"_qs}).toArray().size(), before);

        r = cli({u"import"_qs, data + u"keepassxc.csv"_qs, u"--no-icons"_qs});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out,
            u"Imported 6 entries; skipped 1 no password, 1 in the recycle bin\n  with 1 one-time code, 4 tagged entries\n"_qs);
        // Again: nothing new.
        r = cli({u"import"_qs, data + u"keepassxc.csv"_qs, u"--no-icons"_qs});
        QCOMPARE(r.out,
            u"Imported 0 entries; skipped 1 no password, 1 in the recycle bin, 6 already in the vault\n"_qs);
        const QJsonArray all = json({u"list"_qs, u"--json"_qs}).toArray();
        QCOMPARE(all.size(), before + 6);
        bool found = false;
        for (const QJsonValue &entry : all)
            found = found
                || (entry[u"site"_qs] == u"db01.example.net"_qs
                    && entry[u"note"_qs] == u"db-prod-01\nRotate every quarter.\nOwner: ops team"_qs);
        QVERIFY(found);

        // A malformed file names its line, and nothing of it comes in.
        r = cli({u"import"_qs, data + u"malformed/wrong-columns.csv"_qs, u"--no-icons"_qs});
        QCOMPARE(r.code, 1);
        QVERIFY2(
            r.err.contains(u"line 3: "_qs) && r.err.contains(u"nothing was imported"_qs), qPrintable(r.err));
        QCOMPARE(json({u"list"_qs, u"--json"_qs}).toArray().size(), before + 6);
        // So does a file of more entries than one import takes, refused at the first one too
        // many: not even the entries before it come in.
        const QString huge = m_home->filePath(u"huge.csv"_qs);
        QFile rows(huge);
        QVERIFY(rows.open(QIODevice::WriteOnly));
        rows.write("name,url,username,password\n");
        for (int i = 1; i <= 100'001; ++i)
            rows.write(u"Site %1,https://s%1.example,ada,pw%1\n"_qs.arg(i).toUtf8());
        rows.close();
        r = cli({u"import"_qs, huge, u"--no-icons"_qs});
        QCOMPARE(r.code, 1);
        const QString refusal
            = u"line 100002: the file holds more than 100,000 entries, more than one import "
              u"takes (split it into files of at most 100,000 entries)"_qs;
        QCOMPARE(r.err, u"quillbox-cli: %1: %2; nothing was imported\n"_qs.arg(huge, refusal));
        QCOMPARE(json({u"list"_qs, u"--json"_qs}).toArray().size(), before + 6);

        // Exports are the owner's only and replace nothing unasked; a backup brings the vault
        // back into another account.
        const QString csv = m_home->filePath(u"out.csv"_qs);
        r = cli({u"export"_qs, csv, u"--format"_qs, u"csv"_qs});
        QCOMPARE(r.code, 0);
        QVERIFY(r.err.startsWith(u"Warning: "_qs));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile::permissions(csv) & others, QFile::Permissions());
        r = cli({u"export"_qs, csv, u"--format"_qs, u"keepass-xml"_qs});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(u"--force"_qs));
        QCOMPARE(cli({u"export"_qs, csv, u"--format"_qs, u"keepass-xml"_qs, u"--force"_qs}).code, 0);
        // Bitwarden's JSON comes back as what is in the vault already.
        const QString bitwarden = m_home->filePath(u"out.json"_qs);
        QCOMPARE(cli({u"export"_qs, bitwarden, u"--format"_qs, u"bitwarden-json"_qs}).code, 0);
        r = cli({u"import"_qs, bitwarden, u"--no-icons"_qs});
        QCOMPARE(r.out, u"Imported 0 entries; skipped %1 already in the vault\n"_qs.arg(before + 6));
        const QString backup = m_home->filePath(u"vault.backup"_qs);
        QCOMPARE(cli({u"export"_qs, backup, u"--format"_qs, u"backup"_qs}, "backup passphrase\n").code, 0);
        QFile sealed(backup);
        QVERIFY(sealed.open(QIODevice::ReadOnly));
        QVERIFY(!sealed.readAll().contains("dbadmin"));
        r = cli({u"import"_qs, backup, u"--no-icons"_qs}, "not the passphrase\n");
        QCOMPARE(r.code, 1);
        r = cli({u"import"_qs, backup, u"--no-icons"_qs}, "backup passphrase\n");
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, u"Imported 0 entries; skipped %1 already in the vault\n"_qs.arg(before + 6));
    }

    // The session of an account, used by both runs: embedded and against the emulators.
    void wholeSession()
    {
        signUp();
        QCOMPARE(cli({u"logout"_qs}).out, u"logged out\n"_qs);
        QCOMPARE(cli({u"list"_qs}).err, u"quillbox-cli: not signed in; run quillbox-cli login\n"_qs);
        QCOMPARE(cli({u"list"_qs}).code, 1);

        Result r = cli({u"login"_qs, u"--email"_qs, u"ada@example.com"_qs}, "wrong horse\n");
        QCOMPARE(r.out, u"Failed to login\n"_qs);
        QCOMPARE(r.code, 1);
        r = cli({u"login"_qs, u"--email"_qs, u"ada@example.com"_qs}, "correct horse\n");
        QCOMPARE(r.out, u"Login Successful\n"_qs);
        QCOMPARE(r.code, 0);

        const QJsonObject me = json({u"whoami"_qs, u"--json"_qs}).toObject();
        QCOMPARE(me.value(QLatin1StringView("email")).toString(), u"ada@example.com"_qs);
        QCOMPARE(me.value(QLatin1StringView("username")).toString(), u"ada"_qs);
        QCOMPARE(me.value(QLatin1StringView("passwordLength")).toInteger(), 16);

        r = cli({u"add"_qs, u"--site"_qs, u"HTTPS://LocalHost/login"_qs, u"--username"_qs, u"ada"_qs,
                    u"--note"_qs, u"Work mail"_qs},
            "s3cret pässword\n");
        QCOMPARE(r.code, 0);
        const QString first = r.out.trimmed();
        QCOMPARE(first.size(), 36);
        r = cli({u"add"_qs, u"--site"_qs, u"localhost:1"_qs, u"--username"_qs, u"bob"_qs, u"--generate"_qs});
        QCOMPARE(r.code, 0);
        const QString second = r.out.trimmed();

        // In the store's order: insertion order here, document-id order in Firestore.
        QHash<QString, QJsonObject> byId;
        for (const QJsonValue entry : json({u"list"_qs, u"--json"_qs}).toArray())
            byId.insert(entry[QLatin1StringView("id")].toString(), entry.toObject());
        QCOMPARE(byId.size(), 2);
        QCOMPARE(byId[first].value(QLatin1StringView("site")).toString(), u"localhost"_qs);
        QCOMPARE(byId[second].value(QLatin1StringView("site")).toString(), u"localhost:1"_qs);
        QVERIFY(!byId[first].contains(QLatin1StringView("password")));
        QVERIFY(cli({u"list"_qs}).out.contains(u"Work mail"_qs));

        const QJsonArray found = json({u"search"_qs, u"WORK"_qs, u"--json"_qs}).toArray();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0][QLatin1StringView("id")].toString(), first);

        // The password shows only when asked for.
        QVERIFY(!cli({u"show"_qs, first}).out.contains(u"s3cret"_qs));
        QCOMPARE(
            json({u"show"_qs, first, u"--json"_qs, u"--reveal"_qs})[QLatin1StringView("password")].toString(),
            u"s3cret pässword"_qs);
        const QString generated
            = json({u"show"_qs, second.left(8), u"--json"_qs, u"--reveal"_qs})[QLatin1StringView("password")]
                  .toString();
        QCOMPARE(generated.size(), 16);

        // Edit keeps what is not given; a new password comes from standard input.
        QCOMPARE(
            cli({u"edit"_qs, first, u"--username"_qs, u"ada.l"_qs, u"--password"_qs}, "new one\n").code, 0);
        QJsonObject edited = json({u"show"_qs, first, u"--json"_qs, u"--reveal"_qs}).toObject();
        QCOMPARE(edited.value(QLatin1StringView("username")).toString(), u"ada.l"_qs);
        QCOMPARE(edited.value(QLatin1StringView("note")).toString(), u"Work mail"_qs);
        QCOMPARE(edited.value(QLatin1StringView("password")).toString(), u"new one"_qs);

        QCOMPARE(cli({u"rm"_qs, second}).code, 0);
        QCOMPARE(json({u"list"_qs, u"--json"_qs}).toArray().size(), 1);
        r = cli({u"show"_qs, second});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"quillbox-cli: no entry with id "_qs + second + u'\n');
    }

    // A vault protected, used, its passphrase changed and recovered, and unprotected, by the
    // signed-in user with no entries yet. `stored` answers every stored document of the account
    // as one text, as another program reading the store sees it. Adds to `secrets` the recovery
    // code, the passphrases and the passwords, which no output but the one asked for may show,
    // and to `texts` the entries' other texts, which are printed but never stored in the clear.
    void protectedSession(const std::function<QByteArray()> &stored, QStringList &secrets, QStringList &texts)
    {
        const qsizetype already = json({u"list"_qs, u"--json"_qs}).toArray().size();
        const QStringList clear {u"vault-site.example"_qs, u"vault-user"_qs, u"vault Secret 1"_qs,
            u"vault note text"_qs, u"vault Secret 2"_qs};
        QCOMPARE_EQ(
            cli({u"add"_qs, u"--site"_qs, clear[0], u"--username"_qs, clear[1], u"--note"_qs, clear[3]},
                clear[2].toUtf8() + '\n')
                .code,
            0);
        QCOMPARE_EQ(cli({u"vault"_qs, u"status"_qs}).out, u"not protected\n"_qs);
        QCOMPARE_EQ(cli({u"vault"_qs, u"protect"_qs}, "too short\n").code, 1);

        const QByteArray first = "first long passphrase\n";
        Result r = cli({u"vault"_qs, u"protect"_qs}, first);
        QCOMPARE_EQ(r.code, 0);
        static const QRegularExpression codeForm(u"^([A-Z2-7]{4}-){12}[A-Z2-7]{4}\n$"_qs);
        QVERIFY2(codeForm.match(r.out).hasMatch(), qPrintable(r.out));
        const QString code = r.out.trimmed();
        QCOMPARE_EQ(cli({u"vault"_qs, u"status"_qs}).out, u"protected\n"_qs);
        QCOMPARE_EQ(cli({u"vault"_qs, u"protect"_qs}, first).code, 1); // once is enough

        // The entries' texts are sealed; the profile's own fields and the account still work
        // without the passphrase.
        const QByteArray sealed = stored();
        for (const QString &text : clear)
            QVERIFY2(!sealed.contains(text.toUtf8()), qPrintable(text));
        QVERIFY(sealed.contains("qv2:"));
        QCOMPARE_EQ(json({u"whoami"_qs, u"--json"_qs})[QLatin1StringView("username")].toString(), u"ada"_qs);

        // Every entry command asks the passphrase first, and a wrong or missing one stops it.
        for (const auto &[input, error] : {std::pair {QByteArray(), "no passphrase on standard input"},
                 std::pair {QByteArray("wrong long passphrase\n"), "the passphrase is wrong"}}) {
            r = cli({u"list"_qs}, input);
            QCOMPARE_EQ(r.code, 1);
            QCOMPARE_EQ(r.out, QString());
            QVERIFY2(
                r.err.endsWith(u"quillbox-cli: "_qs + QLatin1StringView(error) + u'\n'), qPrintable(r.err));
        }
        QCOMPARE_EQ(cli({u"list"_qs}, first).out.count(clear[0]), 1);
        r = cli({u"add"_qs, u"--site"_qs, clear[0], u"--username"_qs, u"second"_qs},
            first + clear[4].toUtf8() + '\n');
        QCOMPARE_EQ(r.code, 0);
        const QString added = r.out.trimmed();
        r = cli({u"show"_qs, added, u"--reveal"_qs}, first);
        QVERIFY2(r.out.contains(u"password: "_qs + clear[4]), qPrintable(r.err));
        QVERIFY(!stored().contains(clear[4].toUtf8()));

        // A one-time code comes after the passphrase and the password, and is sealed with them.
        const QByteArray otpSecret = "MFRGGZDFMZTWQ2LKNNWG23TPOBYXE43U";
        QCOMPARE_EQ(
            cli({u"edit"_qs, added, u"--password"_qs, u"--otp"_qs},
                first + clear[4].toUtf8() + "\notpauth://totp/Vault:second?secret=" + otpSecret + '\n')
                .code,
            0);
        r = cli({u"totp"_qs, added}, first);
        QCOMPARE_EQ(r.code, 0);
        QVERIFY2(QRegularExpression(u"^[0-9]{6}\n$"_qs).match(r.out).hasMatch(), qPrintable(r.err));
        QVERIFY(!stored().contains(otpSecret));
        secrets << QString::fromLatin1(otpSecret);

        // A new passphrase; then recovery with the code, typed loosely.
        const QByteArray second = "second long passphrase\n";
        QCOMPARE_EQ(cli({u"vault"_qs, u"change-passphrase"_qs}, "wrong long passphrase\n" + second).code, 1);
        QCOMPARE_EQ(cli({u"vault"_qs, u"change-passphrase"_qs}, first + second).code, 0);
        QCOMPARE_EQ(cli({u"list"_qs}, first).code, 1);
        QCOMPARE_EQ(cli({u"list"_qs}, second).code, 0);
        const QByteArray third = "third long passphrase\n";
        QCOMPARE_EQ(cli({u"vault"_qs, u"recover"_qs}, "AAAA-BBBB\n" + third).code, 1);
        const QString typed = code.toLower().replace(u'-', u' ');
        QCOMPARE_EQ(cli({u"vault"_qs, u"recover"_qs}, typed.toUtf8() + '\n' + third).code, 0);
        QCOMPARE_EQ(cli({u"list"_qs}, second).code, 1);

        // Off again: every entry reads without a passphrase, and the store holds no sealed field.
        QCOMPARE_EQ(cli({u"vault"_qs, u"unprotect"_qs}, second).code, 1);
        QCOMPARE_EQ(cli({u"vault"_qs, u"unprotect"_qs, u"--yes"_qs}, third).code, 0);
        QCOMPARE_EQ(cli({u"vault"_qs, u"status"_qs}).out, u"not protected\n"_qs);
        QCOMPARE_EQ(json({u"list"_qs, u"--json"_qs}).toArray().size(), already + 2);
        r = cli({u"show"_qs, added, u"--reveal"_qs});
        QVERIFY(r.out.contains(u"password: "_qs + clear[4]));
        const QByteArray unsealed = stored();
        QVERIFY(!unsealed.contains("qv2:"));
        QVERIFY(!unsealed.contains("vault_"));
        texts << clear[0] << clear[1] << clear[3];
        secrets << clear[2] << clear[4] << code << QString::fromUtf8(first.trimmed())
                << QString::fromUtf8(second.trimmed()) << QString::fromUtf8(third.trimmed());
    }

    QString vaultFile() const { return m_home->filePath(u"data/quillbox.sqlite3"_qs); }

    // The stored documents of the embedded store, as SQLite reads them.
    QByteArray embeddedDocuments() const
    {
        sqlite3 *db = nullptr;
        QByteArray all;
        if (sqlite3_open_v2(vaultFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK) {
            sqlite3_exec(
                db, "SELECT data FROM documents",
                [](void *out, int, char **values, char **) {
                    static_cast<QByteArray *>(out)->append(values[0]);
                    return 0;
                },
                &all, nullptr);
        }
        sqlite3_close(db);
        return all;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_devLog = false;
    }

    void embeddedSession() { wholeSession(); }

    // The weak, reused and breached passwords of a vault whose findings are known, listed by
    // entry and never with a password; the breach service asked only for prefixes.
    void healthOfTheVault()
    {
        signUp();
        const auto add = [&](const QString &site, const QByteArray &password) {
            const Result r
                = cli({u"add"_qs, u"--site"_qs, site, u"--username"_qs, u"ada"_qs}, password + '\n');
            return r.out.trimmed();
        };
        const QString mail = add(u"mail.example"_qs, "password");
        const QString news = add(u"news.example"_qs, "password");
        const QString bank = add(u"bank.example"_qs, "v9#Lq2!mZx7&Kd");
        const QString shop = add(u"shop.example"_qs, "ada@example.com1"); // the account's own e-mail
        QCOMPARE(
            cli({u"add"_qs, u"--site"_qs, u"tv.example"_qs, u"--username"_qs, u"ada"_qs, u"--generate"_qs})
                .code,
            0);

        Result r = cli({u"health"_qs});
        QCOMPARE(r.code, 0);
        QStringList lines = r.out.split(u'\n');
        QCOMPARE(lines.size(), 7);
        QVERIFY(lines[0].startsWith(u"ID"_qs));
        QVERIFY(lines[1].startsWith(mail) && lines[1].endsWith(u"weak (Weak), reused (1 other entry)"_qs));
        QVERIFY(lines[2].startsWith(news) && lines[2].contains(u"news.example"_qs));
        QVERIFY2(lines[3].startsWith(shop) && lines[3].endsWith(u"  weak (Weak)"_qs), qPrintable(lines[3]));
        QCOMPARE(lines[5],
            u"5 entries with a password: 3 weak, 2 reused; breaches not checked (--breaches asks the breach service)"_qs);

        // The breach service: a range server here, which knows "password" and lists the bank's
        // password as one of its decoys (count 0: not breached).
        FixtureHttpServer server;
        QHash<QString, QByteArray> answers;
        answers.insert(u"5BAA6"_qs,
            "1E4C9B93F3F0682250B6CF8331B7EE68FD8:9659365\r\n0000000000000000000000000000000000A:0\r\n");
        const QByteArray bankHash
            = QCryptographicHash::hash("v9#Lq2!mZx7&Kd", QCryptographicHash::Sha1).toHex().toUpper();
        answers.insert(QString::fromLatin1(bankHash.left(5)), bankHash.mid(5) + ":0\r\n");
        server.handle(u"/range/"_qs, [&](const QString &target) {
            return FixtureHttpServer::Response {200, "text/plain",
                answers.value(target.mid(7), "00000000000000000000000000000000001:0\r\n"), {}};
        });
        QDir().mkpath(m_home->filePath(u"config/Quillbox"_qs));
        const auto pointAt = [&](const QString &url) {
            QFile settings(m_home->filePath(u"config/Quillbox/settings.ini"_qs));
            QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
            settings.write("[health]\nbreachRangeUrl=" + url.toUtf8() + "\n");
        };
        pointAt(server.base() + u"/range/"_qs);
        const QJsonObject report = json({u"health"_qs, u"--json"_qs, u"--breaches"_qs}).toObject();
        QCOMPARE(report[u"entries"_qs].toInt(), 5);
        QCOMPARE(report[u"weak"_qs].toInt(), 3);
        QCOMPARE(report[u"reused"_qs].toInt(), 2);
        QCOMPARE(report[u"breached"_qs].toInt(), 2);
        QCOMPARE(report[u"breachCheck"_qs].toString(), u"checked"_qs);
        QHash<QString, QJsonObject> findings;
        for (const QJsonValue &finding : report[u"findings"_qs].toArray())
            findings.insert(finding[u"id"_qs].toString(), finding.toObject());
        QCOMPARE(QSet<QString>(findings.keyBegin(), findings.keyEnd()), (QSet<QString> {mail, news, shop}));
        QCOMPARE(findings[mail][u"breachCount"_qs].toInteger(), 9659365);
        QCOMPARE(findings[mail][u"reusedWith"_qs].toInt(), 1);
        QCOMPARE(findings[shop][u"breachCount"_qs].toInteger(), 0);
        QCOMPARE(findings[shop][u"strength"_qs].toString(), u"Weak"_qs);
        QVERIFY(!findings.contains(bank));
        // Four distinct passwords, four requests, each with five hex digits and no more.
        QCOMPARE(server.requests().size(), 4);
        for (const QString &target : server.requests())
            QVERIFY2(
                QRegularExpression(u"^/range/[0-9A-F]{5}$"_qs).match(target).hasMatch(), qPrintable(target));
        // JSON is for programs: the same in every language the tool speaks.
        m_language = u"de"_qs;
        const QJsonObject german = json({u"health"_qs, u"--json"_qs, u"--breaches"_qs}).toObject();
        m_language = u"en"_qs;
        QCOMPARE(german, report);

        // A service that cannot be reached is a failed check, not a clean bill; what is known
        // is still listed.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        pointAt(u"http://127.0.0.1:%1/range/"_qs.arg(port));
        r = cli({u"health"_qs, u"--breaches"_qs});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(u"the breach service could not be reached"_qs), qPrintable(r.err));
        QVERIFY(r.out.contains(u"3 weak, 2 reused\n"_qs));
        // An address that would send the prefixes in the clear to another machine is refused.
        pointAt(u"http://range.example/range/"_qs);
        r = cli({u"health"_qs, u"--breaches"_qs});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(u"must start with https://"_qs), qPrintable(r.err));
        for (const QString &password : {u"v9#Lq2!mZx7&Kd"_qs, u"ada@example.com1"_qs})
            QVERIFY(!m_transcript.contains(password));
    }

    // One-time codes: set up from standard input after the password, refused whole when
    // malformed, shown as "has one" without the secret, and their codes the same as oathtool's.
    void oneTimeCodes()
    {
        signUp();
        m_transcript.clear();
        const QByteArray secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
        Result r = cli(
            {u"add"_qs, u"--site"_qs, u"mail.example"_qs, u"--username"_qs, u"ada"_qs, u"--otp"_qs},
            "pässword 1\notpauth://totp/Mail:ada?secret=" + secret.toLower() + "&issuer=Mail&x-extra=1\n");
        QCOMPARE(r.code, 0);
        const QString id = r.out.trimmed();
        const QString uri = u"otpauth://totp/Mail:ada?secret="_qs + QString::fromLatin1(secret)
            + u"&issuer=Mail&algorithm=SHA1&digits=6&period=30&x-extra=1"_qs; // canonical
        QCOMPARE(json({u"show"_qs, id, u"--json"_qs, u"--reveal"_qs})[u"otp"_qs].toString(), uri);
        QVERIFY2(cli({u"show"_qs, id}).out.endsWith(u"\notp:      yes (--reveal shows it)\n"_qs),
            qPrintable(cli({u"show"_qs, id}).out));
        QVERIFY(cli({u"show"_qs, id, u"--reveal"_qs}).out.endsWith(u"otp:      "_qs + uri + u'\n'));
        const QJsonObject listed = json({u"list"_qs, u"--json"_qs}).toArray().first().toObject();
        QCOMPARE(listed[u"hasOtp"_qs], QJsonValue(true));
        QVERIFY(!listed.contains(u"otp"_qs));
        QCOMPARE(json({u"show"_qs, id, u"--json"_qs}).toObject().value(u"otp"_qs),
            QJsonValue(QJsonValue::Undefined));

        // Malformed setups are refused with their reason, and nothing is stored.
        const QList<QByteArray> malformed {"otpauth://totp/x?secret=1189", "otpauth://totp/x?digits=6",
            "otpauth://totp/x?secret=GEZDGNBV&period=0", ""};
        for (const QByteArray &text : malformed) {
            r = cli({u"add"_qs, u"--site"_qs, u"bad.example"_qs, u"--username"_qs, u"ada"_qs,
                        u"--generate"_qs, u"--otp"_qs},
                text + '\n');
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.startsWith(u"quillbox-cli: "_qs) && r.err.count(u'\n') == 1, qPrintable(r.err));
            r = cli({u"edit"_qs, id, u"--otp"_qs}, text + '\n');
            QCOMPARE(r.code, 1);
        }
        QCOMPARE(json({u"list"_qs, u"--json"_qs}).toArray().size(), 1);
        QCOMPARE(json({u"show"_qs, id, u"--json"_qs, u"--reveal"_qs})[u"otp"_qs].toString(), uri);

        // The code at one instant equals oathtool's (Debian's, an independent implementation).
        const auto ours = [&] {
            const Result totp = cli({u"totp"_qs, id});
            return totp.code == 0 ? totp.out : totp.err;
        };
        const auto oathtool = [&] {
            QProcess process;
            process.start(u"oathtool"_qs, {u"--totp"_qs, u"-b"_qs, QString::fromLatin1(secret)});
            process.waitForFinished(10000);
            return QString::fromLatin1(process.readAllStandardOutput());
        };
        if (QStandardPaths::findExecutable(u"oathtool"_qs).isEmpty()) {
            qWarning("oathtool is not installed: the code is not compared with it");
        } else {
            bool compared = false;
            for (int attempt = 0; attempt < 3 && !compared; ++attempt) {
                const QString before = oathtool();
                const QString code = ours();
                if (before == oathtool()) { // both within one period
                    QCOMPARE(code, before);
                    compared = true;
                }
            }
            QVERIFY(compared);
        }
        QVERIFY(QRegularExpression(u"^[0-9]{6}\n$"_qs).match(ours()).hasMatch()); // plain, for scripts
        const QJsonObject code = json({u"totp"_qs, id, u"--json"_qs}).toObject();
        QCOMPARE(code[u"code"_qs].toString().size(), 6);
        QCOMPARE(code[u"period"_qs].toInt(), 30);
        QVERIFY(code[u"secondsLeft"_qs].toInt() >= 1 && code[u"secondsLeft"_qs].toInt() <= 30);

        // A Steam secret gives five characters; a counter-based setup is kept, its codes not shown.
        QCOMPARE(cli({u"edit"_qs, id, u"--otp"_qs}, "steam://" + secret + '\n').code, 0);
        QVERIFY(QRegularExpression(u"^[2-9BCDFGHJKMNPQRTVWXY]{5}\n$"_qs).match(ours()).hasMatch());
        const QByteArray hotp = "otpauth://hotp/Mail:ada?secret=" + secret + "&counter=7";
        QCOMPARE(cli({u"edit"_qs, id, u"--otp"_qs}, hotp + '\n').code, 0);
        QCOMPARE(json({u"show"_qs, id, u"--json"_qs, u"--reveal"_qs})[u"otp"_qs].toString(),
            QString::fromLatin1(hotp));
        r = cli({u"totp"_qs, id});
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(u"not shown"_qs), qPrintable(r.err));

        // --password and --otp read in the documented order; --no-otp removes the code.
        QCOMPARE(
            cli({u"edit"_qs, id, u"--password"_qs, u"--otp"_qs}, "pässword 2\n" + secret + '\n').code, 0);
        QCOMPARE(json({u"show"_qs, id, u"--json"_qs, u"--reveal"_qs})[u"password"_qs].toString(),
            u"pässword 2"_qs);
        QCOMPARE(cli({u"edit"_qs, id, u"--otp"_qs, u"--no-otp"_qs}).code, 2);
        QCOMPARE(cli({u"edit"_qs, id, u"--no-otp"_qs}).code, 0);
        QVERIFY(cli({u"show"_qs, id}).out.endsWith(u"\notp:      no\n"_qs));
        QCOMPARE(json({u"show"_qs, id, u"--json"_qs, u"--reveal"_qs})[u"password"_qs].toString(),
            u"pässword 2"_qs);
        r = cli({u"totp"_qs, id});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, u"quillbox-cli: entry "_qs + id + u" has no one-time code\n"_qs);

        // A short key is a finding of the health check, named without the secret.
        QCOMPARE(cli({u"edit"_qs, id, u"--otp"_qs}, "GEZDGNBVGY3TQOI\n").code, 0); // 72 bits
        r = cli({u"health"_qs});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(u"  weak one-time code (a 72-bit key)\n"_qs), qPrintable(r.out));
        QVERIFY2(
            r.out.contains(u" reused, 1 with a weak or unreadable one-time code;"_qs), qPrintable(r.out));
        const QJsonObject health = json({u"health"_qs, u"--json"_qs}).toObject();
        QCOMPARE(health[u"otpProblems"_qs].toInt(), 1);
        QCOMPARE(health[u"findings"_qs][0][u"otp"_qs].toString(), u"weak"_qs);

        // Outside --reveal no output held the secret.
        QVERIFY(!m_transcript.contains(QString::fromLatin1(secret), Qt::CaseInsensitive));
        QVERIFY(!m_transcript.contains(u"GEZDGNBVGY3TQOI"_qs, Qt::CaseInsensitive));
    }

    void importEachFormat_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("imported");
        QTest::addColumn<QVariantMap>("skipped");
        QFile expected(QStringLiteral(QUILLBOX_TEST_DATA "/import/expected.json"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        const QJsonObject all = QJsonDocument::fromJson(expected.readAll()).object();
        for (auto it = all.begin(); it != all.end(); ++it) {
            const QJsonObject want = it.value().toObject();
            if (want.contains(u"format"_qs))
                QTest::newRow(qPrintable(it.key())) << it.key() << int(want[u"entries"_qs].toArray().size())
                                                    << want[u"skipped"_qs].toObject().toVariantMap();
        }
    }
    // Every format's fixture, detected and imported with the counts right.
    void importEachFormat()
    {
        QFETCH(QString, file);
        QFETCH(int, imported);
        QFETCH(QVariantMap, skipped);
        signUp();
        const Result r
            = cli({u"import"_qs, QStringLiteral(QUILLBOX_TEST_DATA "/import/") + file, u"--no-icons"_qs});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const QRegularExpressionMatch summary
            = QRegularExpression(u"^Imported (\\d+) entries(?:; skipped (.*))?\n(?:  .*\n)*$"_qs)
                  .match(r.out);
        QVERIFY2(summary.hasMatch(), qPrintable(r.out));
        QCOMPARE(summary.captured(1).toInt(), imported);
        QVariantMap reasons;
        for (const QString &part : summary.captured(2).split(u", "_qs, Qt::SkipEmptyParts))
            reasons.insert(part.section(u' ', 1), part.section(u' ', 0, 0).toInt());
        QCOMPARE(reasons, skipped);
        QCOMPARE(json({u"list"_qs, u"--json"_qs}).toArray().size(), imported);
    }

    // The summary names what the entries bring beyond their seven fields, and what the file
    // holds that they cannot.
    void importNamesWhatEntriesBring()
    {
        signUp();
        const Result r = cli({u"import"_qs,
            QStringLiteral(QUILLBOX_TEST_DATA "/import/keepassxc-details.xml"), u"--no-icons"_qs});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out,
            u"Imported 2 entries\n  with 2 one-time codes, 1 tagged entry, 2 custom fields, 2 earlier "
            "passwords, 2 further addresses\n  not carried: 1 attachment\n"_qs);
    }

    void importAndExport()
    {
        signUp();
        moveInAndOut();
    }

    void setLength_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("code");
        QTest::newRow("7") << u"7"_qs << 2;
        QTest::newRow("8") << u"8"_qs << 0;
        QTest::newRow("99") << u"99"_qs << 0;
        QTest::newRow("100") << u"100"_qs << 2;
        QTest::newRow("abc") << u"abc"_qs << 2;
        QTest::newRow("+12 (as the drawer, no sign)") << u"+12"_qs << 2;
        QTest::newRow("' 13' (as the drawer, no blank)") << u" 13"_qs << 2;
    }

    void setLength()
    {
        QFETCH(QString, value);
        QFETCH(int, code);
        signUp();
        const Result r = cli({u"set-length"_qs, u"--"_qs, value});
        QCOMPARE(r.code, code);
        if (code == 0) {
            QCOMPARE(cli({u"generate"_qs}).out.trimmed().size(), value.toInt());
        } else {
            QVERIFY(r.err.startsWith(u"quillbox-cli: the length must be a whole number from 8 to 99\n"_qs));
            QCOMPARE(json({u"whoami"_qs, u"--json"_qs})[QLatin1StringView("passwordLength")].toInteger(), 16);
        }
    }

    // A load that failed is never shown as an empty vault: each command that works on the
    // entries stops with the cause, and changes nothing.
    void failedLoadStopsTheEntryCommands()
    {
        signUp();
        const QString id
            = cli({u"add"_qs, u"--site"_qs, u"app:one"_qs, u"--username"_qs, u"ada"_qs}, "s3cret\n")
                  .out.trimmed();
        changeVaultFile(m_home->filePath(u"data/quillbox.sqlite3"_qs),
            "UPDATE documents SET data = json_set(data, '$.password', 'not base64!') "
            "WHERE collection = 'Passwords'");
        const QList<QStringList> commands {{u"list"_qs}, {u"list"_qs, u"--json"_qs},
            {u"search"_qs, u"ada"_qs}, {u"show"_qs, id}, {u"edit"_qs, id, u"--note"_qs, u"n"_qs},
            {u"rm"_qs, id}};
        for (const QStringList &command : commands) {
            const Result r = cli(command);
            QCOMPARE(r.code, 1);
            QVERIFY(r.out.isEmpty());
            QVERIFY2(r.err.startsWith(u"quillbox-cli: the vault could not be loaded: "_qs)
                    && r.err.count(u'\n') == 1,
                qPrintable(r.err));
        }
        QCOMPARE(cli({u"whoami"_qs}).code, 0); // the account still works
    }

    // What may reach the terminal from outside, as printed in text and in JSON: every control
    // character escaped, the bidirectional embeddings, overrides and isolates too, so that a
    // stored site such as "bank" + RLO + "elpmaxe" cannot show as "bankexample" on the line.
    void printableEscapesControls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("json"); // a one-text JSON array, as the tool writes it
        QTest::newRow("plain, accents and marks kept")
            << QString::fromUtf16(u"caf\u00e9 \u200e\u200f \u202f \u2065\u206a")
            << QString::fromUtf16(u"caf\u00e9 \u200e\u200f \u202f \u2065\u206a")
            << QString::fromUtf16(u"[\"caf\u00e9 \u200e\u200f \u202f \u2065\u206a\"]");
        QTest::newRow("line ending and tab")
            << u"a\nb\tc\r"_qs << u"a\\nb\\tc\\r"_qs << u"[\"a\\nb\\tc\\r\"]"_qs;
        QTest::newRow("C0, DEL and C1")
            << QString::fromUtf16(u"\x1b]0;t\x07\x7f\u009b") << u"\\x1b]0;t\\x07\\x7f\\u009b"_qs
            << u"[\"\\u001b]0;t\\u0007\\u007f\\u009b\"]"_qs;
        QTest::newRow("right-to-left override") << QString::fromUtf16(u"bank\u202eelpmaxe")
                                                << u"bank\\u202eelpmaxe"_qs << u"[\"bank\\u202eelpmaxe\"]"_qs;
        QTest::newRow("every embedding and override")
            << QString::fromUtf16(u"\u202a\u202b\u202c\u202d\u202e")
            << u"\\u202a\\u202b\\u202c\\u202d\\u202e"_qs << u"[\"\\u202a\\u202b\\u202c\\u202d\\u202e\"]"_qs;
        QTest::newRow("every isolate")
            << QString::fromUtf16(u"x\u2066a\u2069\u2067b\u2068c") << u"x\\u2066a\\u2069\\u2067b\\u2068c"_qs
            << u"[\"x\\u2066a\\u2069\\u2067b\\u2068c\"]"_qs;
    }

    void printableEscapesControls()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        QFETCH(QString, json);
        QCOMPARE(Terminal::printable(text), printed);
        const QString written = Terminal::printableJson(
            QString::fromUtf8(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact)));
        QCOMPARE(written, json);
        // Scripts still read the exact text.
        QCOMPARE(QJsonDocument::fromJson(written.toUtf8()).array().at(0).toString(), text);
    }

    // Stored texts print with their control characters escaped, whatever the output: no entry
    // can retitle the terminal, erase a line or turn it round.
    void controlCharactersNeverReachTheTerminal()
    {
        signUp();
        const QString id
            = cli({u"add"_qs, u"--site"_qs, u"app:one"_qs, u"--username"_qs, u"ada"_qs}, "s3cret\n")
                  .out.trimmed();
        changeVaultFile(m_home->filePath(u"data/quillbox.sqlite3"_qs),
            "UPDATE documents SET data = json_set(data, '$.note', 'a' || char(27) || ']0;pwned' || char(7) "
            "|| 'b', "
            "'$.faviconUrl', 'http://x/' || char(27) || '[2K' || char(155) || 'A', "
            "'$.site', 'bank' || char(8238) || 'elpmaxe') WHERE collection = 'Passwords'");
        for (const QStringList &command : QList<QStringList> {{u"show"_qs, id}, {u"list"_qs},
                 {u"show"_qs, id, u"--json"_qs}, {u"list"_qs, u"--json"_qs}, {u"search"_qs, u"pwned"_qs}}) {
            const Result r = cli(command);
            QCOMPARE(r.code, 0);
            for (const QChar c : r.out) {
                const char16_t u = c.unicode();
                QVERIFY2(u == u'\n'
                        || (u >= 0x20 && u != 0x7f && (u < 0x80 || u > 0x9f) && (u < 0x202a || u > 0x202e)
                            && (u < 0x2066 || u > 0x2069)),
                    qPrintable(command.join(u' ') + u": "_qs + QString::number(u, 16)));
            }
        }
        const QString shown = cli({u"show"_qs, id}).out;
        QVERIFY(shown.contains(u"a\\x1b]0;pwned\\x07b"_qs));
        QVERIFY(shown.contains(u"bank\\u202eelpmaxe"_qs));
        // JSON keeps the exact text for scripts.
        const QJsonObject json
            = QJsonDocument::fromJson(cli({u"show"_qs, id, u"--json"_qs}).out.toUtf8()).object();
        QCOMPARE(json[u"note"_qs].toString(),
            QString::fromUtf16(u"a\x1b]0;pwned\x07"
                               u"b"));
        QCOMPARE(json[u"site"_qs].toString(), QString::fromUtf16(u"bank\u202eelpmaxe"));
    }

    // An entry that is no record of this app's is counted on standard error; the rest show.
    void unreadableEntriesAreCounted()
    {
        signUp();
        QCOMPARE(
            cli({u"add"_qs, u"--site"_qs, u"app:one"_qs, u"--username"_qs, u"ada"_qs}, "s3cret\n").code, 0);
        QCOMPARE(
            cli({u"add"_qs, u"--site"_qs, u"app:two"_qs, u"--username"_qs, u"bob"_qs}, "s3cret\n").code, 0);
        changeVaultFile(m_home->filePath(u"data/quillbox.sqlite3"_qs),
            "UPDATE documents SET data = json_set(data, '$.note', json('true')) "
            "WHERE collection = 'Passwords' AND json_extract(data, '$.username') = 'bob'");
        const Result r = cli({u"list"_qs, u"--json"_qs});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, u"1 entry could not be read\n"_qs);
        const QJsonArray listed = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed[0][QLatin1StringView("username")].toString(), u"ada"_qs);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList {};
        QTest::newRow("unknown command") << QStringList {u"frobnicate"_qs};
        QTest::newRow("missing option") << QStringList {u"login"_qs};
        QTest::newRow("unknown option") << QStringList {u"list"_qs, u"--colour"_qs};
        QTest::newRow("password as an argument")
            << QStringList {u"login"_qs, u"--email"_qs, u"a@b.c"_qs, u"--password"_qs, u"x"_qs};
        QTest::newRow("missing argument") << QStringList {u"show"_qs};
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const Result r = cli(arguments);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith(u"quillbox-cli: "_qs));
    }

    // The help lists every command as people and their scripts have read it: byte for byte.
    void helpText_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList {u"--help"_qs};
        QTest::newRow("-h") << QStringList {u"-h"_qs};
        QTest::newRow("after a command") << QStringList {u"list"_qs, u"--help"_qs};
    }

    void helpText()
    {
        QFETCH(QStringList, arguments);
        QFile expected(QStringLiteral(QUILLBOX_TEST_DATA "/cli/usage.txt"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        const Result r = cli(arguments);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString::fromUtf8(expected.readAll()));
        QVERIFY(r.err.isEmpty());
    }

    void signUpRulesAndSecrets()
    {
        Result r
            = cli({u"signup"_qs, u"--email"_qs, u"ada@example"_qs, u"--username"_qs, u"ada"_qs}, "short\n");
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err,
            u"quillbox-cli: Please enter a valid email; Password must be at least 6 characters long\n"_qs);
        signUp();
        r = cli({u"add"_qs, u"--site"_qs, u"localhost:1"_qs, u"--username"_qs, u"u"_qs}, "");
        QCOMPARE(r.code, 1); // no password on standard input
        QVERIFY(json({u"list"_qs, u"--json"_qs}).toArray().isEmpty()); // and nothing half-written
        // No secret reaches the output of other commands.
        QVERIFY(!cli({u"whoami"_qs}).out.contains(u"correct horse"_qs));
    }

    // The whole journey with the developer log fully on: no password, code or token reaches
    // standard output or error (but for --reveal's answer), nor any file in the data folder.
    void noSecretsInOutputOrFiles()
    {
        m_devLog = true;
        m_transcript.clear();
        signUp(); // "correct horse"
        QCOMPARE(cli({u"login"_qs, u"--email"_qs, u"ada@example.com"_qs}, "correct horse\n").code, 0);
        const QString id
            = cli({u"add"_qs, u"--site"_qs, u"localhost:1"_qs, u"--username"_qs, u"ada"_qs}, "first Secret\n")
                  .out.trimmed();
        const QString generatedId
            = cli({u"add"_qs, u"--site"_qs, u"localhost:1"_qs, u"--username"_qs, u"bob"_qs, u"--generate"_qs})
                  .out.trimmed();
        const QString generated
            = json({u"show"_qs, generatedId, u"--json"_qs, u"--reveal"_qs})[QLatin1StringView("password")]
                  .toString();
        QCOMPARE(generated.size(), 16);
        QCOMPARE(cli({u"show"_qs, id}).code, 0);
        QCOMPARE(cli({u"list"_qs}).code, 0);
        QCOMPARE(cli({u"search"_qs, u"ada"_qs, u"--json"_qs}).code, 0);
        QCOMPARE(cli({u"edit"_qs, id, u"--password"_qs}, "second Secret\n").code, 0);
        QCOMPARE(cli({u"rm"_qs, generatedId}).code, 0);
        QCOMPARE(cli({u"reset-password"_qs, u"--email"_qs, u"ada@example.com"_qs}).code, 0);
        const QString code = ResetMail::code(ResetMail::latest(m_home->filePath(u"data/outbox"_qs)));
        QVERIFY(code.size() >= 6);
        // The code is a secret too: never an argument.
        QCOMPARE(cli({u"reset-password"_qs, u"--code"_qs, code}, "battery staple\n").code, 2);
        QCOMPARE(cli({u"reset-password"_qs, u"--code="_qs + code}, "battery staple\n").code, 2);
        QCOMPARE(cli({u"reset-password"_qs, u"--code"_qs}, code.toUtf8() + "\nbattery staple\n").code, 0);
        const auto again = cli({u"reset-password"_qs, u"--code"_qs}, code.toUtf8() + "\nbattery staple\n");
        QCOMPARE(again.code, 1);
        QVERIFY2(again.out.contains(u"This code has been used already"_qs), qPrintable(again.out));
        QCOMPARE(cli({u"login"_qs, u"--email"_qs, u"ada@example.com"_qs}, "battery staple\n").code, 0);
        QCOMPARE(cli({u"logout"_qs}).code, 0);
        m_devLog = false;

        QVERIFY(m_transcript.contains(u"quillbox.dev"_qs)); // the log was on
        const QStringList secrets {u"correct horse"_qs, u"first Secret"_qs, u"second Secret"_qs, generated,
            u"battery staple"_qs, code};
        for (const QString &secret : secrets)
            QVERIFY2(!m_transcript.contains(secret), qPrintable(u"printed: "_qs + secret));
        // The files: the vault and its log hold only ciphertext and hashes. (The mail carries
        // its code by design: it is the delivery.)
        QDirIterator files(m_home->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int scanned = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(u"/outbox/"_qs))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (const QString &secret : secrets) {
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(path + u": "_qs + secret));
                QVERIFY2(!bytes.contains(
                             QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)),
                    qPrintable(path + u": "_qs + secret));
            }
            ++scanned;
        }
        QVERIFY(scanned >= 1);
    }

    // A protected vault on the embedded store, with the developer log fully on: the entries'
    // texts never stand in the clear in the store, and no passphrase, the recovery code (past
    // the one output that shows it), the vault key or an entry's text reaches an output or a file.
    void protectedVaultLeavesNothingInTheClear()
    {
        signUp();
        m_devLog = true;
        m_transcript.clear();
        QStringList secrets, texts;
        protectedSession([this] { return embeddedDocuments(); }, secrets, texts);
        m_devLog = false;
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_transcript.contains(u"quillbox.dev"_qs)); // the log was on
        for (const QString &secret : secrets)
            QVERIFY2(!m_transcript.contains(secret), qPrintable(u"printed: "_qs + secret));

        // Protected once more, so that the files hold a vault key to look for.
        const Result on = cli({u"vault"_qs, u"protect"_qs}, "fourth long passphrase\n");
        QCOMPARE_EQ(on.code, 0);
        const QString profile = QString::fromUtf8(embeddedDocuments());
        const QString sealedKey = profile.section(u"\"vault_recovery\":\""_qs, 1).section(u'"', 0, 0);
        const std::optional<QByteArray> key = VaultCrypto::open(*VaultCrypto::parseRecoveryCode(on.out),
            sealedKey, VaultCrypto::recoveryData(profile.section(u"\"uid\":\""_qs, 1).section(u'"', 0, 0)));
        QVERIFY(key && key->size() == 32);
        secrets << on.out.trimmed() << u"fourth long passphrase"_qs << texts;
        QList<QByteArray> patterns {*key, key->toBase64(), key->toHex()};
        for (const QString &secret : std::as_const(secrets))
            patterns << secret.toUtf8()
                     << QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2);
        QDirIterator files(m_home->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int scanned = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (const QByteArray &pattern : std::as_const(patterns))
                QVERIFY2(!bytes.contains(pattern), qPrintable(file.fileName()));
            ++scanned;
        }
        QVERIFY(scanned >= 1);
    }

    // The data file edited by whoever got hold of it: a mark asking to turn protection off is
    // ignored (nothing is rewritten in the clear), and a vault key removed makes the tool
    // refuse the vault rather than show it empty and write into it in the clear.
    void storeEditsDoNotWeakenTheVault()
    {
        signUp();
        QCOMPARE(
            cli({u"add"_qs, u"--site"_qs, u"bank.example"_qs, u"--username"_qs, u"ada"_qs}, "Bank-Secret\n")
                .code,
            0);
        QCOMPARE(cli({u"vault"_qs, u"protect"_qs}, "a long passphrase\na long passphrase\n").code, 0);
        const QByteArray sealed = embeddedDocuments();
        QVERIFY(!sealed.contains("bank.example"));

        changeVaultFile(vaultFile(),
            "UPDATE documents SET data = json_set(data, '$.vault_migration', 'unprotect') "
            "WHERE collection = 'Users'");
        Result r = cli({u"list"_qs}, "a long passphrase\n");
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(u"bank.example"_qs));
        QVERIFY2(r.err.contains(u"it is ignored, and nothing was rewritten"_qs), qPrintable(r.err));
        QVERIFY(!embeddedDocuments().contains("bank.example"));
        QVERIFY(!embeddedDocuments().contains("Bank-Secret"));

        changeVaultFile(vaultFile(),
            "UPDATE documents SET data = json_remove(data, '$.vault_key') WHERE collection = 'Users'");
        const QByteArray keyless = embeddedDocuments();
        for (const QStringList &command : {QStringList {u"list"_qs},
                 QStringList {u"add"_qs, u"--site"_qs, u"x.example"_qs, u"--username"_qs, u"x"_qs}}) {
            r = cli(command, "a long passphrase\nx-secret\n");
            QCOMPARE(r.code, 1);
            QCOMPARE(r.err,
                u"quillbox-cli: This vault's protection was changed outside Quillbox; nothing was written\n"_qs);
        }
        QCOMPARE(embeddedDocuments(), keyless);
        // Until the user says it was turned off on purpose.
        QCOMPARE(cli({u"vault"_qs, u"accept-unprotected"_qs}).code, 1); // no terminal, no --yes
        QCOMPARE(cli({u"vault"_qs, u"accept-unprotected"_qs, u"--yes"_qs}).code, 0);
        QCOMPARE(cli({u"list"_qs}).code, 0);
    }

    void againstTheEmulators()
    {
        if (qEnvironmentVariableIsEmpty("FIREBASE_AUTH_EMULATOR_HOST")
            || qEnvironmentVariableIsEmpty("FIRESTORE_EMULATOR_HOST"))
            QSKIP("the emulators' hosts are not set: run through ctest, which starts them");
        m_deployment = m_home->filePath(u"deployment.json"_qs);
        QFile file(m_deployment);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(uR"({"apiKey": "fake-api-key", "appId": "1:1:web:1", "messagingSenderId": "1",
                       "projectId": "%1", "authDomain": "local", "storageBucket": "bucket"})"_qs
                       .arg(EmulatorProject::id())
                       .toUtf8());
        file.close();
        // A fresh account on the shared emulator.
        QProcess wipe;
        wipe.start(u"curl"_qs,
            {u"-s"_qs, u"-X"_qs, u"DELETE"_qs,
                u"http://"_qs + qEnvironmentVariable("FIREBASE_AUTH_EMULATOR_HOST")
                    + u"/emulator/v1/projects/"_qs + EmulatorProject::id() + u"/accounts"_qs});
        QVERIFY(wipe.waitForFinished());
        wholeSession();
        moveInAndOut();
        const Result health = cli({u"health"_qs, u"--json"_qs});
        QCOMPARE(health.code, 0);
        QCOMPARE(QJsonDocument::fromJson(health.out.toUtf8())[u"entries"_qs].toInt(),
            json({u"list"_qs, u"--json"_qs}).toArray().size());

        // A vault whose query answer is several megabytes arrives whole. Its entries are copies
        // of one the tool wrote (so that they decrypt), written as another client would.
        QCOMPARE(cli({u"login"_qs, u"--email"_qs, u"ada@example.com"_qs}, "correct horse\n").code, 0);
        const QString id
            = cli({u"add"_qs, u"--site"_qs, u"app:big"_qs, u"--username"_qs, u"ada"_qs}, "s3cret\n")
                  .out.trimmed();
        const qsizetype before = json({u"list"_qs, u"--json"_qs}).toArray().size();
        const QJsonObject stored
            = QJsonDocument::fromJson(firestoreAdmin("GET", u"/Passwords/"_qs + id)).object();
        const QString name = stored.value(QLatin1StringView("name")).toString();
        constexpr int kCopies = 6000;
        for (int first = 0; first < kCopies; first += 500) {
            QJsonArray writes;
            for (int i = first; i < first + 500; ++i) {
                const QString copy = u"%1-0000-4000-8000-000000000000"_qs.arg(i, 8, 10, QChar(u'0'));
                QJsonObject fields = stored.value(QLatin1StringView("fields")).toObject();
                fields.insert(u"id"_qs, QJsonObject {{u"stringValue"_qs, copy}});
                const QString copyName = name.section(u'/', 0, -2) + u'/' + copy;
                writes.append(QJsonObject {
                    {u"update"_qs, QJsonObject {{u"name"_qs, copyName}, {u"fields"_qs, fields}}}});
            }
            firestoreAdmin(
                "POST", u":commit"_qs, QJsonDocument(QJsonObject {{u"writes"_qs, writes}}).toJson());
        }
        const Result r = cli({u"list"_qs, u"--json"_qs});
        QCOMPARE(r.code, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).array().size(), before + kCopies);

        // Protection on the hosted store: its documents, as an admin reads them.
        const QString uid = json({u"whoami"_qs, u"--json"_qs})[QLatin1StringView("uid")].toString();
        firestoreAdmin("DELETE", u"/Passwords/"_qs + id);
        for (int first = 0; first < kCopies; first += 500) {
            QJsonArray writes;
            for (int i = first; i < first + 500; ++i) {
                const QString copy = u"%1-0000-4000-8000-000000000000"_qs.arg(i, 8, 10, QChar(u'0'));
                writes.append(
                    QJsonObject {{u"delete"_qs, QJsonValue(name.section(u'/', 0, -2) + u'/' + copy)}});
            }
            firestoreAdmin(
                "POST", u":commit"_qs, QJsonDocument(QJsonObject {{u"writes"_qs, writes}}).toJson());
        }
        QCOMPARE(json({u"list"_qs, u"--json"_qs}).toArray().size(), before - 1);
        QStringList secrets, texts;
        protectedSession(
            [&] {
                // The emulator is shared: only this account's documents.
                QByteArray mine = firestoreAdmin("GET", u"/Users/"_qs + uid);
                const QJsonArray all
                    = QJsonDocument::fromJson(firestoreAdmin("GET", u"/Passwords?pageSize=1000"_qs))
                          .object()[u"documents"_qs]
                          .toArray();
                for (const QJsonValue document : all)
                    if (document[u"fields"_qs][u"uid"_qs][u"stringValue"_qs].toString() == uid)
                        mine += QJsonDocument(document.toObject()).toJson();
                return mine;
            },
            secrets, texts);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cli({u"logout"_qs}).code, 0);
        m_deployment.clear();
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
