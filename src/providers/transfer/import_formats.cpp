// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/transfer/import_formats.h"

#include "platform/formats/csv.h"
#include "providers/transfer/import_reading.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace ImportFormats {

namespace {

// Turns the export of another password manager, or a backup, into a Parsed: the records to import,
// the entries skipped with a reason, and the parts of records that were dropped. readFile() loads
// the bytes within a size limit, detect() picks the Format from their content, and parse() hands
// them to that format's reader. The CSV and JSON readers look up the names EntrySchema::kFields
// gives for the format, fill a Record and pass it to take(), which applies the entry limit and
// sorts it into kept or skipped. Content that cannot be read ends the import with a Failure
// instead of a partial result.
struct FormatName {
    Format format;
    const char *name;
    const char *description;
};

// name() and fromName() both read this table, so a name found here goes both ways. A Format
// without a row has an empty name and description.
constexpr FormatName kNames[] = {
    {Format::KeePassCsv, "keepass-csv", "KeePassXC CSV"},
    {Format::KeePassXml, "keepass-xml", "KeePass XML"},
    {Format::BitwardenJson, "bitwarden-json", "Bitwarden JSON"},
    {Format::ChromeCsv, "chrome-csv", "Chrome CSV"},
    {Format::FirefoxCsv, "firefox-csv", "Firefox CSV"},
    {Format::QuillboxBackup, "quillbox-backup", "Quillbox backup"},
};

QString noPassword()
{
    return QCoreApplication::translate("ImportFormats", "no password");
}

} // namespace

