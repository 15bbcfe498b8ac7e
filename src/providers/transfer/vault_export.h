// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The vault's entries as files other programs read: CSV in Chromium's column layout (which
// browsers and other password managers import), KeePass 2 XML, and the plain JSON that a
// backup seals. Each holds the passwords in the clear.

#include "records/password_model.h"
#include "records/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace VaultExport {

// name,url,username,password,note: the name is the site, the address https:// and the site
// when the site is a host name, else empty.
QByteArray chromeCsv(const QList<PasswordModel> &entries);
// One group of entries with Title, UserName, Password, URL and Notes. Throws an Unwritable Failure for
// an entry holding a character XML cannot carry (a control character, say).
QByteArray keepassXml(const QList<PasswordModel> &entries);
// {"version": 1, "entries": [{"site", "username", "password", "note", "faviconUrl", "details"}]}:
// "details" only for an entry with any, holding each non-empty key of the details document,
// a list as a JSON list and a time as a number.
QByteArray backupJson(const QList<PasswordModel> &entries);

// The entry's own address: the first it holds, else the one its site stands for.
QString ownAddressOf(const PasswordModel &entry);
// Bitwarden's unencrypted JSON export: each entry a login item of its site's name, its addresses
// as the login's uris, its code as the login's totp, its custom fields as text or hidden fields,
// its earlier passwords as the passwordHistory, its times as creationDate and revisionDate, and
// its first tag as its folder (Bitwarden's item lies in one folder: further tags stay behind).
QByteArray bitwardenJson(const QList<PasswordModel> &entries);
// The details of an entry as a backup holds them (see backupJson).
QJsonObject detailsJson(const PasswordDetails &details);
// The address an entry's site stands for, or empty when the site is not a host name.
QString addressOf(const QString &site);

} // namespace VaultExport
