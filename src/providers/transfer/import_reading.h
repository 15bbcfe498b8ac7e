// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the readers of the import formats share: ImportFormats reads CSV and JSON itself and
// hands KeePass XML, the largest of them, to a file of its own.

#include "providers/transfer/import_formats.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace ImportFormats::Reading {

QByteArrayView withoutBom(QByteArrayView bytes);
// Refuses a file of more than kMaxEntries records, at the one past the limit: `where` names it.
void countOneMore(const Parsed &parsed, const QString &where);
// A record read: kept, or set aside when it lies in a recycle bin or has no password.
void take(Parsed &parsed, Record record, bool inRecycleBin = false);
QString lineOf(int line);
// The table's fields that the format names, each with its name there.
QList<std::pair<const EntrySchema::Field *, QString>> fieldsIn(Format format);

// Every record of a KeePass 2 XML file (its byte-order mark already taken off).
Parsed parseKeePassXml(QByteArrayView bytes);

} // namespace ImportFormats::Reading
