// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a field of a vault entry is, wherever it goes: how it is stored and sealed, whether it is
// searched and listed, what each import and export format calls it, and how the command line
// names and shows it. The fields themselves are one table, beside the record they fill
// (EntrySchema::kFields in records/password_model.h); every layer walks that table rather than
// naming fields.

#include <QString>
#include <QStringView>

#include <optional>

struct PasswordModel;

namespace EntrySchema {

// What a field holds. The entry's own document holds texts; its details (Document::Details) also
// hold lists, each stored as a whole as JSON inside a text, and times.
enum class Kind {
    Text,
    // A text kept from view: encrypted on its own in the unprotected format, masked and left
    // out of listings unless revealed, never taken as a command-line argument.
    SecretText,
    TextList, // tags, addresses
    CustomFields, // name, value and whether the value is hidden, per field
    PasswordHistory, // earlier secrets, each with the time it was replaced
    Time, // milliseconds since the epoch, stored as an integer
};

// Where a field is stored: in the entry's own document ("Passwords", which other clients read and
// rewrite whole, so it never gains a key), or in the document of details beside it
// ("PasswordDetails", only for an entry that has any). A details field has neither `text` nor
// `required`: the record holds it in PasswordModel::details, reached by its key.
enum class Document { Entry, Details };

// The field's name in each format files are read from and written to; empty when the format has
// none. Bitwarden's names are paths in an item ("login.username").
struct FormatNames {
    QStringView chromeCsv = {};
    QStringView keepassCsv = {};
    QStringView firefoxCsv = {};
    QStringView keepassXml = {};
    QStringView bitwardenJson = {};
    QStringView backupJson = {};
};

struct Field {
    QStringView key; // in the stored document, and in the command line's JSON
    Kind kind = Kind::Text;
    Document document = Document::Entry;
    // The record's member. The id and the owner are always there (a document without them is
    // no entry): they have `required` and no `text`.
    std::optional<QString> PasswordModel::*text = nullptr;
    QString PasswordModel::*required = nullptr;
    // Sealed under the vault key in a protected vault; the id and the owner stay clear, as the
    // vault is queried by them.
    bool sealed = false;
    bool searched = false; // the search looks in it
    bool listed = false; // a column of the entry lists
    // A person writes it (the form, the command line): a record the app makes always holds it,
    // empty when nothing was written. The others the app fills in.
    bool edited = false;
    // The command line's "--site" and the label of its "show" ("site:"); empty for none.
    QStringView option = {};
    QStringView label = {};
    FormatNames formats = {};

    // Kept from view and encrypted in the unprotected format: a secret text, the custom fields
    // and the earlier passwords.
    bool isSecret() const
    {
        return kind == Kind::SecretText || kind == Kind::CustomFields || kind == Kind::PasswordHistory;
    }
};

} // namespace EntrySchema
