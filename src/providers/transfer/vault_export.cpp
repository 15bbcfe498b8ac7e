// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/transfer/vault_export.h"

#include "platform/crypto/secure_random.h"
#include "platform/formats/csv.h"
#include "providers/sites/site_rules.h"
#include "providers/transfer/import_formats.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QXmlStreamWriter>

namespace VaultExport {

namespace {

// Turns password entries into the texts of four formats: CSV, KeePass XML, Bitwarden JSON and the
// plain backup JSON. For CSV, KeePass and the backup, the table EntrySchema::kFields decides which
// fields are written, in which order and under which names, so a name added there shows up in the
// output; Bitwarden's items are laid out by hand. CSV and KeePass share a list of columns that
// also places the address, which is worked out from an entry's details or its site. KeePass export
// can fail on a character XML cannot hold, and then returns no text at all.
QString textOf(const std::optional<QString> &field)
{
    return field.value_or(QString());
}

// The 16 bytes of the UUID in Base64, 24 characters. An id that is no UUID gets a random one,
// which is also how the group, passing an empty id, gets its own.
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
        // A high half needs a low half right behind it. The extra step of i passes over that low
        // half, which the next round would otherwise take for a stray one and refuse.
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

// Empty when the entry holds no address and its site is not a host name.
QString ownAddressOf(const PasswordModel &entry)
{
    const QStringList &urls = entry.details->urls;
    return urls.isEmpty() ? addressOf(textOf(entry.site)) : urls.first();
}

namespace {

// The format's named fields in the table's order, each with its name, and the address its site
// stands for (not a field of its own) under `address`, after the field `addressAfter`.
struct Column {
    QString name;
    const EntrySchema::Field *field; // nullptr: the address
};

// The address goes in behind the field that is the very element addressAfter refers to, compared
// by its place in the table and not by its name, and it goes in even if the format does not name
// that field. With the site as addressAfter, CSV gets name, url, username and so on. The columns
// point into the table, so they copy no field.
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

// An absent value becomes an empty cell, so each row keeps as many cells as the header.
QString cellOf(const PasswordModel &entry, const Column &column)
{
    return column.field ? textOf(entry.value(*column.field)) : ownAddressOf(entry);
}

} // namespace

// The header and the rows run over the same columns, which keeps each value under its name
// whatever the table's order.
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

namespace {

// In UTC and whole seconds: 1500 gives 1970-01-01T00:00:01Z, the half second dropped.
QString isoOf(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC).toString(Qt::ISODate);
}

// One entry of KeePass XML as KeePassXC writes it: its tags, times and strings (the one-time
// code as the protected "otp", custom fields protected when hidden, the further addresses as
// KP2A_URL, KP2A_URL_1...), and each earlier password as a version in its History.
class KeePassEntryWriter
{
public:
    // Keeps references to the XML writer and the entry, so both must outlive this object. The site
    // is copied for the message of refuse.
    KeePassEntryWriter(QXmlStreamWriter &xml, const PasswordModel &entry)
        : m_xml(xml)
        , m_entry(entry)
        , m_site(textOf(entry.site))
    { }

    // Writes the inside of an Entry element that the caller has opened and will close. The current
    // version comes first, then the History, whose versions reuse the entry's present strings and
    // differ in password and modification time.
    void write(const QList<Column> &strings)
    {
        const PasswordDetails &details = m_entry.details.get();
        writeVersion(strings, m_entry.password.value_or(QString()), details.modified);
        // Checked ahead of the History so that the message speaks of an earlier password. Left to
        // writeString, the refusal would say "password", and the user would look at the current
        // one.
        for (const EarlierPassword &earlier : std::as_const(details.history)) {
            if (!xmlCanCarry(earlier.password))
                refuse(QStringLiteral("earlier password"));
        }
        if (!details.history.isEmpty()) {
            m_xml.writeStartElement(QStringLiteral("History"));
            // The history is held newest first, so it is walked backwards to put the oldest
            // version first in the file.
            for (auto it = details.history.crbegin(); it != details.history.crend(); ++it) {
                m_xml.writeStartElement(QStringLiteral("Entry"));
                writeVersion(strings, it->password, millisecondsOf(it->changed), false);
                m_xml.writeEndElement();
            }
            m_xml.writeEndElement();
        }
    }

private:
    // A text that is no ISO time gives nothing, and the version is then written without a
    // modification time.
    static std::optional<qint64> millisecondsOf(const QString &iso)
    {
        const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
        return time.isValid() ? std::optional(time.toMSecsSinceEpoch()) : std::nullopt;
    }

