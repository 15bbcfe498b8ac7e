// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The health of a vault's passwords: which are weak, which are shared by several entries,
// which are known from breaches. Strength and reuse are worked out here, in memory; the breach
// counts come from BreachCheck and are merged in.

#include "providers/health/password_strength.h"
#include "records/password_model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace PasswordHealth {

struct EntryHealth {
    QString id;
    QString site;
    QString username;
    PasswordStrength::Level level = PasswordStrength::Level::Weak;
    int sharedWith = 0; // how many other entries have the same password
    int reuseGroup = -1; // entries with the same password share this number; -1 when alone
    std::optional<qint64> breachCount; // times seen in breaches; absent while not checked

    bool weak() const { return level < PasswordStrength::Level::Good; }
    bool reused() const { return sharedWith > 0; }
    bool breached() const { return breachCount.value_or(0) > 0; }
    bool hasFinding() const { return weak() || reused() || breached(); }
};

struct Report {
    QList<EntryHealth> entries; // every entry with a password, in the vault's order
    qsizetype weak = 0;
    qsizetype reused = 0;
    qsizetype breached = 0;
    qsizetype withFindings = 0;

    // Takes the breach counts (by entry id) of a check, an entry without one as not checked,
    // and counts again.
    void setBreaches(const QHash<QString, qint64> &counts);
    void recount();
};

// Strength (with the account's words and the entry's own as user words) and reuse of every
// entry that has a password. Reuse is found by comparing keyed hashes under a key drawn for
// this call alone: nothing that could identify a password outlives it. Spreads the estimates
// over the machine's cores; blocks until done.
Report assess(const QList<PasswordModel> &entries, const QStringList &accountWords);

// The same on a worker thread, so that the event loop keeps running meanwhile.
QCoro::Task<Report> assessInBackground(QList<PasswordModel> entries, QStringList accountWords);

} // namespace PasswordHealth
