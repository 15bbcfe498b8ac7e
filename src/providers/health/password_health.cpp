// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/health/password_health.h"

#include "platform/background.h"
#include "platform/crypto/secure_random.h"
#include "providers/otp/otp_setup.h"

#include <QCoroFuture>
#include <QMessageAuthenticationCode>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

namespace PasswordHealth {

// Judges the entries that have a password in parallel, then finds reuse by grouping keyed digests,
// and counts the findings last. The judged entries, the pointers to their models and their digests
// share one index order, which blockingMapped keeps, so the reuse steps write straight to
// report.entries[i]. Breach counts are merged later by id. The totals are stored, not computed on
// reading, so a change to an entry's findings needs a recount.
void Report::setBreaches(const QHash<QString, qint64> &counts)
{
    for (EntryHealth &entry : entries) {
        const auto it = counts.find(entry.id);
        // An id missing from counts goes back to nullopt, so a former check's number does not
        // linger; a count of 0 stays distinct, as checked and never seen.
        entry.breachCount = it == counts.end() ? std::nullopt : std::optional<qint64>(*it);
    }
    recount();
}

void Report::recount()
{
    // Starting from zero makes repeated calls harmless. An entry both weak and reused adds one to
    // each of those totals but only one to withFindings, which is therefore not their sum.
    weak = reused = breached = otpProblems = withFindings = 0;
    for (const EntryHealth &entry : std::as_const(entries)) {
        weak += entry.weak() ? 1 : 0;
        otpProblems += entry.otpProblem() ? 1 : 0;
        reused += entry.reused() ? 1 : 0;
        breached += entry.breached() ? 1 : 0;
        withFindings += entry.hasFinding() ? 1 : 0;
    }
}

namespace {

void judgeOtp(const std::optional<QString> &text, EntryHealth &health)
{
    if (!text)
        return;
    QString error;
    const std::optional<OtpSetup> setup = OtpSetup::parse(*text, &error);
    if (!setup) {
        health.otp = OtpFinding::Malformed;
        health.otpError = error;
        return;
    }
    health.otpKeyBits = static_cast<int>(setup->keyLength() * 8);
    // A key of 10 bytes (80 bits) passes, one of 9 bytes (72 bits) is Weak.
    if (setup->keyLength() < kMinOtpKeyBytes)
        health.otp = OtpFinding::Weak;
}

} // namespace

Report assess(const QList<PasswordModel> &entries, const QStringList &accountWords)
{
    // Pointers into entries, which must stay unchanged until this call returns.
    QList<const PasswordModel *> withPassword;
    withPassword.reserve(entries.size());
    for (const PasswordModel &entry : entries)
        if (entry.password && !entry.password->isEmpty())
            withPassword << &entry;

    const std::function<EntryHealth(const PasswordModel *)> judge = [&accountWords](
                                                                        const PasswordModel *entry) {
        // A copy for each entry, because judge runs on several threads at once and accountWords is
        // shared between them.
        QStringList words = accountWords;
        words << PasswordStrength::userWords(entry->username, std::nullopt, entry->site);
        // Filled by position: 0, -1 and nullopt are sharedWith, reuseGroup and breachCount, so
        // reordering the struct's fields would break this.
        EntryHealth health {entry->id, entry->site.value_or(QString()), entry->username.value_or(QString()),
            PasswordStrength::estimate(*entry->password, words).level, 0, -1, std::nullopt};
        judgeOtp(entry->details->otp, health);
        return health;
    };
    Report report;
    report.entries = QtConcurrent::blockingMapped<QList<EntryHealth>>(withPassword, judge);

    // Equal passwords give equal digests under one key; the key lives only in this call.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, SecureRandom::bytes(32));
    const auto digest = [&mac](const QString &password) {
        // Drops the previous message but keeps the key, so that digests stay comparable.
        mac.reset();
        mac.addData(password.toUtf8());
        return mac.result();
    };
    QHash<QByteArray, QList<qsizetype>> byDigest;
    byDigest.reserve(withPassword.size());
    QList<QByteArray> digests;
    digests.reserve(withPassword.size());
    for (qsizetype i = 0; i < withPassword.size(); ++i) {
        // NOLINTNEXTLINE(bugprone-unchecked-optional-access): withPassword holds only entries with one
        digests << digest(*withPassword[i]->password);
        byDigest[digests.last()] << i;
    }
    // Earlier passwords, by digest: the ids of the entries that had them (each entry once).
    QHash<QByteArray, QSet<QString>> earlier;
    // Goes over all entries, since one without a current password can still have an earlier one
    // that another entry uses now.
    for (const PasswordModel &entry : entries)
        for (const EarlierPassword &old : entry.details->history)
            if (!old.password.isEmpty())
                earlier[digest(old.password)].insert(entry.id);
    if (!earlier.isEmpty()) {
        for (qsizetype i = 0; i < withPassword.size(); ++i) {
            const auto found = earlier.constFind(digests[i]);
            // If three entries once had this password and this entry is one of them, the result is
            // 2.
            if (found != earlier.cend())
                report.entries[i].earlierOfOthers
                    = static_cast<int>(found->size() - (found->contains(withPassword[i]->id) ? 1 : 0));
        }
    }
    int groups = 0;
    for (const QList<qsizetype> &group : std::as_const(byDigest)) {
        if (group.size() < 2)
            continue;
        for (const qsizetype i : group) {
            // In a group of three, each entry gets 2.
            report.entries[i].sharedWith = static_cast<int>(group.size() - 1);
            report.entries[i].reuseGroup = groups;
        }
        ++groups;
    }
    report.recount();
    return report;
}

// The arguments come by value because the coroutine can outlive its caller's variables while
// suspended; the lambda carries its own copies to the worker thread.
QCoro::Task<Report> assessInBackground(QList<PasswordModel> entries, QStringList accountWords)
{
    // The future is held in a variable: GCC destroys a temporary lambda of a co_await expression
    // twice, and its captures with it.
    QFuture<Report> work = QtConcurrent::run(
        &Background::workers(), [entries, accountWords] { return assess(entries, accountWords); });
    co_return co_await work;
}

} // namespace PasswordHealth
