// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/transfer/vault_export.h"

#include "platform/crypto/secure_random.h"
#include "platform/formats/csv.h"
#include "providers/sites/site_rules.h"
#include "providers/transfer/import_formats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QXmlStreamWriter>

namespace VaultExport {

namespace {

QString textOf(const std::optional<QString> &field)
{
    return field.value_or(QString());
}

QString keepassUuid(const QString &id)
{
    QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull())
        uuid = QUuid::fromString(SecureRandom::uuidV4());
    return QString::fromLatin1(uuid.toRfc4122().toBase64());
}

// Whether XML 1.0 can carry the text: no control characters but tab and line breaks, no
// U+FFFE or U+FFFF, no half of a surrogate pair.
bool xmlCanCarry(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

QString addressOf(const QString &site)
{
    if (site.isEmpty() || site.contains(u'/') || site.contains(u':'))
        return {};
    return SiteRules::extractBaseUrl(site) == site ? QStringLiteral("https://") + site : QString();
}

namespace {

// The format's named fields in the table's order, each with its name, and the address its site
// stands for (not a field of its own) under `address`, after the field `addressAfter`.
struct Column {
    QString name;
    const EntrySchema::Field *field; // nullptr: the address
};

QList<Column> columnsOf(
    ImportFormats::Format format, const QString &address, const EntrySchema::Field &addressAfter)
{
    QList<Column> out;
    const auto names = ImportFormats::namesIn(format);
    for (const EntrySchema::Field &field : EntrySchema::kFields) {
        if (!(field.formats.*names).isEmpty())
            out.append({.name = (field.formats.*names).toString(), .field = &field});
        if (&field == &addressAfter)
            out.append({.name = address, .field = nullptr});
    }
    return out;
}

QString cellOf(const PasswordModel &entry, const Column &column)
{
    const QString site = textOf(entry.site);
    return column.field ? textOf(entry.value(*column.field)) : addressOf(site);
}

} // namespace

QByteArray chromeCsv(const QList<PasswordModel> &entries)
{
    const QList<Column> columns = columnsOf(
        ImportFormats::Format::ChromeCsv, QStringLiteral("url"), EntrySchema::of(&PasswordModel::site));
    QStringList cells;
    for (const Column &column : columns)
        cells << column.name;
    QString out = Csv::formatRecord(cells);
    for (const PasswordModel &entry : entries) {
        cells.clear();
        for (const Column &column : columns)
            cells << cellOf(entry, column);
        out += Csv::formatRecord(cells);
    }
    return out.toUtf8();
}

QByteArray keepassXml(const QList<PasswordModel> &entries)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("Quillbox"));
    xml.writeTextElement(QStringLiteral("DatabaseName"), QStringLiteral("Quillbox"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Root"));
    xml.writeStartElement(QStringLiteral("Group"));
    xml.writeTextElement(QStringLiteral("UUID"), keepassUuid(QString()));
    xml.writeTextElement(QStringLiteral("Name"), QStringLiteral("Quillbox"));
    const QList<Column> strings = columnsOf(
        ImportFormats::Format::KeePassXml, QStringLiteral("URL"), EntrySchema::of(&PasswordModel::password));
    for (const PasswordModel &entry : entries) {
        xml.writeStartElement(QStringLiteral("Entry"));
        xml.writeTextElement(QStringLiteral("UUID"), keepassUuid(entry.id));
        const QString site = textOf(entry.site);
        for (const Column &string : strings) {
            const QString value = cellOf(entry, string);
            if (!xmlCanCarry(value))
                throw Failure(ErrorCode::Unwritable,
                    QStringLiteral("the %1 of the entry for %2 holds a character that XML cannot carry; "
                                   "export as CSV or as a backup instead")
                        .arg(string.name.toLower(), site));
            xml.writeStartElement(QStringLiteral("String"));
            xml.writeTextElement(QStringLiteral("Key"), string.name);
            xml.writeStartElement(QStringLiteral("Value"));
            if (string.field && string.field->isSecret())
                xml.writeAttribute(QStringLiteral("ProtectInMemory"), QStringLiteral("True"));
            // A carriage return as a character reference: a reader turns a literal one (of a
            // CRLF) into a line feed.
            const QStringList pieces = value.split(u'\r');
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    xml.writeEntityReference(QStringLiteral("#13"));
                xml.writeCharacters(pieces[i]);
            }
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement(); // Group
    xml.writeEndElement(); // Root
    xml.writeEndElement(); // KeePassFile
    xml.writeEndDocument();
    if (xml.hasError())
        throw Failure(ErrorCode::Unwritable, QStringLiteral("the XML could not be written"));
    return out;
}

QByteArray backupJson(const QList<PasswordModel> &entries)
{
    QJsonArray list;
    const auto names = ImportFormats::namesIn(ImportFormats::Format::QuillboxBackup);
    for (const PasswordModel &entry : entries) {
        // An edited field as a text (empty when absent), the others as null when absent.
        QJsonObject object;
        for (const EntrySchema::Field &field : EntrySchema::kFields) {
            if ((field.formats.*names).isEmpty())
                continue;
            const std::optional<QString> text = entry.value(field);
            object.insert((field.formats.*names).toString(),
                field.edited || text ? QJsonValue(text.value_or(QString())) : QJsonValue());
        }
        list.append(object);
    }
    return QJsonDocument(QJsonObject {{QStringLiteral("version"), 1}, {QStringLiteral("entries"), list}})
        .toJson(QJsonDocument::Compact);
}

} // namespace VaultExport