namespace Reading {

// The table's fields that the format names, with their names.
QList<std::pair<const EntrySchema::Field *, QString>> fieldsIn(Format format)
{
    QList<std::pair<const EntrySchema::Field *, QString>> out;
    // A pointer to member picks the format's column of names once, and the loop applies it to each
    // field. An empty name means that the format does not carry the field, which is then left out.
    const auto names = namesIn(format);
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (!(field.formats.*names).isEmpty())
            out.append({&field, (field.formats.*names).toString()});
    return out;
}

QByteArrayView withoutBom(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

// Call this before adding an entry, not after. Skipped entries count as well as records, so with
// kMaxEntries - 1 of them there is room for one more, and with kMaxEntries the import is refused.
void countOneMore(const Parsed &parsed, const QString &where)
{
    if (parsed.records.size() + parsed.skipped.size() < kMaxEntries)
        return;
    const QString most = QLocale(QLocale::English).toString(kMaxEntries);
    throw Failure(ErrorCode::Unreadable,
        QCoreApplication::translate("ImportFormats",
            "%1: the file holds more than %2 entries, more than one import takes (split it into "
            "files of at most %2 entries)")
            .arg(where, most));
}

// The bin is tested before the password, so a deleted entry without a password is reported as
// deleted. The record is moved into the list at the end: whatever the caller still needs from it
// must be read before the call.
void take(Parsed &parsed, Record record, bool inRecycleBin)
{
    countOneMore(parsed, record.where);
    // An entry without a title is named by its address, so that the user can find it in the
    // report.
    const QString name = record.title().isEmpty() ? record.url : record.title();
    if (inRecycleBin)
        parsed.skipped.append({.where = record.where,
            .title = name,
            .reason = QCoreApplication::translate("ImportFormats", "in the recycle bin")});
    else if (record.password().isEmpty())
        parsed.skipped.append({.where = record.where, .title = name, .reason = noPassword()});
    else
        parsed.records.append(std::move(record));
}

// The record itself stays in the import; only the named part is reported as lost. One record can
// be listed several times, once for each part.
void drop(Parsed &parsed, const Record &record, const QString &part)
{
    parsed.dropped.append({.where = record.where,
        .title = record.title().isEmpty() ? record.url : record.title(),
        .reason = part});
}

QString otpUri(const QString &secret, const QString &label, int period, int digits)
{
    QString plain = secret.trimmed();
    if (plain.isEmpty() || plain.startsWith(QLatin1StringView("otpauth://"), Qt::CaseInsensitive))
        return plain;
    QUrlQuery query;
    if (plain.startsWith(QLatin1StringView("steam://"), Qt::CaseInsensitive)) {
        plain = plain.mid(8);
        digits = 5;
    }
    plain.remove(u' ');
    query.addQueryItem(QStringLiteral("secret"), plain.toUpper());
    // A period of 30 and 6 digits are left out, being the values OtpSetup starts with.
    if (period != 30)
        query.addQueryItem(QStringLiteral("period"), QString::number(period));
    if (digits == 5)
        query.addQueryItem(QStringLiteral("encoder"), QStringLiteral("steam"));
    else if (digits != 6)
        query.addQueryItem(QStringLiteral("digits"), QString::number(digits));
    if (!label.isEmpty())
        query.addQueryItem(QStringLiteral("issuer"), label);
    QUrl uri;
    uri.setScheme(QStringLiteral("otpauth"));
    uri.setHost(QStringLiteral("totp"));
    // The path must start with a slash because the URI has a host; without it QUrl takes the URI
    // as invalid and gives an empty string. An empty label is replaced by "code", so the path
    // always names something.
    uri.setPath(u'/' + (label.isEmpty() ? QStringLiteral("code") : label));
    uri.setQuery(query);
    // Full encoding turns blanks and other special characters of the label into percent escapes.
    return uri.toString(QUrl::FullyEncoded);
}

// A text without a UTC offset is read as local time, as Qt does for ISO dates. An empty or
// malformed text gives no value rather than an error, so a bad date does not stop an import.
std::optional<qint64> millisecondsOf(const QString &iso)
{
    const QDateTime time = QDateTime::fromString(iso.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

// Blank tags and repeated ones are ignored, so callers need not check first. The comparison is
// case-sensitive: "Work" and "work" are two tags.
void addTag(PasswordDetails &details, const QString &tag)
{
    const QString plain = tag.trimmed();
    if (!plain.isEmpty() && !details.tags.contains(plain))
        details.tags.append(plain);
}

// Call it once for each earlier state of an entry, oldest first, then finishHistory() with the
// current password. `dropped` is only ever set to true, so the caller must start it at false.
void keepEarlier(
    QList<EarlierPassword> &oldestFirst, const QString &password, const QString &changed, bool &dropped)
{
    // Neighbouring states with the same password are an edit of something else, so they become one
    // item with the later date. The same password coming back after a different one is kept as a
    // new item.
    if (!oldestFirst.isEmpty() && oldestFirst.last().password == password) {
        oldestFirst.last().changed = changed;
        return;
    }
    oldestFirst.append({password, changed});
    // One more than the limit is held, because the newest may turn out to be the current password,
    // which finishHistory() takes off. Trimming to the limit here would then leave one too few.
    if (oldestFirst.size() > PasswordDetails::kMaxHistory + 1) {
        oldestFirst.removeFirst();
        dropped = true;
    }
}

// Turns the list built by keepEarlier() into the stored order, newest first. With the limit plus
// one held, either the newest equals `current` and goes, or the oldest goes and `dropped` is set.
QList<EarlierPassword> finishHistory(
    QList<EarlierPassword> oldestFirst, const QString &current, bool &dropped)
{
    // This must come before the size check: otherwise an old password would be given up for a copy
    // of the current one.
    if (!oldestFirst.isEmpty() && oldestFirst.last().password == current)
        oldestFirst.removeLast();
    if (oldestFirst.size() > PasswordDetails::kMaxHistory) {
        oldestFirst.removeFirst();
        dropped = true;
    }
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    return oldestFirst;
}

QString olderPasswordsPart()
{
    return QCoreApplication::translate("ImportFormats", "earlier passwords beyond the newest %1")
        .arg(PasswordDetails::kMaxHistory);
}

QString lineOf(int line)
{
    return QCoreApplication::translate("ImportFormats", "line %1").arg(line);
}

} // namespace Reading

using namespace Reading;

namespace {

// ---- CSV ----------------------------------------------------------------------------------

// The columns a CSV layout must have (which tell the layouts apart); records are read by column
// name, the fields' names in the table (lower case), so the order in the file does not matter.
struct CsvLayout {
    Format format;
    QStringList required; // lower case
};

// The list is built once and lives as long as the program, so the pointers into it that layoutOf()
// and headerLayout() return stay valid. The first layout that fits wins: a header with both "name"
// and "httprealm" beside the shared columns is Firefox's.
const QList<CsvLayout> &csvLayouts()
{
    static const QList<CsvLayout> layouts {
        {.format = Format::KeePassCsv,
            .required = {QStringLiteral("group"), QStringLiteral("title"), QStringLiteral("username"),
                QStringLiteral("password"), QStringLiteral("url"), QStringLiteral("notes")}},
        {.format = Format::FirefoxCsv,
            .required = {QStringLiteral("url"), QStringLiteral("username"), QStringLiteral("password"),
                QStringLiteral("httprealm")}},
        {.format = Format::ChromeCsv,
            .required = {QStringLiteral("name"), QStringLiteral("url"), QStringLiteral("username"),
                QStringLiteral("password")}},
    };
    return layouts;
}

// Makes header names comparable with the lower-case names in the layouts: " Last Modified "
// becomes "last modified".
QStringList lowered(const QStringList &names)
{
    QStringList out;
    for (const QString &name : names)
        out << name.trimmed().toLower();
    return out;
}

// Further columns do not matter; a layout fits as soon as its required ones are all there, in
// whatever order.
const CsvLayout *layoutOf(const QStringList &header)
{
    const QStringList names = lowered(header);
    for (const CsvLayout &layout : csvLayouts()) {
        bool all = true;
        for (const QString &column : layout.required)
            all = all && names.contains(column);
        if (all)
            return &layout;
    }
    return nullptr;
}

// The layout a header row names; none when the line is no CSV row at all.
const CsvLayout *headerLayout(QByteArrayView line)
{
    QList<Csv::Record> rows;
    // A line that cannot be read as CSV is no error here, since detect() is only trying it out and
    // has its own message for a file of no known format.
    try {
        rows = Csv::parse(line);
    } catch (const Csv::ParseError &) {
        return nullptr;
    }
    return rows.isEmpty() ? nullptr : layoutOf(rows.first().fields);
}

// Wraps the reader so that its parse errors reach the caller as a Failure, like other unreadable
// input.
void readCsv(QByteArrayView bytes, const std::function<void(Csv::Record &&)> &take)
{
    try {
        Csv::read(bytes, take);
    } catch (const Csv::ParseError &error) {
        throw Failure(ErrorCode::Unreadable, error.message()); // which names the line
    }
}

// The rows are taken one at a time as the reader hands them over: only the records made of them
// are kept, and a file of more rows than an import takes is refused at the first row too many.
Parsed parseCsv(QByteArrayView bytes, Format format)
{
    // Found for the three CSV formats, the only ones parse() sends here; the header check below
    // relies on it.
    const CsvLayout *layout = nullptr;
    for (const CsvLayout &candidate : csvLayouts())
        if (candidate.format == format)
            layout = &candidate;
    Parsed parsed {.format = format};
    // Empty until the first row arrives, which tells the header apart from the records. The column
    // positions beside it are set from that row and used for the rows after it.
    std::optional<QStringList> header;
    // A position of -1 means that the file lacks the column, and the `field` helper below then
    // reads it as empty.
    qsizetype url = -1, group = -1, totp = -1, modified = -1, created = -1;
    QList<std::pair<const EntrySchema::Field *, qsizetype>> columns; // of the fields the file has
    readCsv(bytes, [&](Csv::Record &&row) {
        if (!header) {
            header = lowered(row.fields);
            for (const QString &column : layout->required)
                if (!header->contains(column))
                    throw Failure(ErrorCode::Unreadable,
                        QCoreApplication::translate(
                            "ImportFormats", "line %1: the header has no column \"%2\" of the %3 layout")
                            .arg(row.line)
                            .arg(column, description(format)));
            // Only the fields the file has are listed, so optional columns may be missing. If a
            // name occurs twice in the header, the first column counts.
            for (const auto &[field, name] : fieldsIn(format))
                if (const qsizetype at = header->indexOf(name); at >= 0)
                    columns.append({field, at});
            url = header->indexOf(QStringLiteral("url"));
            group = header->indexOf(QStringLiteral("group"));
            if (format == Format::KeePassCsv) {
                totp = header->indexOf(QStringLiteral("totp"));
                modified = header->indexOf(QStringLiteral("last modified"));
                created = header->indexOf(QStringLiteral("created"));
            }
            return;
        }
        // Each row must be as wide as the header: the positions found there index straight into
        // the row below, and a short row would be read past its end.
        if (row.fields.size() != header->size())
            throw Failure(ErrorCode::Unreadable,
                QCoreApplication::translate("ImportFormats", "line %1: %2 fields where the header has %3")
                    .arg(row.line)
                    .arg(row.fields.size())
                    .arg(header->size()));
        const auto field = [&row](qsizetype at) { return at < 0 ? QString() : row.fields[at]; };
        Record record {.where = lineOf(row.line), .url = field(url)};
        // The fields are filled before the one-time code is read, because record.title() is its
        // label.
        for (const auto &[entryField, at] : std::as_const(columns))
            record.fields.set(*entryField, row.fields[at]);
        // KeePassXC exports its recycle bin as a group like any other.
        QStringList path = field(group).split(u'/', Qt::SkipEmptyParts);
        // Tested on the whole path, before the root is removed, and by whole group names:
        // "Root/Recycle Bin/Old" is in the bin, "Root/Recycle Bin 2" is not.
        const bool inBin = format == Format::KeePassCsv && path.contains(QStringLiteral("Recycle Bin"));
        if (format == Format::KeePassCsv) {
            // The path starts with the root group, whose name is the database's.
            if (!path.isEmpty())
                path.removeFirst();
            // "Root/Work/Mail" gives the tag "Work/Mail". An entry directly in the root leaves an
            // empty text, which addTag() ignores.
            addTag(record.details, path.join(u'/'));
            if (const QString code = field(totp); !code.trimmed().isEmpty())
                record.details.otp = otpUri(code, record.title());
            record.details.modified = millisecondsOf(field(modified));
            record.details.created = millisecondsOf(field(created));
        }
        take(parsed, std::move(record), inBin);
    });
    // The header was never set, so the reader handed over no row at all. A file with a header and
    // no records is accepted and gives an empty result.
    if (!header)
        throw Failure(
            ErrorCode::Unreadable, QCoreApplication::translate("ImportFormats", "the file is empty"));
    return parsed;
}

// ---- JSON ---------------------------------------------------------------------------------

// A parsed JSON document holds each value in 16 bytes and more, where a file spends as little
// as two ("1,"): the values are counted first, and a file of more than an export of kMaxEntries
// entries would hold is refused before it is parsed. (Commas and openings outside strings count
// the values near enough: a real export's items hold a few dozen each.)
void checkJsonValues(QByteArrayView bytes)
{
    // Counts a comma or an opening bracket or brace as one value: {"a":[1,2]} counts 3. Exactly
    // kMaxValues pass, and the next one is refused.
    qsizetype values = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // The character after a backslash is stepped over, so that an escaped quote does not
            // end the string and turn the commas after it into values.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((c == ',' || c == '[' || c == '{') && ++values > kMaxValues) {
            throw Failure(ErrorCode::Unreadable,
                QCoreApplication::translate("ImportFormats",
                    "line %1: the file holds more values (over %2) than an export of %3 entries, the "
                    "most one import takes")
                    .arg(bytes.first(i).count('\n') + 1)
                    .arg(QLocale(QLocale::English).toString(kMaxValues),
                        QLocale(QLocale::English).toString(kMaxEntries)));
        }
    }
}

// Gives the top-level object, or throws a Failure that names the line where the parser stopped.
QJsonObject readJsonObject(QByteArrayView bytes)
{
    // Must run before the parser, which is what would use up the memory.
    checkJsonValues(bytes);
    QJsonParseError error {};
    // (read in place: the parser keeps no reference to the text)
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(withoutBom(bytes).data(), withoutBom(bytes).size()), &error);
    if (error.error != QJsonParseError::NoError) {
        // The parser's offset counts from after the byte order mark, so the text is cut the same
        // way here. It is limited to the size of the text, since taking more bytes than there are
        // is not allowed.
        const QByteArrayView before
            = withoutBom(bytes).first(std::min<qsizetype>(error.offset, withoutBom(bytes).size()));
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate("ImportFormats", "line %1: %2")
                .arg(before.count('\n') + 1)
                .arg(error.errorString()));
    }
    if (!document.isObject())
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate(
                "ImportFormats", "the file is JSON but not an export this app reads"));
    return document.object();
}

