// SPDX-License-Identifier: GPL-3.0-or-later
// quillbox-cli health: the weak, reused and (when asked) breached passwords of the vault and
// its weak or unreadable one-time codes, by entry, never showing a password or a code's secret.

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/entry_output.h"
#include "platform/app_paths.h"
#include "platform/settings.h"
#include "platform/terminal.h"
#include "providers/health/breach_check.h"
#include "providers/health/health_settings.h"
#include "providers/health/password_health.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

namespace Cli {

namespace {

// Builds the FINDINGS cell of the text table: each check that applies adds one translated phrase,
// and the phrases are joined with ", ". An entry whose password two others share and the breach
// service has seen 3 times reads "reused (2 other entries), breached (seen 3 times)". With nothing
// to report the result is empty, but health() asks only for entries with a finding.
QString findings(const PasswordHealth::EntryHealth &entry)
{
    QStringList said;
    if (entry.weak())
        said << QCoreApplication::translate("Cli", "weak (%1)").arg(PasswordStrength::name(entry.level));
    // sharedWith counts the other entries, not this one: 0 adds nothing, 1 takes the singular text
    // and 3 gives "reused (3 other entries)".
    if (entry.sharedWith > 0)
        said << QCoreApplication::translate("Cli", "reused (%1)")
                    .arg(entry.sharedWith == 1
                            ? QCoreApplication::translate("Cli", "1 other entry")
                            : QCoreApplication::translate("Cli", "%1 other entries").arg(entry.sharedWith));
    // Counted apart from sharedWith, so one entry can carry both reuse phrases.
    if (entry.earlierOfOthers > 0)
        said << (entry.earlierOfOthers == 1
                ? QCoreApplication::translate("Cli", "reused (an earlier password of 1 other entry)")
                : QCoreApplication::translate("Cli", "reused (an earlier password of %1 other entries)")
                      .arg(entry.earlierOfOthers));
    if (entry.otp == PasswordHealth::OtpFinding::Weak)
        said << QCoreApplication::translate("Cli", "weak one-time code (a %1-bit key)").arg(entry.otpKeyBits);
    else if (entry.otp == PasswordHealth::OtpFinding::Malformed)
        said << QCoreApplication::translate("Cli", "unreadable one-time code (%1)").arg(entry.otpError);
    if (entry.breached()) {
        const qint64 seen = entry.breachCount.value_or(0);
        // The C locale writes plain digits without group separators whatever the language: 1234567
        // stays "1234567".
        said << (seen == 1 ? QCoreApplication::translate("Cli", "breached (seen %1 time)")
                           : QCoreApplication::translate("Cli", "breached (seen %1 times)"))
                    .arg(QLocale::c().toString(seen));
    }
    return said.join(QStringLiteral(", "));
}

// The one-time code finding for programs: the same words in every language.
QJsonValue otpKey(PasswordHealth::OtpFinding finding)
{
    // There is no default label, and None leaves the switch for the null below. An enumerator
    // added without its own case would also come out as null, so scripts could not tell it from no
    // finding.
    switch (finding) {
    case PasswordHealth::OtpFinding::Weak:
        return QStringLiteral("weak");
    case PasswordHealth::OtpFinding::Malformed:
        return QStringLiteral("malformed");
    case PasswordHealth::OtpFinding::None:
        break;
    }
    return QJsonValue::Null;
}

// The object for one entry in the "findings" array. Its keys, and the values that are words, are
// fixed rather than translated, since scripts match on them. breachCount is null when there is no
// count for the entry, which keeps "not known" apart from a count of 0.
QJsonObject toJson(const PasswordHealth::EntryHealth &entry)
{
    return {{QStringLiteral("id"), entry.id}, {QStringLiteral("site"), entry.site},
        {QStringLiteral("username"), entry.username},
        {QStringLiteral("strength"), PasswordStrength::key(entry.level)},
        {QStringLiteral("weak"), entry.weak()}, {QStringLiteral("reusedWith"), entry.sharedWith},
        {QStringLiteral("earlierPasswordOf"), entry.earlierOfOthers},
        {QStringLiteral("otp"), otpKey(entry.otp)},
        {QStringLiteral("breachCount"),
            entry.breachCount ? QJsonValue(*entry.breachCount) : QJsonValue(QJsonValue::Null)}};
}

// Assesses the passwords locally, adds breach counts if asked, prints the report, and only then
// turns an unfinished breach check into a failure. Weak or reused passwords alone do not change
// the exit code: the command still returns Success.
QCoro::Task<int> health(Invocation call)
{
    const auto vault = co_await openVault(call.app);
    // The profile's name and e-mail, as the app takes them (the account's e-mail without one).
    const QString email = vault->profileEmail().value_or(requireUser(*call.app).email);
    QCoro::Task<PasswordHealth::Report> assessing = PasswordHealth::assessInBackground(
        vault->passwords(), PasswordStrength::userWords(vault->profileName(), email));
    // Not const, because setBreaches() below adds the breach counts to it.
    PasswordHealth::Report report = co_await std::move(assessing);

    std::optional<QString> breachFailure;
    if (call.has("breaches")) {
        const HealthSettings settings = HealthSettings::load(Settings(AppPaths::settingsFile()));
        // Each password travels with its entry's id. Entries whose password is absent or empty are
        // left out, so nothing is asked about them.
        QList<std::pair<QString, QString>> passwords;
        for (const PasswordModel &entry : vault->passwords())
            if (entry.password && !entry.password->isEmpty())
                passwords.append({entry.id, *entry.password});
        // Named, not temporaries of the co_await: GCC destroys some of those twice.
        const BreachCheck::Progress progress
            = progressLine(QCoreApplication::translate("Cli", "Asking the breach service"));
        QCoro::Task<BreachCheck::Outcome> checking
            = BreachCheck::check(settings.breachRangeUrl, std::move(passwords), {}, progress);
        const BreachCheck::Outcome outcome = co_await std::move(checking);
        endProgress();
        // Done even when the check ended with an error, so what was found before it stopped is
        // still reported. It has to come before the output below, which reads the breach counts
        // from the report.
        report.setBreaches(outcome.counts);
        if (outcome.error) // not complete
            breachFailure = QCoreApplication::translate("Cli", "%1; %2 not checked")
                                .arg(*outcome.error,
                                    plural(outcome.unchecked, QT_TRANSLATE_NOOP("Cli", "password was"),
                                        QT_TRANSLATE_NOOP("Cli", "passwords were")));
    }
    // Goes to stderr, so that stdout stays parseable with --json.
    if (vault->unreadableEntries() > 0)
        print(stderr, unreadableCount(vault->unreadableEntries()) + u'\n');

    // The flag is tested first: breachFailure is empty both when the check was not asked for and
    // when it succeeded, so it cannot tell those two apart.
    const QString breachState = !call.has("breaches") ? QStringLiteral("not checked")
        : breachFailure                               ? QStringLiteral("failed")
                                                      : QStringLiteral("checked");
    if (call.has("json")) {
        QJsonArray listed;
        // Lists only the entries with a finding, while "entries" below is the number assessed: 40
        // assessed with 3 findings gives "entries": 40 and an array of 3.
        for (const PasswordHealth::EntryHealth &entry : std::as_const(report.entries))
            if (entry.hasFinding())
                listed.append(toJson(entry));
        // "breached" is null rather than 0 without --breaches, so a script does not mistake an
        // unasked question for a good answer. After a failed check it is a number that may be too
        // low, so it has to be read together with "breachCheck".
        QJsonObject out {{QStringLiteral("entries"), report.entries.size()},
            {QStringLiteral("weak"), report.weak}, {QStringLiteral("reused"), report.reused},
            {QStringLiteral("otpProblems"), report.otpProblems},
            {QStringLiteral("breached"),
                call.has("breaches") ? QJsonValue(report.breached) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("breachCheck"), breachState}, {QStringLiteral("findings"), listed}};
        if (breachFailure)
            out.insert(QStringLiteral("breachError"), *breachFailure);
        printJson(out);
    } else {
        // The header comes first because EntryOutput::columns() takes the first row as such.
        QList<QStringList> rows {{QStringLiteral("ID"), QStringLiteral("SITE"), QStringLiteral("USERNAME"),
            QStringLiteral("FINDINGS")}};
        for (const PasswordHealth::EntryHealth &entry : std::as_const(report.entries))
            if (entry.hasFinding())
                rows.append({entry.id, EntryOutput::cell(entry.site), EntryOutput::cell(entry.username),
                    findings(entry)});
        // One row means the header alone: with no findings the table is left out and just the
        // summary is printed.
        if (rows.size() > 1)
            print(stdout, EntryOutput::columns(rows) + u'\n');
        QString summary = QCoreApplication::translate("Cli", "%1 with a password: %2 weak, %3 reused")
                              .arg(entryCount(report.entries.size()))
                              .arg(report.weak)
                              .arg(report.reused);
        if (report.otpProblems > 0)
            summary += QCoreApplication::translate("Cli", ", %1 with a weak or unreadable one-time code")
                           .arg(report.otpProblems);
        // After a failed check neither branch adds anything: a partial count would look final, and
        // the message thrown below reports the failure.
        if (call.has("breaches") && !breachFailure)
            summary += QCoreApplication::translate("Cli", ", %1 breached").arg(report.breached);
        else if (!call.has("breaches"))
            summary += QCoreApplication::translate(
                "Cli", "; breaches not checked (--breaches asks the breach service)");
        print(stdout, summary + u'\n');
    }
    // Thrown after the printing on purpose: the local findings still reach stdout, and the caller
    // still learns that the check is incomplete.
    if (breachFailure)
        throw Stop {Failure,
            QCoreApplication::translate("Cli", "the breach check did not finish: %1").arg(*breachFailure)};
    co_return Success;
}

} // namespace

// The option names here must match the ones health() passes to call.has(), "json" and "breaches".
CommandGroup healthCommands()
{
    return {QCoreApplication::translate("Cli", "Password health:\n"),
        {
            {QStringLiteral("health"), {}, {QStringLiteral("json"), QStringLiteral("breaches")}, 0, {},
                {{QStringLiteral("health [--json] [--breaches]"),
                    QCoreApplication::translate("Cli",
                        "the entries whose passwords are weak or reused\n"
                        "(also from other entries' earlier passwords), or\n"
                        "whose one-time codes are weak or unreadable;\n"
                        "--breaches also asks the breach service, sending\n"
                        "only the first 5 hex digits of each password's\n"
                        "SHA-1 (exit 1 when it cannot be asked)")}},
                health},
        }};
}

} // namespace Cli