    // Leaves keepassXml by exception, so the XML begun up to here is never returned. It names the
    // field and the site, but not the value, which may be a password.
    [[noreturn]] void refuse(const QString &what) const
    {
        throw Failure(ErrorCode::Unwritable,
            QStringLiteral("the %1 of the entry for %2 holds a character that XML cannot carry; "
                           "export as CSV or as a backup instead")
                .arg(what, m_site));
    }

    // The entry's UUID, tags, times and strings, with `password`; the entry itself also gets its
    // details beyond the standard strings.
    void writeVersion(const QList<Column> &strings, const QString &password, std::optional<qint64> modified,
        bool whole = true)
    {
        const PasswordDetails &details = m_entry.details.get();
        m_xml.writeTextElement(QStringLiteral("UUID"), keepassUuid(m_entry.id));
        if (!details.tags.isEmpty())
            writeText(QStringLiteral("Tags"), details.tags.join(u','), QStringLiteral("tags"));
        // Without either time the Times element is left out. An earlier version carries the
        // creation time of the entry itself beside its own modification time.
        if (details.created || modified) {
            m_xml.writeStartElement(QStringLiteral("Times"));
            if (modified)
                m_xml.writeTextElement(QStringLiteral("LastModificationTime"), isoOf(*modified));
            if (details.created)
                m_xml.writeTextElement(QStringLiteral("CreationTime"), isoOf(*details.created));
            m_xml.writeEndElement();
        }
        for (const Column &string : strings) {
            // The password is recognised by its place in the table, since its name depends on the
            // format. Its text comes from the argument, not from the entry: read through cellOf,
            // each version in the History would hold the current password.
            const bool isPassword = string.field == &EntrySchema::of(&PasswordModel::password);
            writeString(string.name, isPassword ? password : cellOf(m_entry, string),
                string.field && string.field->isSecret());
        }
        // Earlier versions end here: the one-time code, custom fields and further addresses are
        // written once, with the entry itself.
        if (!whole)
            return;
        if (details.otp)
            writeString(QStringLiteral("otp"), *details.otp, true);
        for (const CustomField &field : details.fields)
            writeString(field.name, field.value, field.hidden);
        // Starts at 1 because the first address is already the URL string. With four addresses,
        // the second becomes KP2A_URL, the third KP2A_URL_1 and the fourth KP2A_URL_2.
        for (qsizetype i = 1; i < details.urls.size(); ++i)
            writeString(i == 1 ? QStringLiteral("KP2A_URL") : QStringLiteral("KP2A_URL_%1").arg(i - 1),
                details.urls[i], false);
    }

    void writeText(const QString &element, const QString &value, const QString &what)
    {
        if (!xmlCanCarry(value))
            refuse(what);
        m_xml.writeTextElement(element, value);
    }

    // Key and value are both checked, as a custom field's name comes from the user too. A refusal
    // names the key in lower case, so a bad value in Notes reads "the notes of the entry".
    void writeString(const QString &key, const QString &value, bool protect)
    {
        if (!xmlCanCarry(value) || !xmlCanCarry(key))
            refuse(key.toLower());
        m_xml.writeStartElement(QStringLiteral("String"));
        m_xml.writeTextElement(QStringLiteral("Key"), key);
        m_xml.writeStartElement(QStringLiteral("Value"));
        if (protect)
            m_xml.writeAttribute(QStringLiteral("ProtectInMemory"), QStringLiteral("True"));
        // A carriage return as a character reference: a reader turns a literal one (of a
        // CRLF) into a line feed.
        const QStringList pieces = value.split(u'\r');
        // A reference goes between two pieces, one for each carriage return removed by the split:
        // "a\r\nb" gives "a" and "\nb", written as a, &#13;, a line feed and b. A text without one
        // is a single piece and gets no reference.
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                m_xml.writeEntityReference(QStringLiteral("#13"));
            m_xml.writeCharacters(pieces[i]);
        }
        m_xml.writeEndElement();
        m_xml.writeEndElement();
    }