// Numbers, booleans, null and a missing value all give an empty text, so callers need not check
// the type first.
QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// The value at a dotted path of objects ("login.username").
QJsonValue valueAt(const QJsonObject &object, const QString &path)
{
    const QStringList steps = path.split(u'.');
    QJsonValue value = object;
    // A step that is missing or not an object gives an empty object for the next one, so a broken
    // path ends as an undefined value without an error.
    for (const QString &step : steps)
        value = value.toObject().value(step);
    return value;
}

// The fields the format names, read from one of its objects: an edited field as a text (empty
// when the object lacks it), another one absent unless it holds a text.
void readFields(Record &record, const QJsonObject &object, Format format)
{
    for (const auto &[field, name] : fieldsIn(format)) {
        const QString text = textOf(valueAt(object, name));
        if (field->edited || !text.isEmpty())
            record.fields.set(*field, text);
    }
}

// What a Bitwarden login holds beyond the seven fields: its code, custom fields by type (text,
// hidden, a boolean as its text; a linked one, which names another field of the item, is
// named as not carried), its folder as a tag, earlier passwords and its dates. `kept`: the record
// is imported, so that what it cannot carry is named.
void readBitwardenDetails(Parsed &parsed, Record &record, const QJsonObject &item,
    const QHash<QString, QString> &folders, bool kept)
{
    PasswordDetails &details = record.details;
    const QJsonObject login = item.value(QLatin1StringView("login")).toObject();
    if (const QString code = textOf(login.value(QLatin1StringView("totp"))); !code.trimmed().isEmpty())
        details.otp = otpUri(code, record.title());
    // A value that is no array reads as an empty one, so an item without custom fields simply
    // skips the loop. The same holds for the password history and the passkeys below.
    for (const auto &value : item.value(QLatin1StringView("fields")).toArray()) {
        const QJsonObject field = value.toObject();
        const QString name = textOf(field.value(QLatin1StringView("name")));
        const QJsonValue text = field.value(QLatin1StringView("value"));
        // A missing type reads as 0 and is taken as plain text, like the types not listed here.
        switch (field.value(QLatin1StringView("type")).toInt()) {
        case 1:
            details.fields.append({name, textOf(text), true});
            break;
        case 2:
            // An actual JSON boolean is written out as "true" or "false"; one that is already a
            // text is taken as it is.
            details.fields.append({name,
                text.isBool() ? QString::fromLatin1(text.toBool() ? "true" : "false") : textOf(text), false});
            break;
        case 3:
            if (kept)
                drop(parsed, record,
                    QCoreApplication::translate("ImportFormats", "linked field \"%1\"").arg(name));
            break;
        default:
            details.fields.append({name, textOf(text), false});
        }
    }
    if (const QString folder = folders.value(textOf(item.value(QLatin1StringView("folderId"))));
        !folder.isEmpty())
        addTag(details, folder);
    QList<std::pair<qint64, EarlierPassword>> earlier;
    for (const auto &value : item.value(QLatin1StringView("passwordHistory")).toArray()) {
        const QJsonObject change = value.toObject();
        const QString password = textOf(change.value(QLatin1StringView("password")));
        const QString when = textOf(change.value(QLatin1StringView("lastUsedDate")));
        // An unreadable date counts as 0, which puts the password behind those dated after 1970,
        // and so among the first to go over the limit. The date text itself is stored as it came.
        if (!password.isEmpty())
            earlier.append({millisecondsOf(when).value_or(0), {password, when}});
    }
    // Sorted newest first, the order details.history is kept in, so that the limit below cuts off
    // the oldest. A stable sort leaves passwords with equal or no dates in the file's order.
    std::stable_sort(
        earlier.begin(), earlier.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[time, change] : std::as_const(earlier))
        if (details.history.size() < PasswordDetails::kMaxHistory)
            details.history.append(change);
    // Compares the full count from the file, as details.history never grows past the limit.
    if (kept && earlier.size() > PasswordDetails::kMaxHistory)
        drop(parsed, record, olderPasswordsPart());
    if (kept && !login.value(QLatin1StringView("fido2Credentials")).toArray().isEmpty())
        drop(parsed, record, QCoreApplication::translate("ImportFormats", "passkey"));
    details.created = millisecondsOf(textOf(item.value(QLatin1StringView("creationDate"))));
    details.modified = millisecondsOf(textOf(item.value(QLatin1StringView("revisionDate"))));
}

