// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One vault entry. A plain value: an update builds a new record. The password is clear text
// here; only the stored document holds its encrypted form. Its fields are described once, in
// EntrySchema::kFields below, which every layer walks.

#include "records/entry_schema.h"
#include "records/password_details.h"
#include "records/value_map.h"

#include <QString>

#include <optional>
#include <stdexcept>

// A map that cannot be a record: a required key missing or null, or a value of the wrong type.
class RecordTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct PasswordModel {
    QString id = {}; // a version-4 UUID, also the id of the entry's document
    QString uid = {}; // the owner
    std::optional<QString> site = {};
    std::optional<QString> username = {};
    std::optional<QString> password = {};
    std::optional<QString> faviconUrl = {};
    std::optional<QString> note = {};
    // Everything beyond the seven stored fields, stored in a document of its own; empty (and
    // costing a pointer) for most entries.
    EntryDetails details = {};

    // A record as a person starts one (the form, an import, the command line): every edited
    // field empty, no id or owner yet, which the vault gives it.
    static PasswordModel draft();

    // The stored fields, in the table's order ("id", "uid", "site", "username", "password",
    // "faviconUrl", "note"); an absent field as null.
    ValueMap toMap() const;
    // Reads the table's keys and ignores others. Throws RecordTypeError.
    static PasswordModel fromMap(const ValueMap &map);

    // A field's text, whichever member holds it (the id and the owner as present texts; a details
    // field in its stored form, PasswordDetails::storedText).
    std::optional<QString> value(const EntrySchema::Field &field) const;
    // Sets a field's text; an absent one leaves the id or the owner empty. Throws RecordTypeError
    // for a details field's text that is not of its form.
    void set(const EntrySchema::Field &field, std::optional<QString> text);

    bool operator==(const PasswordModel &) const = default;
};

// Its fields (texts, maybe absent) move as bytes: a list of records grows by reallocating rather
// than by moving each record, which matters when a save adds one to a vault of 100,000.
Q_DECLARE_TYPEINFO(PasswordModel, Q_RELOCATABLE_TYPE);

namespace EntrySchema {

// Every field of an entry, once, in the order the stored document has them.
inline constexpr Field kFields[] = {
    {.key = u"id", .required = &PasswordModel::id, .listed = true, .label = u"id"},
    {.key = u"uid", .required = &PasswordModel::uid},
    {.key = u"site",
        .text = &PasswordModel::site,
        .sealed = true,
        .searched = true,
        .listed = true,
        .edited = true,
        .option = u"site",
        .label = u"site",
        .formats = {.chromeCsv = u"name",
            .keepassCsv = u"title",
            .keepassXml = u"Title",
            .bitwardenJson = u"name",
            .backupJson = u"site"}},
    {.key = u"username",
        .text = &PasswordModel::username,
        .sealed = true,
        .searched = true,
        .listed = true,
        .edited = true,
        .option = u"username",
        .label = u"username",
        .formats = {.chromeCsv = u"username",
            .keepassCsv = u"username",
            .firefoxCsv = u"username",
            .keepassXml = u"UserName",
            .bitwardenJson = u"login.username",
            .backupJson = u"username"}},
    {.key = u"password",
        .kind = Kind::SecretText,
        .text = &PasswordModel::password,
        .sealed = true,
        .edited = true,
        .label = u"password",
        .formats = {.chromeCsv = u"password",
            .keepassCsv = u"password",
            .firefoxCsv = u"password",
            .keepassXml = u"Password",
            .bitwardenJson = u"login.password",
            .backupJson = u"password"}},
    {.key = u"faviconUrl",
        .text = &PasswordModel::faviconUrl,
        .sealed = true,
        .label = u"icon",
        .formats = {.backupJson = u"faviconUrl"}},
    {.key = u"note",
        .text = &PasswordModel::note,
        .sealed = true,
        .searched = true,
        .listed = true,
        .edited = true,
        .option = u"note",
        .label = u"note",
        .formats = {.chromeCsv = u"note",
            .keepassCsv = u"notes",
            .keepassXml = u"Notes",
            .bitwardenJson = u"notes",
            .backupJson = u"note"}},
    // The details, in their document's order after its "id" and "uid". Every text is sealed in a
    // protected vault; the times stay clear integers.
    {.key = u"otp", .kind = Kind::SecretText, .document = Document::Details, .sealed = true},
    {.key = u"tags", .kind = Kind::TextList, .document = Document::Details, .sealed = true},
    {.key = u"fields", .kind = Kind::CustomFields, .document = Document::Details, .sealed = true},
    {.key = u"history", .kind = Kind::PasswordHistory, .document = Document::Details, .sealed = true},
    {.key = u"urls", .kind = Kind::TextList, .document = Document::Details, .sealed = true},
    {.key = u"created", .kind = Kind::Time, .document = Document::Details},
    {.key = u"modified", .kind = Kind::Time, .document = Document::Details},
};

// The field stored under `key`, or nullptr.
inline const Field *find(QStringView key)
{
    for (const Field &field : kFields)
        if (field.key == key)
            return &field;
    return nullptr;
}

// The field a record reaches through this member (for the few places that name a field).
constexpr const Field &of(std::optional<QString> PasswordModel::*member)
{
    for (const Field &field : kFields)
        if (field.text == member)
            return field;
    throw std::logic_error("not a field of the table");
}

// The stored key as a QString that shares the table's characters.
inline QString keyOf(const Field &field)
{
    return QString::fromRawData(reinterpret_cast<const QChar *>(field.key.utf16()), field.key.size());
}

} // namespace EntrySchema
