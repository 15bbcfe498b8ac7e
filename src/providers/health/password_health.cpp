// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/health/password_health.h"

#include "platform/background.h"
#include "platform/crypto/secure_random.h"

#include <QCoroFuture>
#include <QMessageAuthenticationCode>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

namespace PasswordHealth {

void Report::setBreaches(const QHash<QString, qint64> &counts)
{
    for (EntryHealth &entry : entries) {
        const auto it = counts.find(entry.id);
        entry.breachCount = it == counts.end() ? std::nullopt : std::optional<qint64>(*it);
    }
    recount();
}

void Report::recount()
{
    weak = reused = breached = withFindings = 0;
    for (const EntryHealth &entry : std::as_const(entries)) {
        weak += entry.weak() ? 1 : 0;
        reused += entry.reused() ? 1 : 0;
        breached += entry.breached() ? 1 : 0;
        withFindings += entry.hasFinding() ? 1 : 0;
    }
}

Report assess(const QList<PasswordModel> &entries, const QStringList &accountWords)
{
    QList<const PasswordModel *> withPassword;
    withPassword.reserve(entries.size());
    for (const PasswordModel &entry : entries)
        if (entry.password && !entry.password->isEmpty())
            withPassword << &entry;

    const std::function<EntryHealth(const PasswordModel *)> judge = [&accountWords](
                                                                        const PasswordModel *entry) {
        QStringList words = accountWords;
        words << PasswordStrength::userWords(entry->username, std::nullopt, entry->site);
        return EntryHealth {entry->id, entry->site.value_or(QString()), entry->username.value_or(QString()),
            PasswordStrength::estimate(*entry->password, words).level, 0, -1, std::nullopt};
    };
    Report report;
    report.entries = QtConcurrent::blockingMapped<QList<EntryHealth>>(withPassword, judge);

    // Equal passwords give equal digests under one key; the key lives only in this call.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, SecureRandom::bytes(32));
    QHash<QByteArray, QList<qsizetype>> byDigest;
    byDigest.reserve(withPassword.size());
    for (qsizetype i = 0; i < withPassword.size(); ++i) {
        mac.reset();
        // NOLINTNEXTLINE(bugprone-unchecked-optional-access): withPassword holds only entries with one
        mac.addData(withPassword[i]->password->toUtf8());
        byDigest[mac.result()] << i;
    }
    int groups = 0;
    for (const QList<qsizetype> &group : std::as_const(byDigest)) {
        if (group.size() < 2)
            continue;
        for (const qsizetype i : group) {
            report.entries[i].sharedWith = static_cast<int>(group.size() - 1);
            report.entries[i].reuseGroup = groups;
        }
        ++groups;
    }
    report.recount();
    return report;
}

QCoro::Task<Report> assessInBackground(QList<PasswordModel> entries, QStringList accountWords)
{
    // The future is held in a variable: GCC destroys a temporary lambda of a co_await expression
    // twice, and its captures with it.
    QFuture<Report> work = QtConcurrent::run(
        &Background::workers(), [entries, accountWords] { return assess(entries, accountWords); });
    co_return co_await work;
}

} // namespace PasswordHealth