Parsed parseBitwarden(QByteArrayView bytes)
{
    const QJsonObject file = readJsonObject(bytes);
    // Checked before the items, so that the user is told how to export again rather than that a
    // list is missing.
    if (file.value(QLatin1StringView("encrypted")).toBool())
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate("ImportFormats",
                "this Bitwarden export is encrypted; export the vault again as unencrypted JSON"));
    const QJsonValue items = file.value(QLatin1StringView("items"));
    if (!items.isArray())
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate(
                "ImportFormats", "the file has no \"items\" list of a Bitwarden export"));
    Parsed parsed {.format = Format::BitwardenJson};
    // Items name their folder by id only, so the names are gathered before the first item is read.
    QHash<QString, QString> folders; // id: name
    for (const auto &folder : file.value(QLatin1StringView("folders")).toArray())
        folders.insert(textOf(folder.toObject().value(QLatin1StringView("id"))),
            textOf(folder.toObject().value(QLatin1StringView("name"))));
    const QJsonArray list = items.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = QCoreApplication::translate("ImportFormats", "item %1").arg(i + 1);
        if (!list[i].isObject())
            throw Failure(ErrorCode::Unreadable,
                QCoreApplication::translate("ImportFormats", "%1: not an object").arg(where));
        const QJsonObject item = list[i].toObject();
        const QString name = textOf(item.value(QLatin1StringView("name")));
        if (item.value(QLatin1StringView("type")).toInt() != 1) {
            // Items that are not logins do not go through take(), so the limit has to be checked
            // here as well.
            countOneMore(parsed, where);
            parsed.skipped.append({.where = where,
                .title = name,
                .reason = QCoreApplication::translate("ImportFormats", "not a login")});
            continue;
        }
        const QJsonObject login = item.value(QLatin1StringView("login")).toObject();
        Record record {.where = where};
        for (const auto &uri : login.value(QLatin1StringView("uris")).toArray()) {
            const QString address = textOf(uri.toObject().value(QLatin1StringView("uri"))).trimmed();
            if (address.isEmpty())
                continue;
            // The first address that is not blank becomes the record's own, and the others go to
            // the details in their order.
            if (record.url.isEmpty())
                record.url = address;
            else
                record.details.urls.append(address);
        }
        readFields(record, item, Format::BitwardenJson);
        // The same test take() makes, made early: parts are reported as dropped only for a record
        // that is imported. The fields must have been read by now, for the password here and the
        // title used in the reports.
        const bool kept = !record.password().isEmpty();
        readBitwardenDetails(parsed, record, item, folders, kept);
        take(parsed, std::move(record));
    }
    return parsed;
}

