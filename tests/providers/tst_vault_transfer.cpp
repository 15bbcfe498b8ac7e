// SPDX-License-Identifier: GPL-3.0-or-later
// Moving entries in and out: each format's fixture in tests/data/import read with the right
// counts, malformed files refused with their line, the mapping and duplicates of an import, the
// import written in batches on the embedded store in a temporary folder (and a write that fails
// part-way), and the round trips through our own exports, the sealed backup and keepassxc-cli.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/formats/csv.h"
#include "platform/formats/private_file.h"
#include "providers/transfer/import_formats.h"
#include "providers/transfer/vault_backup.h"
#include "providers/transfer/vault_export.h"
#include "providers/transfer/vault_import.h"
#include "providers/vault/password_provider.h"
#include "support/failing_store.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using ImportFormats::Format;

namespace {

const VaultCrypto::KdfLimits kFast {1, 8192}; // the cheapest Argon2id: not what these tests are about

QString fixture(const QString &name)
{
    return QStringLiteral(QUILLBOX_TEST_DATA "/import/") + name;
}

QByteArray readFixture(const QString &name)
{
    QFile file(fixture(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QJsonObject expected()
{
    return QJsonDocument::fromJson(readFixture(u"expected.json"_qs)).object();
}

ImportFormats::Parsed parseFile(QByteArrayView bytes)
{
    return ImportFormats::parse(bytes, ImportFormats::detect(bytes));
}

// What an entry holds that a file carries: the site, username, password and note.
QStringList contentOf(const QList<PasswordModel> &entries)
{
    QStringList out;
    for (const PasswordModel &entry : entries)
        out << QStringList {entry.site.value_or(QString()), entry.username.value_or(QString()),
            entry.password.value_or(QString()), entry.note.value_or(QString())}
                   .join(u'|');
    out.sort();
    return out;
}

QStringList contentOf(const QList<VaultImport::NewEntry> &entries)
{
    QList<PasswordModel> records;
    for (const VaultImport::NewEntry &entry : entries)
        records << entry.record;
    return contentOf(records);
}

// A record of a file in a format with a title, an address and notes.
ImportFormats::Record fileRecord(const QString &where, const QString &title, const QString &url,
    const QString &username, const QString &password, const QString &notes = {})
{
    ImportFormats::Record record {.where = where, .url = url};
    record.fields.site = title;
    record.fields.username = username;
    record.fields.password = password;
    record.fields.note = notes;
    return record;
}

} // namespace

class TestVaultTransfer : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_uid;

    DefaultApp &app() const { return *DefaultApp::current(); }

    std::unique_ptr<PasswordProvider> loaded(DBService &db)
    {
        auto vault = std::make_unique<PasswordProvider>(db, app().auth());
        syncWait(vault->waitUntilLoaded());
        return vault;
    }

    // Entries whose texts need quoting, escaping or care in every format.
    QList<PasswordModel> awkwardEntries() const
    {
        return {
            {.id = u"1"_qs,
                .uid = m_uid,
                .site = u"github.com"_qs,
                .username = u"ada"_qs,
                .password = u"p,\"1\"<&>"_qs,
                .note = u"GitHub (work)"_qs},
            {.id = u"2"_qs,
                .uid = m_uid,
                .site = u"zürich-bank.example"_qs,
                .username = u"пользователь"_qs,
                .password = u"  spaced  "_qs,
                .note = u"line one\r\nline two, \"quoted\""_qs},
            {.id = u"3"_qs,
                .uid = m_uid,
                .site = u"My bank"_qs,
                .username = u"ada@example.com"_qs,
                .password = u"=1+2"_qs,
                .note = QString()},
            {.id = u"4"_qs,
                .uid = m_uid,
                .site = u"mail.example.org"_qs,
                .username = QString(),
                .password = u"x"_qs,
                .faviconUrl = u"https://mail.example.org/i.png"_qs,
                .note = QString()},
        };
    }

    // An entry with every part beyond the seven fields, its texts awkward too.
    PasswordModel richEntry() const
    {
        PasswordModel entry {.id = u"5"_qs,
            .uid = m_uid,
            .site = u"gw.example.net"_qs,
            .username = u"root"_qs,
            .password = u"now<&>"_qs,
            .note = u"rack 4"_qs};
        PasswordDetails details;
        details.otp
            = u"otpauth://totp/Gateway:root?secret=JBSWY3DPEHPK3PXP&algorithm=SHA256&digits=8&period=60"_qs;
        details.tags = QStringList {u"Work/Servers"_qs, u"vpn"_qs, u"Zürich"_qs};
        details.fields = {{u"PIN"_qs, u"4711"_qs, true}, {u"Room"_qs, u"B-12 \"east\""_qs, false},
            {u"Recovery"_qs, u"line one\nline two"_qs, true}};
        details.history
            = {{u"before<&>"_qs, u"2024-02-03T04:05:06Z"_qs}, {u"first"_qs, u"2023-06-01T00:00:00Z"_qs}};
        details.urls = QStringList {u"https://gw.example.net:8443/admin?x=1&y=2"_qs,
            u"https://gw2.example.net/"_qs, u"ssh://gw.example.net:22"_qs};
        details.created = 1672628645000;
        details.modified = 1709528767000;
        entry.details = details;
        return entry;
    }

    // The details of each entry, by site, as a backup holds them.
    static QMap<QString, QByteArray> detailsBySite(const QList<PasswordModel> &entries)
    {
        QMap<QString, QByteArray> out;
        for (const PasswordModel &entry : entries)
            out.insert(*entry.site,
                QJsonDocument(VaultExport::detailsJson(entry.details.get())).toJson(QJsonDocument::Compact));
        return out;
    }

    static QList<PasswordModel> recordsOf(const VaultImport::Plan &plan)
    {
        QList<PasswordModel> out;
        for (const VaultImport::NewEntry &entry : plan.entries)
            out << entry.record;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        auto created = syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path()));
        m_uid = syncWait(
            created->auth().createUserWithEmailAndPassword(u"ada@example.com"_qs, u"long enough"_qs))
                    .value()
                    .uid;
        DefaultApp::install(std::move(created));
    }
    void cleanup() { DefaultApp::install(nullptr); }

