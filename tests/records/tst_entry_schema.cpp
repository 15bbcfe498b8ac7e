// SPDX-License-Identifier: GPL-3.0-or-later
// The table of an entry's fields, walked: every field goes through the record's map, both
// storage formats (the unprotected one on the embedded store in a temporary folder) and every
// file format that names it, and comes back as it went. A field added to the table is covered
// here without a test of its own.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/crypto/vault_crypto.h"
#include "platform/store/document_store.h"
#include "providers/transfer/import_formats.h"
#include "providers/transfer/vault_export.h"
#include "providers/transfer/vault_import.h"
#include "records/password_model.h"
#include "services/db_service.h"
#include "services/entry_sealing.h"
#include "services/password_encryptor.h"
#include "support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using EntrySchema::Field;
using ImportFormats::Format;

Q_DECLARE_METATYPE(ImportFormats::Format)

namespace {

bool inEntry(const Field &field)
{
    return field.document == EntrySchema::Document::Entry;
}

// A text for every field, each its own, in the field's stored form; the site a host name, which
// every format keeps as it is.
QString textFor(const Field &field)
{
    if (field.text == &PasswordModel::site)
        return QStringLiteral("example.com");
    const QString text = QStringLiteral("the %1, ü \"quoted\", a, b").arg(field.key);
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2); // the text as JSON, quoted
    switch (field.kind) {
    case EntrySchema::Kind::TextList:
        return u'[' + json + QStringLiteral(",\"second\"]");
    case EntrySchema::Kind::CustomFields:
        return QStringLiteral("[{\"name\":\"PIN\",\"value\":%1,\"hidden\":true},"
                              "{\"name\":\"\",\"value\":\"\",\"hidden\":false}]")
            .arg(json);
    case EntrySchema::Kind::PasswordHistory:
        return QStringLiteral("[{\"password\":%1,\"changed\":\"2026-12-01T10:00:00Z\"}]").arg(json);
    case EntrySchema::Kind::Time:
        return QString::number(1'765'000'000'000 + field.key.size());
    default:
        return text;
    }
}

// Every field of the entry's own document, and with `details` every field of its details.
PasswordModel everyField(const QString &uid, bool details = false)
{
    PasswordModel record;
    for (const Field &field : EntrySchema::kFields)
        if (details || inEntry(field))
            record.set(field, textFor(field));
    record.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    record.uid = uid;
    return record;
}

QString nameIn(const Field &field, Format format)
{
    return (field.formats.*ImportFormats::namesIn(format)).toString();
}

// A file of the format holding the record, under the names the table gives its fields, with the
// other columns the format needs.
QByteArray fileOf(Format format, const PasswordModel &record)
{
    const QString address = QStringLiteral("https://") + *record.site;
    if (format == Format::ChromeCsv)
        return VaultExport::chromeCsv({record});
    if (format == Format::KeePassXml)
        return VaultExport::keepassXml({record});
    if (format == Format::QuillboxBackup)
        return VaultExport::backupJson({record});
    if (format == Format::BitwardenJson) {
        QJsonObject item {{QStringLiteral("type"), 1}};
        QJsonObject login {
            {QStringLiteral("uris"), QJsonArray {QJsonObject {{QStringLiteral("uri"), address}}}}};
        for (const Field &field : EntrySchema::kFields) {
            const QString name = nameIn(field, format);
            if (name.startsWith(QLatin1StringView("login.")))
                login.insert(name.mid(6), *record.value(field));
            else if (!name.isEmpty())
                item.insert(name, *record.value(field));
        }
        item.insert(QStringLiteral("login"), login);
        return QJsonDocument(QJsonObject {{QStringLiteral("items"), QJsonArray {item}}}).toJson();
    }
    // KeePassXC's and Firefox's CSV
    QStringList header {QStringLiteral("url")};
    QStringList row {address};
    header << (format == Format::KeePassCsv ? QStringLiteral("group") : QStringLiteral("httprealm"));
    row << QString();
    for (const Field &field : EntrySchema::kFields) {
        if (const QString name = nameIn(field, format); !name.isEmpty()) {
            header << name;
            row << *record.value(field);
        }
    }
    const auto line = [](const QStringList &cells) -> QString {
        QStringList quoted;
        for (const QString &cell : cells)
            quoted << u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"';
        return quoted.join(u',') + u'\n';
    };
    return (line(header) + line(row)).toUtf8();
}

} // namespace

class TestEntrySchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The table's keys are the stored document's, in its order, each once; a field is the id and
    // the owner or a member of its own.
    void theTableIsTheDocument()
    {
        QStringList keys;
        QStringList detailKeys {u"id"_qs, u"uid"_qs};
        for (const Field &field : EntrySchema::kFields) {
            (inEntry(field) ? keys : detailKeys) << field.key.toString();
            if (inEntry(field))
                QVERIFY((field.text == nullptr) != (field.required == nullptr));
            else
                QVERIFY(
                    !field.text && !field.required && !field.edited && field.formats.backupJson.isEmpty());
            QCOMPARE(EntrySchema::find(field.key), &field);
        }
        const PasswordModel record = everyField(u"uid-1"_qs, true);
        QCOMPARE(keys, record.toMap().keys());
        QCOMPARE(detailKeys, record.details->toMap(record.id, record.uid).keys());
        keys += detailKeys;
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), keys.size() - 2);
        QStringList sealed;
        for (const Field &field : EntrySchema::kFields)
            if (field.sealed && inEntry(field))
                sealed << field.key.toString();
        QCOMPARE(EntrySealing::sealedKeys(), sealed);
    }

    void everyFieldRoundTripsThroughTheRecord()
    {
        PasswordModel record = everyField(u"uid-1"_qs, true);
        const ValueMap map = record.toMap();
        const ValueMap details = record.details->toMap(record.id, record.uid);
        for (const Field &field : EntrySchema::kFields) {
            if (field.kind == EntrySchema::Kind::Time)
                QCOMPARE(QString::number(std::get<qint64>(*details.find(field.key))), *record.value(field));
            else
                QCOMPARE(*(inEntry(field) ? map : details).text(field.key), *record.value(field));
        }
        QCOMPARE(PasswordDetails::fromMap(details), record.details.get());
        record.details = {};
        QCOMPARE(PasswordModel::fromMap(map), record);
        // An edited field starts empty, the others absent.
        const PasswordModel draft = PasswordModel::draft();
        for (const Field &field : EntrySchema::kFields)
            if (field.text)
                QCOMPARE(draft.value(field), field.edited ? std::optional(QString()) : std::nullopt);
    }

    // Under a vault key every sealed field is sealed for its place and opens again; the others
    // stay as they were.
    void everySealedFieldOpensUnderTheVaultKey()
    {
        const PasswordModel record = everyField(u"uid-1"_qs);
        const QByteArray key(32, '\x07');
        const ValueMap stored = EntrySealing::seal(record.toMap(), key, record.uid, record.id);
        for (const Field &field : EntrySchema::kFields)
            if (inEntry(field))
                QCOMPARE(VaultCrypto::isSealedField(*stored.text(field.key)), field.sealed);
        QCOMPARE(EntrySealing::sealing(stored), EntrySealing::Sealing::Wholly);
        UidCipher cipher(record.uid);
        const QByteArrayView view(key);
        const std::optional<ValueMap> opened
            = EntrySealing::open(stored, &view, cipher, record.uid, record.id);
        QVERIFY(opened);
        QCOMPARE(PasswordModel::fromMap(*opened), record);
        // Bound to its entry: another entry's id does not open it.
        QVERIFY(!EntrySealing::open(stored, &view, cipher, record.uid, u"another"_qs));
    }

    // Without a vault key every secret is stored encrypted under the owner's cipher and the
    // other fields in the clear; the load gives them all back.
    void everySecretIsEncryptedInTheUnprotectedFormat()
    {
        QTemporaryDir dir;
        std::unique_ptr<DefaultApp> app = syncWait(DefaultApp::create(DeploymentSettings {}, dir.path()));
        const QString uid
            = syncWait(app->auth().createUserWithEmailAndPassword(u"ada@example.com"_qs, u"long enough"_qs))
                  .value()
                  .uid;
        const PasswordModel record = everyField(uid, true);
        QVERIFY(syncWait(app->db().savePassword(record)));
        const ValueMap entry = syncWait(app->store().get(DBService::kPasswords, record.id)).fields;
        const ValueMap details = syncWait(app->store().get(DBService::kPasswordDetails, record.id)).fields;
        for (const Field &field : EntrySchema::kFields) {
            if (field.kind == EntrySchema::Kind::Time) {
                QCOMPARE(QString::number(std::get<qint64>(*details.find(field.key))), *record.value(field));
                continue;
            }
            const QString stored = *(inEntry(field) ? entry : details).text(field.key);
            if (field.isSecret())
                QCOMPARE(PasswordEncryptor::decryptForUid(stored, uid), *record.value(field));
            else
                QCOMPARE(stored, *record.value(field));
        }
        const DBService::PasswordsLoad loaded = syncWait(app->db().loadPasswords(uid)).value();
        QCOMPARE(loaded.entries.size(), 1);
        PasswordModel read = PasswordModel::fromMap(loaded.entries.first());
        read.details = loaded.details.value(record.id);
        QCOMPARE(read, record);
    }

    void everyNamedFieldCrossesEachFileFormat_data()
    {
        QTest::addColumn<Format>("format");
        for (const Format format : {Format::ChromeCsv, Format::KeePassCsv, Format::FirefoxCsv,
                 Format::KeePassXml, Format::BitwardenJson, Format::QuillboxBackup})
            QTest::newRow(qPrintable(ImportFormats::name(format))) << format;
    }

    // What a file names comes into the import's entry as the file had it; what it does not name
    // is empty (an edited field) or absent.
    void everyNamedFieldCrossesEachFileFormat()
    {
        QFETCH(Format, format);
        const PasswordModel record = everyField(u"uid-1"_qs);
        const QByteArray file = fileOf(format, record);
        if (format != Format::QuillboxBackup) // (a backup's envelope says what it is, VaultBackup's part)
            QCOMPARE(ImportFormats::detect(file), format);
        const VaultImport::Plan plan = VaultImport::plan(ImportFormats::parse(file, format), {});
        QCOMPARE(plan.entries.size(), 1);
        const PasswordModel &imported = plan.entries.first().record;
        for (const Field &field : EntrySchema::kFields) {
            if (!field.text)
                continue;
            const bool named = !nameIn(field, format).isEmpty() || field.text == &PasswordModel::site;
            const std::optional<QString> expected = named ? record.value(field)
                : field.edited                            ? std::optional(QString())
                                                          : std::nullopt;
            QCOMPARE(imported.value(field), expected);
        }
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestEntrySchema)
#include "tst_entry_schema.moc"
