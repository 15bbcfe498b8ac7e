#pragma once

// How the command-line tool shows entries: as JSON for scripts, as aligned text for people.

#include "records/password_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace EntryOutput {

// "id", "uid", "site", "username", "faviconUrl", "note", and "password" only when revealed;
// absent fields as null.
QJsonObject toJson(const PasswordModel &entry, bool reveal);
// One row per entry under a header: ID, SITE, USERNAME, NOTE.
QString table(const QList<PasswordModel> &entries);
// Rows of cells in aligned columns, the last one unpadded; the first row is the header.
QString columns(const QList<QStringList> &rows);
// A field as a table cell: on one line, control characters escaped.
QString cell(const std::optional<QString> &field);
// One "name: value" line per field; the password masked unless revealed.
QString details(const PasswordModel &entry, bool reveal);

} // namespace EntryOutput