    void fixturesRead_data()
    {
        QTest::addColumn<QString>("file");
        const QJsonObject all = expected();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it.value().toObject().contains(u"format"_qs))
                QTest::newRow(qPrintable(it.key())) << it.key();
    }
    // Each format's export is found from its content and read record by record, with what it
    // skips counted by reason.
    void fixturesRead()
    {
        QFETCH(QString, file);
        const QJsonObject want = expected().value(file).toObject();
        const QByteArray bytes = readFixture(file);
        const Format format = ImportFormats::detect(bytes);
        QCOMPARE(ImportFormats::name(format), want.value(u"format"_qs).toString());
        const ImportFormats::Parsed parsed = ImportFormats::parse(bytes, format);

        QStringList got;
        for (const ImportFormats::Record &record : parsed.records)
            got << QStringList {record.title(), record.url, *record.fields.username, record.password(),
                *record.fields.note}
                       .join(u'|');
        QStringList wanted;
        for (const QJsonValue &entry : want.value(u"entries"_qs).toArray()) {
            const QJsonObject e = entry.toObject();
            wanted << QStringList {e[u"title"_qs].toString(), e[u"url"_qs].toString(),
                e[u"username"_qs].toString(), e[u"password"_qs].toString(), e[u"notes"_qs].toString()}
                          .join(u'|');
        }
        QCOMPARE(got, wanted);

        QVariantMap skipped;
        for (const ImportFormats::Skipped &one : parsed.skipped)
            skipped[one.reason] = skipped.value(one.reason).toInt() + 1;
        QCOMPARE(skipped, want.value(u"skipped"_qs).toObject().toVariantMap());
    }

    void detailsRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QByteArray>("details"); // as a backup holds them
        const QByteArray gatewayOtp
            = R"("otp":"otpauth://totp/Gateway:root?secret=JBSWY3DPEHPK3PXP&period=30&digits=6&issuer=Gateway")";
        const QByteArray gatewayTimes = R"("created":1672628645000,"modified":1709528767000)";
        QTest::newRow("KeePassXC XML: every part") << u"keepassxc-details.xml"_qs << u"root"_qs
                                                   << "{" + gatewayOtp + "," + gatewayTimes
                + R"(,"tags":["admin","vpn","Work/Servers"],)"
                  R"("fields":[{"name":"PIN","value":"4711","hidden":true},{"name":"Room","value":"B-12","hidden":false}],)"
                  R"("history":[{"password":"pw-two","changed":"2023-09-01T00:00:00Z"},)"
                  R"({"password":"pw-one","changed":"2023-06-01T00:00:00Z"}],)"
                  R"("urls":["https://gw.example.net:8443/admin","https://gw2.example.net/","ssh://gw.example.net:22"]})";
        // The older TOTP Seed and Settings; in the root group, so untagged; the attachment's
        // version has the same password and is no earlier one.
        QTest::newRow("KeePassXC XML: TOTP Seed")
            << u"keepassxc-details.xml"_qs << u"gamer"_qs
            << QByteArray(
                   R"({"otp":"otpauth://totp/Steam?secret=GEZDGNBVGY3TQOJQ&encoder=steam&issuer=Steam",)"
                   R"("created":1683356889000,"modified":1797584971000})");
        QTest::newRow("KeePassXC CSV: TOTP, group and times") << u"keepassxc-details.csv"_qs << u"root"_qs
                                                              << "{" + gatewayOtp + "," + gatewayTimes
                + R"(,"tags":["Work/Servers"],"urls":["https://gw.example.net:8443/admin"]})";
        QTest::newRow("Bitwarden JSON: every part")
            << u"bitwarden-details.json"_qs << u"root"_qs
            << QByteArray(
                   R"({"otp":"otpauth://totp/Gateway:root?secret=JBSWY3DPEHPK3PXP&issuer=Gateway",)"
                   R"("tags":["Work/Servers"],)"
                   R"("fields":[{"name":"Room","value":"B-12","hidden":false},)"
                   R"({"name":"PIN","value":"4711","hidden":true},{"name":"On call","value":"true","hidden":false}],)"
                   R"("history":[{"password":"pw-two","changed":"2023-09-01T00:00:00.000Z"},)"
                   R"({"password":"pw-one","changed":"2023-06-01T00:00:00.000Z"}],)"
                   R"("urls":["https://gw.example.net:8443/admin","ssh://gw.example.net:22"],)"
                   + gatewayTimes + "}");
        QTest::newRow("Bitwarden JSON: a Steam secret")
            << u"bitwarden-details.json"_qs << u"gamer"_qs
            << QByteArray(
                   R"({"otp":"otpauth://totp/Steam?secret=GEZDGNBVGY3TQOJQ&encoder=steam&issuer=Steam",)"
                   R"("created":1683356889000,"modified":1706788800000})");
    }
    // What each format carries beyond the seven fields comes in with the entry, part by part.
    void detailsRead()
    {
        QFETCH(QString, file);
        QFETCH(QString, username);
        QFETCH(QByteArray, details);
        const VaultImport::Plan plan = VaultImport::plan(parseFile(readFixture(file)), {});
        const auto entry = std::find_if(plan.entries.cbegin(), plan.entries.cend(),
            [&username](const VaultImport::NewEntry &one) { return one.record.username == username; });
        QVERIFY(entry != plan.entries.cend());
        QCOMPARE(QJsonDocument(VaultExport::detailsJson(entry->record.details.get()))
                     .toJson(QJsonDocument::Compact),
            QJsonDocument::fromJson(details).toJson(QJsonDocument::Compact));
    }

    void importSummaryNamesDetails_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("brought");
        QTest::addColumn<QString>("dropped");
        QTest::newRow("KeePassXC XML") << u"keepassxc-details.xml"_qs
                                       << u"2 one-time codes, 1 tagged entry, 2 custom fields, 2 earlier "
                                          "passwords, 2 further addresses"_qs
                                       << u"1 attachment"_qs;
        QTest::newRow("KeePassXC CSV")
            << u"keepassxc-details.csv"_qs << u"2 one-time codes, 1 tagged entry"_qs << QString();
        QTest::newRow("Bitwarden JSON") << u"bitwarden-details.json"_qs
                                        << u"2 one-time codes, 1 tagged entry, 3 custom fields, 2 earlier "
                                           "passwords, 1 further address"_qs
                                        << u"1 linked field \"Login name\""_qs;
        QTest::newRow("without details") << u"chrome.csv"_qs << QString() << QString();
    }
    // The summary of an import says what its entries bring, and names what the file holds that
    // they cannot.
    void importSummaryNamesDetails()
    {
        QFETCH(QString, file);
        QFETCH(QString, brought);
        QFETCH(QString, dropped);
        const VaultImport::Plan plan = VaultImport::plan(parseFile(readFixture(file)), {});
        QCOMPARE(VaultImport::brought(plan), brought);
        QCOMPARE(VaultImport::skippedByReason(plan.dropped), dropped);
    }

    // An entry's History of any length gives its newest earlier passwords, at most ten, and the
    // summary names the older ones left behind.
    void historyKeepsTheNewestTen()
    {
        QByteArray file("<KeePassFile><Root><Group><Name>All</Name><Entry>"
                        "<String><Key>Title</Key><Value>Old</Value></String><String><Key>Password</"
                        "Key><Value>now</Value></String>"
                        "<History>");
        for (int i = 1; i <= 25; ++i)
            file += QStringLiteral(
                "<Entry><Times><LastModificationTime>2020-01-%1T00:00:00Z</LastModificationTime>"
                "</Times><String><Key>Password</Key><Value>pw%1</Value></String></Entry>")
                        .arg(i, 2, 10, QChar(u'0'))
                        .toUtf8();
        file += "</History></Entry></Group></Root></KeePassFile>";
        const VaultImport::Plan plan = VaultImport::plan(parseFile(file), {});
        QCOMPARE(plan.entries.size(), 1);
        const QList<EarlierPassword> &history = plan.entries[0].record.details->history;
        QCOMPARE(history.size(), PasswordDetails::kMaxHistory);
        QCOMPARE(history.first(), (EarlierPassword {u"pw25"_qs, u"2020-01-25T00:00:00Z"_qs}));
        QCOMPARE(history.last().password, u"pw16"_qs);
        QCOMPARE(VaultImport::skippedByReason(plan.dropped), u"1 earlier passwords beyond the newest 10"_qs);
    }

    void malformedFilesImportNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");
        const QJsonObject all = expected();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (!it.value().toObject().contains(u"format"_qs))
                QTest::newRow(qPrintable(it.key())) << it.key() << it.value()[u"error_line"_qs].toInt(0);
    }
    // A file that is not what it claims gives one message naming its line, and no records at
    // all: nothing of it is imported.
    void malformedFilesImportNothing()
    {
        QFETCH(QString, file);
        QFETCH(int, line);
        try {
            const ImportFormats::Parsed parsed = parseFile(readFixture(file));
            QFAIL(qPrintable(u"read %1 records"_qs.arg(parsed.records.size())));
        } catch (const Failure &error) {
            if (line > 0)
                QVERIFY2(error.message().startsWith(u"line %1:"_qs.arg(line)), qPrintable(error.message()));
        }
    }

    void filesOfTooManyEntriesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("row"); // %1: the row's number
        QTest::addColumn<QByteArray>("between");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<qsizetype>("rows");
        QTest::addColumn<QString>("where"); // of the refusal; none: read whole
        const qsizetype most = ImportFormats::kMaxEntries;
        const QByteArray chrome("name,url,username,password\n");
        const QByteArray entry("Site %1,https://s%1.example,ada,pw%1\n");
        QTest::newRow("CSV at the limit")
            << chrome << entry << QByteArray() << QByteArray() << most << QString();
        QTest::newRow("CSV one past it")
            << chrome << entry << QByteArray() << QByteArray() << most + 1 << u"line %1"_qs.arg(most + 2);
        // Skipped rows are kept too (to be counted and listed), so they count.
        QTest::newRow("CSV rows without a password")
            << chrome << QByteArray("a,b,c,\n") << QByteArray() << QByteArray() << most + 1
            << u"line %1"_qs.arg(most + 2);
        QTest::newRow("KeePass XML")
            << QByteArray("<KeePassFile><Root><Group><Name>All</Name>")
            << QByteArray("<Entry><String><Key>Password</Key><Value>p%1</Value></String></Entry>\n")
            << QByteArray() << QByteArray("</Group></Root></KeePassFile>\n") << most + 1
            << u"line %1"_qs.arg(most + 1);
        QTest::newRow("Bitwarden JSON of notes")
            << QByteArray("{\"items\": [\n") << QByteArray("{\"type\": 2, \"name\": \"note %1\"}")
            << QByteArray(",\n") << QByteArray("]}\n") << most + 1 << u"item %1"_qs.arg(most + 1);
        // A parsed value takes eight times the two bytes of "1,": counted before parsing.
        QTest::newRow("Bitwarden JSON of one item's values")
            << QByteArray("{\"items\": [\n{\"type\": 2, \"name\": \"n\", \"fields\": [\n")
            << QByteArray("1, 1, 1, 1, 1, 1, 1, 1, 1, 1") << QByteArray(", ") << QByteArray("]}]}\n")
            << most * 64 / 10 + 1 << u"line 3"_qs;
        // So are the tags, fields and earlier passwords of KeePass entries, as they are read.
        QTest::newRow("KeePass XML of one entry's tags")
            << QByteArray(
                   "<KeePassFile><Root><Group>\n<Entry><String><Key>Password</Key><Value>p</Value></String>"
                   "<Tags>")
            << QByteArray("t;t;t;t;t;t;t;t;t;t;") << QByteArray()
            << QByteArray("</Tags></Entry></Group></Root></KeePassFile>\n") << most * 64 / 10 + 1
            << u"line 2"_qs;
    }
    // A file of more entries than an import takes is refused at the first one too many, with a
    // message that names it and the limit (and so nothing of it is imported); one at the limit
    // is read whole.
    void filesOfTooManyEntriesAreRefused()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, row);
        QFETCH(QByteArray, between);
        QFETCH(QByteArray, tail);
        QFETCH(qsizetype, rows);
        QFETCH(QString, where);
        QByteArray file = head;
        for (qsizetype i = 1; i <= rows; ++i)
            file += (i > 1 ? between : QByteArray()) + QByteArray(row).replace("%1", QByteArray::number(i));
        file += tail;
        try {
            const ImportFormats::Parsed parsed = parseFile(file);
            QVERIFY2(where.isEmpty(), "read whole");
            QCOMPARE(parsed.records.size() + parsed.skipped.size(), rows);
        } catch (const Failure &error) {
            QVERIFY2(!where.isEmpty(), qPrintable(error.message()));
            QVERIFY2(error.message().startsWith(where + u": the file holds more"_qs)
                    && error.message().contains(u" %1 entries"_qs.arg(
                        QLocale(QLocale::English).toString(ImportFormats::kMaxEntries))),
                qPrintable(error.message()));
        }
    }

    void csvReadsRfc4180_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("records"); // each record's fields joined by "|", after "@line:"
        QTest::newRow("quotes, separators, BOM, CRLF") << QByteArray("\xEF\xBB\xBF"
                                                                     "a,\"b,c\",\"d\"\"e\"\r\nx,\"\",y")
                                                       << QStringList {u"1:a|b,c|d\"e"_qs, u"2:x||y"_qs};
        QTest::newRow("line breaks inside quotes count as lines")
            << QByteArray("\"multi\r\nline\",b\n\"lone\rcr\",c\nlast,d")
            << QStringList {u"1:multi\r\nline|b"_qs, u"3:lone\rcr|c"_qs, u"5:last|d"_qs};
        QTest::newRow("lone CRs end lines")
            << QByteArray("a,b\rc,d\r") << QStringList {u"1:a|b"_qs, u"2:c|d"_qs};
        QTest::newRow("blank lines and lines of blanks are skipped")
            << QByteArray("a,b\n\n   \n\t\nc,d\n") << QStringList {u"1:a|b"_qs, u"5:c|d"_qs};
        QTest::newRow("a quote inside an unquoted field is kept")
            << QByteArray("a\"b,c") << QStringList {u"1:a\"b|c"_qs};
        // The text is checked a stretch at a time: a character across two is still one.
        QTest::newRow("long lines of any characters")
            << QByteArray(65535, 'a') + "\xC3\xBC,\xF0\x9F\x94\x91" + QByteArray(65530, 'b')
                + "\xF0\x9F\x94\x91"
            << QStringList {u"1:"_qs + QString(65535, u'a') + u"\u00FC|\U0001F511"_qs + QString(65530, u'b')
                   + u"\U0001F511"_qs};
    }
    // RFC 4180 as exports write it, with each record's first line for messages.
    void csvReadsRfc4180()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, records);
        QStringList got;
        for (const Csv::Record &record : Csv::parse(text))
            got << QString::number(record.line) + u':' + record.fields.join(u'|');
        QCOMPARE(got, records);
    }

    void csvRefusesMalformedText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::newRow("text after a closing quote") << QByteArray("h\na,\"b\"c\n") << 2;
        QTest::newRow("a quote never closed") << QByteArray("h\n\"ok\nstill\",1\n\"open,b\nc,d\n") << 4;
        QTest::newRow("not UTF-8") << QByteArray("h\nfine\n\xff\xfe\n") << 3;
        QTest::newRow("too many fields") << QByteArray("h\n" + QByteArray(int(Csv::kMaxFields), ',')) << 2;
    }
    void csvRefusesMalformedText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        try {
            Csv::parse(text);
            QFAIL("parsed");
        } catch (const Csv::ParseError &error) {
            QCOMPARE(error.line(), line);
            QVERIFY2(error.message().startsWith(u"line %1"_qs.arg(line)), qPrintable(error.message()));
        }
    }

    // What the writer makes reads back as it was, whatever the field holds.
    void csvWriterRoundTrips()
    {
        const QStringList awkward {u" lead"_qs, u"a\"b"_qs, u"x\r\ny"_qs, u"ü,ß"_qs, QString(),
            u"\uFEFFmark"_qs, u"plain"_qs, u"cr\ronly"_qs};
        const QList<Csv::Record> back = Csv::parse(Csv::formatRecord(awkward).toUtf8());
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0].fields, awkward);
    }

    // The site is the address's host, else the title; a title that says more than the host is
    // kept in the note; an entry the vault has is skipped, and one whose password differs is
    // imported as a possible duplicate.
    void mappingAndDuplicates()
    {
        const ImportFormats::Parsed parsed {.format = Format::ChromeCsv,
            .records = {
                fileRecord(u"line 2"_qs, u"GitHub"_qs, u"https://www.github.com/login"_qs, u"ada"_qs, u"pw1"_qs),
                fileRecord(u"line 3"_qs, u"GitHub (work)"_qs, u"https://github.com"_qs, u"ada-work"_qs, u"pw2"_qs, u"the note"_qs),
                fileRecord(u"line 4"_qs, u"Router"_qs, QString(), u"admin"_qs, u"pw3"_qs),
                fileRecord(u"line 5"_qs, u"Bank"_qs, u"https://bank.example"_qs, u"ada"_qs, u"old"_qs),
                fileRecord(u"line 6"_qs, u"Bank"_qs, u"https://bank.example"_qs, u"ada"_qs, u"same"_qs),
                fileRecord(u"line 7"_qs, u"Bank again"_qs, u"https://bank.example"_qs, u"ada"_qs, u"old"_qs),
                fileRecord(u"line 8"_qs, QString(), QString(), u"nobody"_qs, u"pw"_qs),
            },
            .skipped = {{.where = u"line 9"_qs, .title = u"Card"_qs, .reason = u"not a login"_qs}}};
        const QList<PasswordModel> vault {{.id = u"v1"_qs,
            .uid = m_uid,
            .site = u"bank.example"_qs,
            .username = u"ada"_qs,
            .password = u"same"_qs,
            .note = QString()}};
        const VaultImport::Plan plan = VaultImport::plan(parsed, vault);
        QCOMPARE(contentOf(plan.entries),
            (QStringList {u"Router|admin|pw3|"_qs, u"bank.example|ada|old|"_qs,
                u"github.com|ada-work|pw2|GitHub (work)\nthe note"_qs, u"www.github.com|ada|pw1|"_qs}));
        QCOMPARE(plan.duplicates, 2); // line 6 is in the vault, line 7 repeats line 5
        QCOMPARE(plan.possibleDuplicates, 1); // line 5: the vault's bank.example/ada has another password
        QCOMPARE(VaultImport::skippedByReason(plan.skipped),
            u"1 not a login, 1 already in the vault, 1 repeated in the file, 1 no address or title"_qs);
    }

    // An import goes through the add path in whole batches: every entry comes back from the
    // store with its password, and the same import again adds nothing.
    void importStoresEveryEntryOnce()
    {
        QList<ImportFormats::Record> records;
        for (int i = 0; i < 600; ++i)
            records.append(fileRecord(u"line %1"_qs.arg(i + 2), QString(),
                u"https://site%1.example"_qs.arg(i), u"user"_qs, u"pw-%1"_qs.arg(i)));
        const ImportFormats::Parsed parsed {.format = Format::FirefoxCsv, .records = records};
        auto vault = loaded(app().db());
        QList<qsizetype> progress;
        const PasswordProvider::ImportOutcome outcome
            = syncWait(vault->importEntries(VaultImport::plan(parsed, vault->passwords()).entries,
                [&](qsizetype done, qsizetype) { progress.append(done); }));
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.added.size(), 600);
        QCOMPARE(progress, (QList<qsizetype> {250, 500, 600}));

        auto reloaded = loaded(app().db());
        QCOMPARE(reloaded->passwords().size(), 600);
        QCOMPARE(contentOf(reloaded->passwords()), contentOf(vault->passwords()));
        for (const PasswordModel &entry : reloaded->passwords())
            QCOMPARE(entry.uid, m_uid);
        const VaultImport::Plan again = VaultImport::plan(parsed, reloaded->passwords());
        QCOMPARE(again.entries.size(), 0);
        QCOMPARE(again.duplicates, 600);
    }

    // A store that refuses the second batch: the import stops, says how many went in (all of
    // the first batch, none of the second), and running it again adds the rest.
    void failedWriteStopsAndRerunCompletes()
    {
        FailingStore failing(app().store());
        failing.wholeBatches = true;
        // One write for the first batch; the profile checks are reads.
        failing.writesLeft = 1;
        DBService db(&failing, app().auth());
        QList<ImportFormats::Record> records;
        for (int i = 0; i < 400; ++i)
            records.append(fileRecord(
                u"line %1"_qs.arg(i + 2), u"t"_qs, u"https://s%1.example"_qs.arg(i), u"u"_qs, u"pw"_qs));
        const ImportFormats::Parsed parsed {.format = Format::ChromeCsv, .records = records};
        auto vault = loaded(db);
        const PasswordProvider::ImportOutcome cut
            = syncWait(vault->importEntries(VaultImport::plan(parsed, vault->passwords()).entries));
        QVERIFY(cut.error);
        QCOMPARE(cut.added.size(), 250);
        QCOMPARE(loaded(app().db())->passwords().size(), 250);

        auto again = loaded(app().db());
        const VaultImport::Plan rest = VaultImport::plan(parsed, again->passwords());
        QCOMPARE(rest.entries.size(), 150);
        QVERIFY(!syncWait(again->importEntries(rest.entries)).error);
        QCOMPARE(loaded(app().db())->passwords().size(), 400);
    }

    // A batch of an import and an icon's write fail at once on one vault: each says its own
    // cause, the import never the icon's.
    void failedBatchSaysItsOwnCause()
    {
        auto vault = loaded(app().db());
        const PasswordModel stored {.id = u"stored-entry"_qs,
            .uid = m_uid,
            .site = u"site.example"_qs,
            .username = u"u"_qs,
            .password = u"pw"_qs,
            .note = QString()};
        QVERIFY(syncWait(app().db().savePassword(stored)));
        FailingStore failing(app().store());
        failing.wholeBatches = true;
        failing.writesLeft = 0;
        failing.updateRefusal = u"the icon's write was refused"_qs;
        DBService db(&failing, app().auth());
        auto importing = loaded(db);
        QList<VaultImport::NewEntry> entries;
        for (int i = 0; i < 3; ++i)
            entries.append({.where = u"line"_qs,
                .record = {.site = u"s%1.example"_qs.arg(i),
                    .username = u"u"_qs,
                    .password = u"pw"_qs,
                    .note = QString()}});
        for (const bool iconFirst : {true, false}) {
            std::optional<Result<void>> icon;
            std::optional<PasswordProvider::ImportOutcome> outcome;
            const auto writeIcon = [&]() -> QCoro::Task<> {
                icon = co_await db.setFavicon(m_uid, stored.id, u"https://site.example/icon.png"_qs);
            };
            const auto import
                = [&]() -> QCoro::Task<> { outcome = co_await importing->importEntries(entries); };
            // Both under way before either answers.
            QCoro::Task<> first = iconFirst ? writeIcon() : import();
            QCoro::Task<> second = iconFirst ? import() : writeIcon();
            syncWait(std::move(first));
            syncWait(std::move(second));
            QVERIFY(outcome && icon);
            QCOMPARE(outcome->error, std::optional(u"the connection was lost"_qs));
            QVERIFY(outcome->added.isEmpty());
            QCOMPARE(icon->message(), u"the icon's write was refused"_qs);
        }
    }

    // The icons looked up after an import are written alone, into entries still stored: an
    // edit or a delete that reaches the store while a lookup runs stands (the icon brings back
    // neither the old password nor the deleted entry).
    void iconsAfterTheImportLeaveEditsAlone()
    {
        auto vault = loaded(app().db());
        QList<VaultImport::NewEntry> entries;
        for (const QString &user : {u"kept"_qs, u"edited"_qs, u"deleted"_qs})
            entries.append({.where = u"line"_qs,
                .record
                = {.site = u"site.example"_qs, .username = user, .password = u"old"_qs, .note = QString()}});
        const PasswordProvider::ImportOutcome outcome = syncWait(vault->importEntries(entries));
        QCOMPARE(outcome.added.size(), 3);
        // Elsewhere (the form, the command line), while the lookups run.
        PasswordModel edited = vault->passwords()[1];
        edited.password = u"new"_qs;
        QVERIFY(syncWait(app().db().savePassword(edited)));
        QVERIFY(syncWait(app().db().deletePassword(outcome.added[2])));

        const QString icon = u"https://site.example/icon.png"_qs;
        for (const QString &id : outcome.added)
            QCOMPARE(syncWait(app().db().setFavicon(m_uid, id, icon)).ok(), id != outcome.added[2]);
        auto stored = loaded(app().db());
        QCOMPARE(stored->passwords().size(), 2);
        for (const PasswordModel &entry : stored->passwords()) {
            QCOMPARE(entry.faviconUrl, std::optional<QString>(icon));
            QCOMPARE(entry.password, entry.username == u"edited"_qs ? u"new"_qs : u"old"_qs);
        }
    }

    void exportsReadBack_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << u"csv"_qs;
        QTest::newRow("keepass-xml") << u"keepass-xml"_qs;
        QTest::newRow("bitwarden-json") << u"bitwarden-json"_qs;
        QTest::newRow("backup") << u"backup"_qs;
    }
    // What we export imports into an empty vault as the same entries (a backup also keeps the
    // icons); a backup opens with its passphrase only, and not once it was changed.
    void exportsReadBack()
    {
        QFETCH(QString, format);
        const QList<PasswordModel> entries = awkwardEntries() << richEntry();
        QByteArray file;
        if (format == u"csv"_qs) {
            file = VaultExport::chromeCsv(entries);
        } else if (format == u"keepass-xml"_qs) {
            file = VaultExport::keepassXml(entries);
        } else if (format == u"bitwarden-json"_qs) {
            file = VaultExport::bitwardenJson(entries);
        } else {
            file = syncWait(
                VaultBackup::seal(VaultExport::backupJson(entries), u"backup passphrase"_qs, kFast));
            QVERIFY(!file.contains("github"));
            QCOMPARE(ImportFormats::detect(file), Format::QuillboxBackup);
            QVERIFY(!syncWait(VaultBackup::open(file, u"wrong passphrase"_qs)));
            QByteArray changed = file;
            changed[changed.indexOf("\"data\": \"") + 12] ^= 1;
            QVERIFY(!syncWait(VaultBackup::open(changed, u"backup passphrase"_qs)));
            file = *syncWait(VaultBackup::open(file, u"backup passphrase"_qs));
        }
        const ImportFormats::Parsed parsed
            = format == u"backup"_qs ? ImportFormats::parse(file, Format::QuillboxBackup) : parseFile(file);
        const VaultImport::Plan plan = VaultImport::plan(parsed, {});
        QCOMPARE(contentOf(plan.entries), contentOf(entries));
        if (format == u"backup"_qs)
            QCOMPARE(plan.entries[3].record.faviconUrl, entries[3].faviconUrl);
        // Field by field, every part beyond the seven; CSV has no place for them, and a Bitwarden
        // item lies in one folder, its first tag.
        QList<PasswordModel> want = entries;
        if (format == u"bitwarden-json"_qs) {
            PasswordDetails inOneFolder = want.last().details.get();
            inOneFolder.tags.resize(1);
            want.last().details = inOneFolder;
        }
        if (format != u"csv"_qs)
            QCOMPARE(detailsBySite(recordsOf(plan)), detailsBySite(want));
    }

    // An export is its owner's alone whatever the umask, appears whole, and replaces nothing
    // unasked: neither a file nor a link (whose target a replacement leaves alone).
    void privateFilesAreTheOwnersAlone()
    {
        const mode_t before = ::umask(0);
        const auto restore = qScopeGuard([before] { ::umask(before); });
        const QString path = m_dir->filePath(u"export.csv"_qs);
        QVERIFY(!PrivateFile::write(path, "one", PrivateFile::Existing::Keep));
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QVERIFY(PrivateFile::write(path, "two", PrivateFile::Existing::Keep)->endsWith(u"already exists"_qs));
        QVERIFY(!PrivateFile::write(path, "three", PrivateFile::Existing::Replace));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("three"));

        const QString target = m_dir->filePath(u"target"_qs);
        const QString link = m_dir->filePath(u"link.csv"_qs);
        QVERIFY(QFile::link(target, link)); // dangling
        QVERIFY(PrivateFile::write(link, "x", PrivateFile::Existing::Keep));
        QVERIFY(!QFile::exists(target));
        QVERIFY(!PrivateFile::write(link, "x", PrivateFile::Existing::Replace));
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::Hidden | QDir::Files).filter(u".export"_qs), QStringList());
    }

    void hostileBackupsAreRefused_data()
    {
        QTest::addColumn<QString>("kdf");
        const QString salt = u"\"salt\": \"AAAAAAAAAAAAAAAAAAAAAA==\""_qs;
        QTest::newRow("passes beyond any number") << u"\"opsLimit\": 1e30, \"memLimit\": 8192, "_qs + salt;
        QTest::newRow("a fraction of a pass") << u"\"opsLimit\": 2.5, \"memLimit\": 8192, "_qs + salt;
        QTest::newRow("no pass") << u"\"opsLimit\": 0, \"memLimit\": 8192, "_qs + salt;
        QTest::newRow("a terabyte") << u"\"opsLimit\": 3, \"memLimit\": 1099511627776, "_qs + salt;
        QTest::newRow("a short salt") << u"\"opsLimit\": 3, \"memLimit\": 8192, \"salt\": \"AAAA\""_qs;
    }
    // A backup's work limits come from the file: what no backup of ours asks for is refused
    // before any key is derived.
    void hostileBackupsAreRefused()
    {
        QFETCH(QString, kdf);
        const QByteArray file
            = (u"{\"format\": \"quillbox-backup\", \"version\": 1, \"kdf\": {\"name\": \"argon2id13\", "_qs
                + kdf + u"}, \"cipher\": \"xchacha20poly1305-ietf\", \"data\": \"AAAA\"}"_qs)
                  .toUtf8();
        QVERIFY_THROWS_EXCEPTION(Failure, syncWait(VaultBackup::open(file, u"passphrase"_qs)));
    }

    // KeePass XML out of here goes into a KeePass database with keepassxc-cli, and that
    // database's own XML export imports back as the same entries.
    void keepassxcReadsOurXml()
    {
        const QString cli = QStandardPaths::findExecutable(u"keepassxc-cli"_qs);
        if (cli.isEmpty())
            QFAIL("keepassxc-cli is missing: scripts/install-deps installs Debian's keepassxc");
        const QList<PasswordModel> entries = awkwardEntries() << richEntry();
        const QString xml = m_dir->filePath(u"out.xml"_qs);
        const QString kdbx = m_dir->filePath(u"round.kdbx"_qs);
        QVERIFY(!PrivateFile::write(xml, VaultExport::keepassXml(entries), PrivateFile::Existing::Keep));
        const auto run = [&](const QStringList &arguments, const QByteArray &input) {
            QProcess process;
            process.start(cli, arguments);
            process.write(input);
            process.closeWriteChannel();
            if (!process.waitForFinished(60000) || process.exitCode() != 0)
                qWarning().noquote() << "keepassxc-cli" << arguments << process.readAllStandardError();
            return process.readAllStandardOutput();
        };
        run({u"import"_qs, u"-q"_qs, u"--set-password"_qs, xml, kdbx},
            "database password\ndatabase password\n");
        QVERIFY(QFile::exists(kdbx));
        const QByteArray back
            = run({u"export"_qs, u"-q"_qs, u"--format"_qs, u"xml"_qs, kdbx}, "database password\n");
        const VaultImport::Plan plan = VaultImport::plan(parseFile(back), {});
        // KeePassXC keeps its line breaks as line feeds.
        QCOMPARE(contentOf(plan.entries), contentOf(entries).replaceInStrings(u"\r\n"_qs, u"\n"_qs));
        // Every part beyond the seven comes back as it went, but in KeePassXC's order: it keeps an
        // entry's strings and tags sorted by name. It gives the entries that had no times the time
        // of the import.
        QList<PasswordModel> sorted = entries;
        for (PasswordModel &entry : sorted) {
            PasswordDetails inOrder = entry.details.get();
            inOrder.tags.sort();
            std::sort(inOrder.fields.begin(), inOrder.fields.end(),
                [](const CustomField &a, const CustomField &b) { return a.name < b.name; });
            entry.details = inOrder;
        }
        QMap<QString, QByteArray> details = detailsBySite(recordsOf(plan));
        for (QByteArray &one : details) {
            const QJsonObject object = QJsonDocument::fromJson(one).object();
            if (object.keys() == QStringList {u"created"_qs, u"modified"_qs}
                && object.value(u"created"_qs).toInteger() > QDateTime::currentMSecsSinceEpoch() - 3'600'000)
                one = "{}";
        }
        QCOMPARE(details, detailsBySite(sorted));
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestVaultTransfer)
#include "tst_vault_transfer.moc"
