#include "providers/transfer/vault_import.h"

#include "providers/sites/site_rules.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace VaultImport {

namespace {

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

QString key(const QString &site, const QString &username)
{
    return site + QChar(0x1f) + username;
}

} // namespace

QString siteOf(const ImportFormats::Record &record)
{
    QString host = hostOf(record.url);
    if (!host.isEmpty())
        return host;
    const QString title = record.title.trimmed();
    return title.isEmpty() ? record.url.trimmed() : title;
}

Plan plan(const ImportFormats::Parsed &parsed, const QList<PasswordModel> &vault)
{
    Plan plan {parsed.format, {}, parsed.skipped, 0, 0};
    QSet<QString> inVault; // site, username and password
    QSet<QString> sameLogin; // site and username
    for (const PasswordModel &entry : vault) {
        const QString login = key(entry.site.value_or(QString()), entry.username.value_or(QString()));
        sameLogin.insert(login);
        inVault.insert(key(login, entry.password.value_or(QString())));
    }
    QSet<QString> same = inVault; // and what the file adds
    const bool backup = parsed.format == ImportFormats::Format::QuillboxBackup;
    for (const ImportFormats::Record &record : parsed.records) {
        NewEntry entry {record.where, {}, record.username, record.password, record.notes, {}, false};
        if (backup) {
            // A backup's entries come back as they were stored.
            entry.site = record.title;
            if (!record.icon.isEmpty())
                entry.faviconUrl = record.icon;
        } else {
            entry.site = siteOf(record);
            const QString host = hostOf(record.url);
            if (!host.isEmpty() && saysMoreThan(record.title, host))
                entry.note = record.notes.isEmpty() ? record.title.trimmed()
                                                    : record.title.trimmed() + u'\n' + record.notes;
        }
        if (entry.site.isEmpty()) {
            plan.skipped.append(
                {record.where, QString(), QCoreApplication::translate("VaultImport", "no address or title")});
            continue;
        }
        const QString login = key(entry.site, entry.username);
        const QString whole = key(login, entry.password);
        if (same.contains(whole)) {
            plan.skipped.append({record.where, entry.site, inVault.contains(whole) ? kDuplicate : kRepeated});
            ++plan.duplicates;
            continue;
        }
        entry.possibleDuplicate = sameLogin.contains(login);
        plan.possibleDuplicates += entry.possibleDuplicate ? 1 : 0;
        same.insert(whole);
        sameLogin.insert(login);
        plan.entries.append(std::move(entry));
    }
    return plan;
}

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
        parts << QStringLiteral("%1 %2").arg(counts[reason]).arg(reason);
    return parts.join(QStringLiteral(", "));
}

} // namespace VaultImport