    QXmlStreamWriter &m_xml;
    const PasswordModel &m_entry;
    const QString m_site;
};

} // namespace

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
    // The empty id makes a new group UUID on each export.
    xml.writeTextElement(QStringLiteral("UUID"), keepassUuid(QString()));
    xml.writeTextElement(QStringLiteral("Name"), QStringLiteral("Quillbox"));
    // Built once for all entries, with URL directly behind Password.
    const QList<Column> strings = columnsOf(
        ImportFormats::Format::KeePassXml, QStringLiteral("URL"), EntrySchema::of(&PasswordModel::password));
    for (const PasswordModel &entry : entries) {
        xml.writeStartElement(QStringLiteral("Entry"));
        KeePassEntryWriter(xml, entry).write(strings);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // Group
    xml.writeEndElement(); // Root
    xml.writeEndElement(); // KeePassFile
    xml.writeEndDocument();
    // The writer keeps a failure to itself and goes on, so it is asked once at the end, before the
    // text is handed out.
    if (xml.hasError())
        throw Failure(ErrorCode::Unwritable, QStringLiteral("the XML could not be written"));
    return out;
}

namespace {

// Absent and empty both become null: a default QJsonValue is JSON's null, not a missing key.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? QJsonValue(*text) : QJsonValue();
}

// An id that is a UUID is kept, so repeated exports give the entry the same id; any other is
// replaced by a random one.
QString bitwardenId(const QString &id)
{
    const QUuid uuid = QUuid::fromString(id);
    return (uuid.isNull() ? QUuid::fromString(SecureRandom::uuidV4()) : uuid).toString(QUuid::WithoutBraces);
}

// Keeps the milliseconds, unlike the KeePass times: 1500 gives 1970-01-01T00:00:01.500Z.
QJsonValue dateOf(const std::optional<qint64> &milliseconds)
{
    return milliseconds
        ? QJsonValue(QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC).toString(Qt::ISODateWithMs))
        : QJsonValue();
}

} // namespace