// The details of a backup's entry (VaultExport::detailsJson), each key read as the details
// document's.
PasswordDetails backupDetails(const QJsonObject &object, const QString &where)
{
    PasswordDetails details;
    try {
        // Values are brought back to the text form setStoredText() reads: an array as compact
        // JSON, a number as a whole number (1700000000000 gives "1700000000000"), a text
        // unchanged. Booleans, nulls and nested objects are passed over.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QJsonValue value = it.value();
            if (value.isArray())
                details.setStoredText(it.key(),
                    QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
            else if (value.isDouble())
                details.setStoredText(it.key(), QString::number(qint64(value.toDouble())));
            else if (value.isString())
                details.setStoredText(it.key(), value.toString());
        }
    } catch (const RecordTypeError &error) {
        // The entry's place is put in front of the message, since the error comes from a single
        // value and cannot name the entry.
        throw Failure(
            ErrorCode::Unreadable, QStringLiteral("%1: %2").arg(where, QString::fromStdString(error.what())));
    }
    return details;
}

Parsed parseBackupEntries(QByteArrayView bytes)
{
    const QJsonObject file = readJsonObject(bytes);
    const QJsonValue entries = file.value(QLatin1StringView("entries"));
    if (!entries.isArray())
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate("ImportFormats", "the backup holds no list of entries"));
    Parsed parsed {.format = Format::QuillboxBackup};
    const QJsonArray list = entries.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString where = QCoreApplication::translate("ImportFormats", "entry %1").arg(i + 1);
        // An element that is not an object reads as an empty one instead of ending the import,
        // unlike an item of a Bitwarden export.
        const QJsonObject entry = list[i].toObject();
        // The site is the backup's title: it comes back as it was stored.
        Record record {.where = where};
        readFields(record, entry, Format::QuillboxBackup);
        record.details = backupDetails(entry.value(QLatin1StringView("details")).toObject(), where);
        take(parsed, std::move(record));
    }
    return parsed;
}

} // namespace

