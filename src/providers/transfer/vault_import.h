// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What an import adds to a vault: each record of the file mapped to an entry as the form would
// make it, with the duplicates of what the vault (or the file itself) already holds set aside.
// Deciding writes nothing; PasswordProvider::importEntries writes the plan.

#include "providers/transfer/import_formats.h"
#include "records/password_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace VaultImport {

struct NewEntry {
    QString where = {}; // where the file has it
    // The entry as the form would make it, without an id or owner yet: every edited field a
    // text, the icon only from our backups (else looked up after the import).
    PasswordModel record = PasswordModel::draft();
    // The vault already has an entry of this site and username with another password.
    bool possibleDuplicate = false;
};

struct Plan {
    ImportFormats::Format format = ImportFormats::Format::ChromeCsv;
    QList<NewEntry> entries = {};
    // What is not imported and why, duplicates included ("already in the vault").
    QList<ImportFormats::Skipped> skipped = {};
    // The parts of imported entries the file holds and no entry can ("1 attachment").
    QList<ImportFormats::Skipped> dropped = {};
    int duplicates = 0; // of those skipped: in the vault, or earlier in the file
    int possibleDuplicates = 0; // of those imported
};

inline const QString kDuplicate = QStringLiteral("already in the vault");
inline const QString kRepeated = QStringLiteral("repeated in the file");

// The site of an entry: the host of its address, else its title.
QString siteOf(const ImportFormats::Record &record);

Plan plan(const ImportFormats::Parsed &parsed, const QList<PasswordModel> &vault);

// "3 one-time codes, 2 tagged entries, 5 custom fields": what the imported entries bring beyond
// their seven fields; empty when nothing. What they lose is Parsed::dropped, counted by
// skippedByReason.
QString brought(const Plan &plan);

// "2 no password, 1 not a login": what was skipped, counted by reason in order of appearance.
QString skippedByReason(const QList<ImportFormats::Skipped> &skipped);

} // namespace VaultImport