QByteArray bitwardenJson(const QList<PasswordModel> &entries)
{
    // Gives entries with the same first tag the same folder: the first of them creates the id and
    // the folder object, the later ones find the id here. The ids are random and hold for this one
    // export.
    QHash<QString, QString> folderIds; // name: id
    QJsonArray folders;
    QJsonArray items;
    for (const PasswordModel &entry : entries) {
        const PasswordDetails &details = entry.details.get();
        // Stays null for an entry without tags, which puts it in no folder.
        QJsonValue folderId;
        if (!details.tags.isEmpty()) {
            const QString &folder = details.tags.first();
            if (!folderIds.contains(folder)) {
                folderIds.insert(
                    folder, QUuid::fromString(SecureRandom::uuidV4()).toString(QUuid::WithoutBraces));
                folders.append(QJsonObject {
                    {QStringLiteral("id"), folderIds[folder]}, {QStringLiteral("name"), folder}});
            }
            folderId = folderIds[folder];
        }
        QJsonArray uris;
        // The site's address stands in when the entry holds none. It is empty for a site that is
        // no host name, and the loop below skips it, leaving an empty list of uris.
        const QStringList urls
            = details.urls.isEmpty() ? QStringList {addressOf(textOf(entry.site))} : details.urls;
        for (const QString &url : urls)
            if (!url.isEmpty())
                uris.append(
                    QJsonObject {{QStringLiteral("match"), QJsonValue()}, {QStringLiteral("uri"), url}});
        QJsonArray fields;
        for (const CustomField &field : details.fields)
            fields.append(QJsonObject {{QStringLiteral("name"), field.name},
                {QStringLiteral("value"), field.value}, {QStringLiteral("type"), field.hidden ? 1 : 0},
                {QStringLiteral("linkedId"), QJsonValue()}});
        QJsonArray history;
        for (const EarlierPassword &earlier : details.history)
            history.append(QJsonObject {{QStringLiteral("lastUsedDate"), earlier.changed},
                {QStringLiteral("password"), earlier.password}});
        QJsonObject item {
            {QStringLiteral("id"), bitwardenId(entry.id)},
            {QStringLiteral("organizationId"), QJsonValue()},
            {QStringLiteral("folderId"), folderId},
            {QStringLiteral("type"), 1},
            {QStringLiteral("reprompt"), 0},
            {QStringLiteral("name"), textOf(entry.site)},
            {QStringLiteral("notes"), textOrNull(entry.note)},
            {QStringLiteral("favorite"), false},
            {QStringLiteral("login"),
                QJsonObject {{QStringLiteral("uris"), uris},
                    {QStringLiteral("username"), textOrNull(entry.username)},
                    {QStringLiteral("password"), textOrNull(entry.password)},
                    {QStringLiteral("totp"), textOrNull(details.otp)}}},
            {QStringLiteral("collectionIds"), QJsonValue()},
            {QStringLiteral("passwordHistory"), history.isEmpty() ? QJsonValue() : QJsonValue(history)},
            {QStringLiteral("revisionDate"), dateOf(details.modified)},
            {QStringLiteral("creationDate"), dateOf(details.created)},
            {QStringLiteral("deletedDate"), QJsonValue()},
        };
        // The fields key is present only when the entry has custom fields, whereas an empty
        // password history is written as null.
        if (!fields.isEmpty())
            item.insert(QStringLiteral("fields"), fields);
        items.append(item);
    }
    return QJsonDocument(QJsonObject {{QStringLiteral("encrypted"), false},
                             {QStringLiteral("folders"), folders}, {QStringLiteral("items"), items}})
        .toJson(QJsonDocument::Indented);
}

// Walks the table and keeps the fields that belong to the details document; the entry's other
// fields are written by backupJson itself.
QJsonObject detailsJson(const PasswordDetails &details)
{
    // Each key of the details document with its value in JSON: a list as a list, a time as a
    // number; the empty ones left out.
    QJsonObject object;
    for (const EntrySchema::Field &field : EntrySchema::kFields) {
        if (field.document != EntrySchema::Document::Details)
            continue;
        const std::optional<QString> text = details.storedText(field.key);
        if (!text)
            continue;
        const QString key = EntrySchema::keyOf(field);
        // The stored form of a time is text too, so it is told apart by its kind: "1500" goes out
        // as the number 1500.
        if (field.kind == EntrySchema::Kind::Time)
            object.insert(key, text->toLongLong());
        else if (text->startsWith(u'['))
            object.insert(key, QJsonDocument::fromJson(text->toUtf8()).array());
        else
            object.insert(key, *text);
    }
    return object;
}

// The plain text that a backup seals: the passwords stand in it unencrypted. A field without a
// name in the backup format is passed over, so it does not come back on import.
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
            // For an absent value, an edited field such as a note gives "" and any other gives
            // null; a value that is present is written as it is in both cases.
            object.insert((field.formats.*names).toString(),
                field.edited || text ? QJsonValue(text.value_or(QString())) : QJsonValue());
        }
        if (!entry.details.isEmpty())
            object.insert(QStringLiteral("details"), detailsJson(entry.details.get()));
        list.append(object);
    }
    return QJsonDocument(QJsonObject {{QStringLiteral("version"), 1}, {QStringLiteral("entries"), list}})
        .toJson(QJsonDocument::Compact);
}

} // namespace VaultExport
