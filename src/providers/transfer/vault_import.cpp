// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/transfer/vault_import.h"

#include "providers/sites/site_rules.h"
#include "providers/transfer/vault_export.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace VaultImport {

namespace {

// Works out what an import would add to the vault, without changing the vault. Each record read
// from a file gets a site, its addresses and perhaps a note from its title, and is then compared
// by site, username and password with the vault and with the records before it. The resulting Plan
// holds the new entries, those of them that may be duplicates, and what was skipped and why. Two
// further functions put such results into words for a summary.
QString hostOf(const QString &address)
{
    if (address.trimmed().isEmpty())
        return {};
    const QString host = SiteRules::extractBaseUrl(address);
    return host == SiteRules::kInvalidUrl ? QString() : host;
}

// Whether a title tells the reader more than the host does: "GitHub" says nothing more than
// github.com, "GitHub (work)" does.
bool saysMoreThan(const QString &title, const QString &host)
{
    QString plain = title.trimmed().toLower();
    for (const char *prefix : {"https://", "http://", "www."})
        if (plain.startsWith(QLatin1StringView(prefix)))
            plain = plain.mid(qsizetype(qstrlen(prefix)));
    if (plain.endsWith(u'/'))
        plain.chop(1);
    return !plain.isEmpty() && !host.contains(plain);
}

// The unit separator keeps the parts apart: without it, site "ab" with user "c" and site "a" with
// user "bc" would be one key. Applied again to its own result, it adds the password as a third
// part.
QString key(const QString &site, const QString &username)
{
    return site + QChar(0x1f) + username;
}

// The record's addresses, its own first, as the file has them; none when its only one is what
// an export writes for the site (https:// and the host), which the site says already.
QStringList addressesOf(const ImportFormats::Record &record, const QString &site)
{
    QStringList urls = record.details.urls;
    const QString own = record.url.trimmed();
    if (!own.isEmpty())
        urls.prepend(own);
    if (urls.size() == 1
        && (urls[0] == VaultExport::addressOf(site) || urls[0] == VaultExport::addressOf(site) + u'/'))
        urls.clear();
    return urls;
}

} // namespace

// The host of the address, else the title, else the address as written. Empty when the record has
// neither, which makes plan skip it.
QString siteOf(const ImportFormats::Record &record)
{
    QString host = hostOf(record.url);
    if (!host.isEmpty())
        return host;
    const QString title = record.title().trimmed();
    return title.isEmpty() ? record.url.trimmed() : title;
}

// Starts from what the reader has already skipped and dropped and adds to it. Records are taken in
// file order, so of several equal ones the first is kept.
Plan plan(const ImportFormats::Parsed &parsed, const QList<PasswordModel> &vault)
{
    Plan plan {.format = parsed.format, .skipped = parsed.skipped, .dropped = parsed.dropped};
    QSet<QString> inVault; // site, username and password
    QSet<QString> sameLogin; // site and username
    for (const PasswordModel &entry : vault) {
        const QString login = key(entry.site.value_or(QString()), entry.username.value_or(QString()));
        sameLogin.insert(login);
        inVault.insert(key(login, entry.password.value_or(QString())));
    }
    // Starts as a copy and grows with the file, while inVault stays as it is; the difference tells
    // the two reasons for skipping apart below.
    QSet<QString> same = inVault; // and what the file adds
    const bool backup = parsed.format == ImportFormats::Format::QuillboxBackup;
    for (const ImportFormats::Record &record : parsed.records) {
        // A backup's entries come back as they were stored, the site its title and the icon its
        // own; the other formats' sites are made of their addresses.
        NewEntry entry {.where = record.where, .record = record.fields};
        PasswordModel &made = entry.record;
        if (!backup) {
            made.site = siteOf(record);
            const QString host = hostOf(record.url);
            const QString notes = made.note.value_or(QString());
            // The title would be lost once the host is the site, so it goes on a line above the
            // notes. Without a host the title is the site already and needs no note.
            if (!host.isEmpty() && saysMoreThan(record.title(), host))
                made.note
                    = notes.isEmpty() ? record.title().trimmed() : record.title().trimmed() + u'\n' + notes;
        }
        PasswordDetails details = record.details;
        if (!backup)
            details.urls = addressesOf(record, made.site.value_or(QString()));
        made.details = std::move(details);
        const QString site = made.site.value_or(QString());
        if (site.isEmpty()) {
            plan.skipped.append({.where = record.where,
                .reason = QCoreApplication::translate("VaultImport", "no address or title")});
            continue;
        }
        const QString login = key(site, made.username.value_or(QString()));
        const QString whole = key(login, made.password.value_or(QString()));
        // Two equal records that the vault lacks: the first is added, the second is skipped as
        // kRepeated. Had the vault held them, both would be kDuplicate. The count of duplicates
        // takes in both reasons.
        if (same.contains(whole)) {
            plan.skipped.append({.where = record.where,
                .title = site,
                .reason = inVault.contains(whole) ? kDuplicate : kRepeated});
            ++plan.duplicates;
            continue;
        }
        // Same site and username but another password: the entry is kept and marked. It is looked
        // up before its own login is inserted, or it would match itself.
        entry.possibleDuplicate = sameLogin.contains(login);
        plan.possibleDuplicates += entry.possibleDuplicate ? 1 : 0;
        same.insert(whole);
        sameLogin.insert(login);
        plan.entries.append(std::move(entry));
    }
    return plan;
}

