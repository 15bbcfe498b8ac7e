// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The health of a vault's passwords: which are weak, which are shared by several entries
// (now or in another entry's earlier passwords), which are known from breaches, and which
// one-time codes are weak or cannot be read. Strength, reuse and the codes are worked out here,
// in memory; the breach counts come from BreachCheck and are merged in.

#include "providers/health/password_strength.h"
#include "records/password_model.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace PasswordHealth {

// A one-time code secret shorter than this (in bytes) is weak. RFC 4226 asks for 128 bits and
// advises 160; 80 bits is still out of reach of a search from observed codes, and it is what
// the largest issuers hand out, which the person cannot change: a finding for those would be one
// nobody can act on, and would teach them to ignore the rest. Below 80 bits the search becomes
// feasible, and a service that issued such a key is worth asking for a new one.
inline constexpr qsizetype kMinOtpKeyBytes = 10;

enum class OtpFinding {
    None, // no code, or a sound one
    Weak, // its key is shorter than kMinOtpKeyBytes
    Malformed, // OtpSetup refuses its text: no code can be shown
};

struct EntryHealth {
    QString id;
    QString site;
    QString username;
    PasswordStrength::Level level = PasswordStrength::Level::Weak;
    int sharedWith = 0; // how many other entries have the same password
    int reuseGroup = -1; // entries with the same password share this number; -1 when alone
    std::optional<qint64> breachCount; // times seen in breaches; absent while not checked
    // How many other entries had this password before (in their history). Its own history does
    // not count: going back to an earlier password of the same account shares it with nobody.
    int earlierOfOthers = 0;
    OtpFinding otp = OtpFinding::None;
    int otpKeyBits = 0; // the code's key length, when it has one that can be read
    QString otpError = {}; // why OtpSetup refuses it (translated), when Malformed

    bool weak() const { return level < PasswordStrength::Level::Good; }
    bool reused() const { return sharedWith > 0 || earlierOfOthers > 0; }
    bool breached() const { return breachCount.value_or(0) > 0; }
    bool otpProblem() const { return otp != OtpFinding::None; }
    bool hasFinding() const { return weak() || reused() || breached() || otpProblem(); }
};

struct Report {
    QList<EntryHealth> entries; // every entry with a password, in the vault's order
    qsizetype weak = 0;
    qsizetype reused = 0;
    qsizetype breached = 0;
    qsizetype otpProblems = 0; // weak or malformed one-time codes
    qsizetype withFindings = 0;

    // Takes the breach counts (by entry id) of a check, an entry without one as not checked,
    // and counts again.
    void setBreaches(const QHash<QString, qint64> &counts);
    void recount();
};

// Strength (with the account's words and the entry's own as user words), reuse (of other
// entries' passwords and earlier passwords) and the one-time code of every entry that has a
// password. Reuse is found by comparing keyed hashes under a key drawn for
// this call alone: nothing that could identify a password outlives it. Spreads the estimates
// over the machine's cores; blocks until done.
Report assess(const QList<PasswordModel> &entries, const QStringList &accountWords);

// The same on a worker thread, so that the event loop keeps running meanwhile.
QCoro::Task<Report> assessInBackground(QList<PasswordModel> entries, QStringList accountWords);

} // namespace PasswordHealth