// Gives a pointer to member, which the caller applies to each field's `formats`. A new Format
// needs a case here; without one it would be read with Chrome's names by the last line.
QStringView EntrySchema::FormatNames::*namesIn(Format format)
{
    switch (format) {
    case Format::KeePassCsv:
        return &EntrySchema::FormatNames::keepassCsv;
    case Format::KeePassXml:
        return &EntrySchema::FormatNames::keepassXml;
    case Format::BitwardenJson:
        return &EntrySchema::FormatNames::bitwardenJson;
    case Format::ChromeCsv:
        return &EntrySchema::FormatNames::chromeCsv;
    case Format::FirefoxCsv:
        return &EntrySchema::FormatNames::firefoxCsv;
    case Format::QuillboxBackup:
        return &EntrySchema::FormatNames::backupJson;
    }
    return &EntrySchema::FormatNames::chromeCsv;
}

QString name(Format format)
{
    for (const FormatName &known : kNames)
        if (known.format == format)
            return QLatin1StringView(known.name);
    return {};
}

// The match is exact and case-sensitive; an unknown name gives no value, and the caller decides
// what that means.
std::optional<Format> fromName(const QString &text)
{
    for (const FormatName &known : kNames)
        if (text == QLatin1StringView(known.name))
            return known.format;
    return std::nullopt;
}

