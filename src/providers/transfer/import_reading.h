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

// A part of a record the file holds that an entry cannot, named in the summary ("attachment").
void drop(Parsed &parsed, const Record &record, const QString &part);
// A one-time code as an otpauth:// URI: a URI as it is, a bare Base32 secret (or a steam://
// one) made into one for `label`, with its period and digits (Steam's codes have five
// characters). Empty for an empty secret.
QString otpUri(const QString &secret, const QString &label, int period = 30, int digits = 6);
// An ISO 8601 time in milliseconds since the epoch, nothing for a text that is none.
std::optional<qint64> millisecondsOf(const QString &iso);
// A tag once, however often a record names it.
void addTag(PasswordDetails &details, const QString &tag);
// Keeps an earlier password, read oldest first: a run of versions with the same password is one,
// of the newest version's time, and only the newest kMaxHistory + 1 stay (the one more for
// finishHistory to compare with the current password).
void keepEarlier(
    QList<EarlierPassword> &oldestFirst, const QString &password, const QString &changed, bool &dropped);
// The earlier passwords newest first, without the newest when it is the current one (a version
// that changed something else), at most kMaxHistory.
QList<EarlierPassword> finishHistory(
    QList<EarlierPassword> oldestFirst, const QString &current, bool &dropped);
// The name under which the summary counts earlier passwords beyond those kept.
QString olderPasswordsPart();

// Every record of a KeePass 2 XML file (its byte-order mark already taken off).
Parsed parseKeePassXml(QByteArrayView bytes);

} // namespace ImportFormats::Reading
