// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the exports of other password managers and browsers into plain records: the whole
// file is read and checked before anyone acts on it, and a malformed file gives one error
// naming its line. Nothing here decides what becomes an entry; see VaultImport.

#include "records/password_model.h"
#include "records/result.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace ImportFormats {

enum class Format {
    KeePassCsv, // KeePassXC's CSV export
    KeePassXml, // KeePass 2 XML, as KeePass and KeePassXC export it
    BitwardenJson, // Bitwarden's unencrypted JSON export
    ChromeCsv, // Chromium's CSV export (and ours)
    FirefoxCsv, // Firefox's CSV export
    QuillboxBackup, // our own sealed backup
};

// The name on the command line ("keepass-csv", ...) and back.
QString name(Format format);
std::optional<Format> fromName(const QString &name);
QString description(Format format); // "KeePassXC CSV", ... for people

// One record of the file, as the file has it.
struct Record {
    QString where = {}; // "line 12", "item 3": where the file has it, for messages
    QString url = {}; // the address, in the formats that have one: the site is made of it
    // The entry's fields under the names the format gives them (EntrySchema::FormatNames); the
    // site holds the record's title (or name), of which and of the address VaultImport makes
    // the site. An edited field the file lacks is empty, another one absent.
    PasswordModel fields = PasswordModel::draft();
    // What the record brings beyond the seven fields: its one-time code, tags (its group or
    // folder among them), custom fields, earlier passwords (newest first, at most
    // PasswordDetails::kMaxHistory), times, and in `urls` the addresses beside `url`.
    PasswordDetails details = {};

    QString title() const { return fields.site.value_or(QString()); }
    QString password() const { return fields.password.value_or(QString()); }
};

// What the file holds that is not imported, and why ("no password", "not a login", "in the
// recycle bin").
struct Skipped {
    QString where = {};
    QString title = {}; // the record's name or address, never its password
    QString reason = {};
};

struct Parsed {
    Format format = Format::ChromeCsv;
    QList<Record> records = {};
    QList<Skipped> skipped = {};
    // The parts of imported records that the file holds and an entry cannot ("attachment",
    // "linked field"), one per part, its reason naming the part.
    QList<Skipped> dropped = {};
};

// What each field is called in the format (EntrySchema::Field::formats).
QStringView EntrySchema::FormatNames::*namesIn(Format format);

// The most a file to import may hold: exports of ten thousand entries take a few megabytes.
constexpr qint64 kMaxFileBytes = qint64 {64} * 1024 * 1024;
// The most records a file may hold, imported and skipped alike: the largest real exports hold
// tens of thousands, while a file of millions of tiny rows (gigabytes once they are records)
// is refused at the first one too many, as it is read, before anything is decided or written.
constexpr qsizetype kMaxEntries = 100'000;
// The most values (fields, tags, addresses, earlier passwords...) a file may hold in all: what an
// export of kMaxEntries entries of a few dozen values each holds.
constexpr qsizetype kMaxValues = kMaxEntries * 64;
// The whole file, read before anything is decided (a pipe or a device no further than the
// limit). Throws an Unreadable Failure when it cannot be read or is larger than kMaxFileBytes.
QByteArray readFile(const QString &path);

// The format of a file, from its content. Throws Unreadable when it is none of those read here.
Format detect(QByteArrayView bytes);

// Every record of a file in the given format. Records without a password are skipped.
// Throws Unreadable, also for a file of more than kMaxEntries records. A backup is opened first with
// VaultBackup::open, whose entries come here as its plain JSON (format QuillboxBackup).
Parsed parse(QByteArrayView bytes, Format format);

} // namespace ImportFormats
