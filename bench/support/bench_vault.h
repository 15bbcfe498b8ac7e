// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Realistic vaults for the benchmarks: the same entries, from a seed, for Quillbox's embedded
// store and for a KeePass XML file that a peer can import. Sites, usernames, notes (some
// empty, some non-ASCII) and passwords of 8 to 40 characters.

#include <QList>
#include <QString>

namespace BenchVault {

struct Entry {
    QString site;
    QString username;
    QString password;
    QString note;
};

inline const QString kEmail = QStringLiteral("bench@example.com");
// The account password of a generated vault (a benchmark fixture, never a real secret).
inline const QString kAccountPassword = QStringLiteral("bench account password");

// The same count and seed give the same entries.
QList<Entry> generate(int count, quint64 seed = 1);

// Makes dataDir an embedded vault: a signed-up user, signed in (the session is kept in the
// file), whose vault holds the entries, written through the app's own services. Leaves that
// application installed as the default one. With `details`, every entry also has details (a
// tag, a hidden custom field, an earlier password, its address, its times).
void createEmbedded(const QString &dataDir, const QList<Entry> &entries, bool details = false);

// Installs the embedded application of an existing data folder as the default one.
void openEmbedded(const QString &dataDir);

// Makes a vault on the Firebase emulators of the deployment settings ($QUILLBOX_DEPLOYMENT and
// the emulator variables), after wiping them: the user signs up through the app's own client
// (its session kept for dataDir, so that quillbox-cli --data-dir finds it) and writes the
// profile; the entries, their passwords in the stored format, go in batches of 500 as an import
// tool would, as the emulator's administrator. Returns the user's uid.
QString createFirebase(const QString &dataDir, const QList<Entry> &entries);

// The entries as a KeePass 2 XML export (one group, Title/UserName/Password/URL/Notes).
bool writeKeePassXml(const QString &path, const QList<Entry> &entries);

// Every searchable text of the entries (site, username, note), lower-cased, one after another:
// what a plain memory scan reads for one search.
QByteArray searchableText(const QList<Entry> &entries);

} // namespace BenchVault