QString description(Format format)
{
    for (const FormatName &known : kNames)
        if (known.format == format)
            return QLatin1StringView(known.description);
    return {};
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate("ImportFormats", "cannot read %1: %2").arg(path, file.errorString()));
    const auto tooLarge = [&path] {
        return Failure(ErrorCode::Unreadable,
            QCoreApplication::translate("ImportFormats", "%1 is larger than %2 MiB, too large for an export")
                .arg(path)
                .arg(kMaxFileBytes / (qint64 {1024} * 1024)));
    };
    // A file says its size: one too large is refused unread, and the rest is read into a buffer
    // of its own size (reading up to the limit would reserve the limit's worth whatever the file).
    if (!file.isSequential() && file.size() > kMaxFileBytes)
        throw tooLarge();
    // A sequential file, such as a pipe, has no size to check beforehand, so one byte more than
    // the limit is asked for: getting it proves that the input is too large. The check below also
    // catches a file that grew after its size was read.
    QByteArray bytes = file.isSequential() ? file.read(kMaxFileBytes + 1) : file.readAll();
    if (bytes.size() > kMaxFileBytes)
        throw tooLarge();
    // A read that fails midway returns the bytes it had, so the error has to be asked for, or a
    // cut-off file would pass as a whole one.
    if (file.error() != QFileDevice::NoError)
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate("ImportFormats", "cannot read %1: %2").arg(path, file.errorString()));
    return bytes;
}

