#pragma once

// How the command-line tool shows entries: as JSON for scripts, as aligned text for people.

#include "records/password_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace EntryOutput {

// "id", "uid", "site", "username", "faviconUrl", "note", and "password" only when revealed;
// absent fields as null.
QJsonObject toJson(const PasswordModel &entry, bool reveal);
// One row per entry under a header: ID, SITE, USERNAME, NOTE.
QString table(const QList<PasswordModel> &entries);
// One "name: value" line per field; the password masked unless revealed.
QString details(const PasswordModel &entry, bool reveal);

} // namespace EntryOutput
