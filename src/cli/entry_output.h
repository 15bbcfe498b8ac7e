// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the command-line tool shows entries: as JSON for scripts, as aligned text for people.

#include "records/password_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace EntryOutput {

// Every field by its stored key ("id", "uid", "site", "username", "faviconUrl", "note"), the
// secret ones ("password") only when revealed; absent fields as null. "hasOtp" says whether it
// has a one-time code; its otpauth:// URI ("otp", else null) is there only when revealed.
QJsonObject toJson(const PasswordModel &entry, bool reveal);
// One row per entry of the listed fields under a header of their labels: ID, SITE, USERNAME, NOTE.
QString table(const QList<PasswordModel> &entries);
// Rows of cells in aligned columns, the last one unpadded; the first row is the header.
QString columns(const QList<QStringList> &rows);
// A field as a table cell: on one line, control characters escaped.
QString cell(const std::optional<QString> &field);
// One "label: value" line per labelled field; secrets (the password) masked unless revealed;
// then "otp:", whether it has a one-time code (its URI when revealed).
QString details(const PasswordModel &entry, bool reveal);

} // namespace EntryOutput