// Decides by content alone: the first character that is not blank tells JSON and XML from the
// rest, and what remains is tried as a CSV header. Throws a Failure when nothing fits.
Format detect(QByteArrayView bytes)
{
    // The start is enough for the first character and the XML root, and saves copying the whole
    // file. The root tag "<KeePassFile" must therefore lie within these 4096 bytes.
    const QByteArray start = withoutBom(bytes)
                                 .first(std::min<qsizetype>(withoutBom(bytes).size(), 4096))
                                 .toByteArray()
                                 .trimmed();
    if (start.startsWith('{')) {
        // The whole document is parsed, as keys may come in any order, so broken JSON or too many
        // values are already refused here.
        const QJsonObject file = readJsonObject(bytes);
        if (file.value(QLatin1StringView("format")).toString() == QLatin1StringView("quillbox-backup"))
            return Format::QuillboxBackup;
        if (file.contains(QLatin1StringView("items")))
            return Format::BitwardenJson;
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate(
                "ImportFormats", "the file is JSON but not an export this app reads"));
    }
    if (start.startsWith('<')) {
        if (start.contains("<KeePassFile"))
            return Format::KeePassXml;
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate("ImportFormats", "the file is XML but not a KeePass export"));
    }
    // The header row of a CSV file names its layout.
    const qsizetype end = withoutBom(bytes).indexOf('\n');
    // Without a line break the whole text is the header, as in a file that holds no records.
    if (const CsvLayout *layout = headerLayout(end < 0 ? withoutBom(bytes) : withoutBom(bytes).first(end)))
        return layout->format;
    throw Failure(ErrorCode::Unreadable,
        QCoreApplication::translate("ImportFormats",
            "the file is in none of the formats this app imports (KeePassXC CSV, KeePass XML, Bitwarden "
            "JSON, "
            "Chrome CSV, Firefox CSV, Quillbox backup)"));
}

// Trusts `format` and does not compare it with the content; a wrong one shows as a Failure of the
// reader, such as a missing column or list.
Parsed parse(QByteArrayView bytes, Format format)
{
    switch (format) {
    case Format::KeePassCsv:
    case Format::ChromeCsv:
    case Format::FirefoxCsv:
        return parseCsv(bytes, format);
    case Format::KeePassXml:
        // The XML reader is given the text without the byte order mark, while the JSON readers
        // take it off themselves in readJsonObject().
        return parseKeePassXml(withoutBom(bytes));
    case Format::BitwardenJson:
        return parseBitwarden(bytes);
    case Format::QuillboxBackup:
        return parseBackupEntries(bytes);
    }
    return {};
}

} // namespace ImportFormats