QString brought(const Plan &plan)
{
    qsizetype codes = 0, tagged = 0, fields = 0, earlier = 0, addresses = 0;
    for (const NewEntry &entry : plan.entries) {
        const PasswordDetails &details = entry.record.details.get();
        codes += details.otp ? 1 : 0;
        tagged += details.tags.isEmpty() ? 0 : 1;
        fields += details.fields.size();
        earlier += details.history.size();
        // The first address is the entry's own and not counted: three addresses add 2, and none
        // adds 0 instead of -1.
        addresses += std::max<qsizetype>(0, details.urls.size() - 1);
    }
    QStringList parts;
    const auto count = [&parts](qsizetype n, const char *one, const char *many) {
        if (n > 0)
            parts << QStringLiteral("%1 %2").arg(n).arg(
                QCoreApplication::translate("VaultImport", n == 1 ? one : many));
    };
    // The texts reach translate through variables, where Qt's extraction tool cannot see them, so
    // each is marked here.
    count(codes, QT_TRANSLATE_NOOP("VaultImport", "one-time code"),
        QT_TRANSLATE_NOOP("VaultImport", "one-time codes"));
    count(tagged, QT_TRANSLATE_NOOP("VaultImport", "tagged entry"),
        QT_TRANSLATE_NOOP("VaultImport", "tagged entries"));
    count(fields, QT_TRANSLATE_NOOP("VaultImport", "custom field"),
        QT_TRANSLATE_NOOP("VaultImport", "custom fields"));
    count(earlier, QT_TRANSLATE_NOOP("VaultImport", "earlier password"),
        QT_TRANSLATE_NOOP("VaultImport", "earlier passwords"));
    count(addresses, QT_TRANSLATE_NOOP("VaultImport", "further address"),
        QT_TRANSLATE_NOOP("VaultImport", "further addresses"));
    return parts.join(QStringLiteral(", "));
}

// The list keeps the reasons in the order they first appear, which the hash would not. Skips for
// reasons A, B and A give "2 A, 1 B".
QString skippedByReason(const QList<ImportFormats::Skipped> &skipped)
{
    QStringList reasons;
    QHash<QString, int> counts;
    for (const ImportFormats::Skipped &one : skipped) {
        if (!counts.contains(one.reason))
            reasons << one.reason;
        ++counts[one.reason];
    }
    QStringList parts;
    for (const QString &reason : reasons)
        parts << QCoreApplication::translate("VaultImport", "%1 %2", "how many entries were skipped, and why")
                     .arg(counts[reason])
                     .arg(reason);
    return parts.join(QStringLiteral(", "));
}

} // namespace VaultImport
