// SPDX-License-Identifier: GPL-3.0-or-later
// quillbox-cli import / export: moving in from other managers and browsers, and out.

#include "cli/cli.h"
#include "cli/command_table.h"
#include "platform/formats/private_file.h"
#include "platform/terminal.h"
#include "providers/transfer/import_formats.h"
#include "providers/transfer/vault_backup.h"
#include "providers/transfer/vault_export.h"
#include "providers/transfer/vault_import.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace Cli {

namespace {

// What the entries bring beyond their seven fields, and the parts of them the file holds that
// they cannot, a line each: "  with 2 one-time codes, 3 tagged entries", "  not carried: 1
// attachment".
QString beyondFields(const VaultImport::Plan &plan)
{
    // Gives two lines, one or none, each ending in its own newline, so callers append the result
    // after a newline of theirs and need no check for empty.
    const QString brought = VaultImport::brought(plan);
    return (brought.isEmpty() ? QString() : QCoreApplication::translate("Cli", "  with %1\n").arg(brought))
        + (plan.dropped.isEmpty() ? QString()
                                  : QCoreApplication::translate("Cli", "  not carried: %1\n")
                                        .arg(VaultImport::skippedByReason(plan.dropped)));
}

// Reads the file, settles its format, parses it, plans the import against the vault and then
// either shows the plan or carries it out. Nothing is added to the vault before importEntries(),
// so each failure up to there leaves no partial import.
QCoro::Task<int> importFile(Invocation call)
{
    const QString path = call.positional.first();
    QByteArray bytes;
    try {
        // In this namespace plain Failure is the exit code given to Stop, while ::Failure is the
        // exception type with a message. The leading colons in the catch clauses are needed to
        // name the latter.
        bytes = ImportFormats::readFile(path);
    } catch (const ::Failure &error) {
        throw Stop {Failure, error.message()};
    }
    ImportFormats::Format format {};
    // Leaving --format out and giving "auto" mean the same: the content decides. Any other name is
    // taken at its word without running detect(), so a wrong choice shows up only when the file is
    // parsed.
    if (const std::optional<QString> forced = call.value("format");
        forced && *forced != QLatin1StringView("auto")) {
        const std::optional<ImportFormats::Format> named = ImportFormats::fromName(*forced);
        if (!named)
            throw Stop {Usage,
                QCoreApplication::translate("Cli",
                    "--format takes auto, keepass-csv, keepass-xml, bitwarden-json, chrome-csv, "
                    "firefox-csv or quillbox-backup")};
        format = *named;
    } else {
        try {
            format = ImportFormats::detect(bytes);
        } catch (const ::Failure &error) {
            throw Stop {Failure,
                QCoreApplication::translate("Cli", "%1: %2; nothing was imported")
                    .arg(path, error.message())};
        }
    }
    const bool backup = format == ImportFormats::Format::QuillboxBackup;
    // Everything but a backup is checked whole before the vault is opened.
    ImportFormats::Parsed parsed;
    // Shared by both paths: a plain file is parsed before the vault is opened, a backup only once
    // it has been decrypted. The result lands in parsed and the format is read by reference, so
    // both must be settled before the call. The view does not own its bytes, which have to outlive
    // the call.
    const auto parse = [&](QByteArrayView content) {
        try {
            parsed = ImportFormats::parse(content, format);
        } catch (const ::Failure &error) {
            throw Stop {Failure,
                QCoreApplication::translate("Cli", "%1: %2; nothing was imported")
                    .arg(path, error.message())};
        }
    };
    if (!backup) {
        parse(bytes);
        bytes = {}; // the records are all that is needed of it now
    }
    auto vault = co_await openVault(call.app);
    if (backup) {
        const QString passphrase
            = readSecret(QCoreApplication::translate("Cli", "Passphrase of the backup: "), false,
                QCoreApplication::translate("Cli", "backup passphrase"));
        // Opening can fail in two ways: an exception carries its own message, and an empty result
        // means the passphrase did not fit or the content was altered.
        std::optional<QByteArray> plain;
        try {
            plain = co_await VaultBackup::open(bytes, passphrase);
        } catch (const ::Failure &error) {
            throw Stop {Failure, QCoreApplication::translate("Cli", "%1: %2").arg(path, error.message())};
        }
        if (!plain)
            throw Stop {Failure,
                QCoreApplication::translate(
                    "Cli", "the backup's passphrase is wrong, or the file was changed")};
        // Set up only after the check for an empty result, because it dereferences plain. It runs
        // when this block ends, also when parse() throws, so the decrypted text is wiped before
        // the planning starts.
        const auto wipePlain = qScopeGuard([&plain] { Crypto::wipe(*plain); });
        parse(*plain);
    }
    // Needs the vault's present entries to find possible duplicates, which is why even --dry-run
    // opens the vault.
    const VaultImport::Plan plan = VaultImport::plan(parsed, vault->passwords());
    parsed = {}; // the plan holds what is imported; a text it changed would be held twice over
    // Shown only by --dry-run. The three texts go to a single arg() call, which replaces them in
    // one pass: a file named "a%2.csv" is then not mistaken for a placeholder. The optional parts
    // appear only when their count is above zero.
    const QString summary
        = QCoreApplication::translate("Cli", "%1 (%2): %3 to import")
              .arg(path, ImportFormats::description(format), entryCount(plan.entries.size()))
        + (plan.possibleDuplicates > 0 ? QCoreApplication::translate(
               "Cli", ", %1 of them possible duplicates (same site and username, another password)")
                                             .arg(plan.possibleDuplicates)
                                       : QString())
        + (plan.skipped.isEmpty() ? QString()
                                  : QCoreApplication::translate("Cli", "; %1 skipped: %2")
                                        .arg(plan.skipped.size())
                                        .arg(VaultImport::skippedByReason(plan.skipped)))
        + u'\n' + beyondFields(plan);
    // Ends before importEntries() and the icon lookup, so a dry run adds nothing.
    if (call.has("dry-run")) {
        print(stdout, summary);
        for (const VaultImport::NewEntry &entry : plan.entries)
            print(stdout,
                Terminal::printable(QCoreApplication::translate("Cli", "  import  %1: %2, %3%4")
                                        .arg(entry.where, entry.record.site.value_or(QString()),
                                            entry.record.username.value_or(QString()),
                                            entry.possibleDuplicate
                                                ? QCoreApplication::translate("Cli", " (possible duplicate)")
                                                : QString()))
                    + u'\n');
        for (const ImportFormats::Skipped &skipped : plan.skipped)
            print(stdout,
                Terminal::printable(
                    QCoreApplication::translate("Cli", "  skip    %1: %2%3")
                        .arg(skipped.where, skipped.reason,
                            skipped.title.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(skipped.title)))
                    + u'\n');
        co_return Success;
    }
    const PasswordProvider::ImportProgress progress
        = progressLine(QCoreApplication::translate("Cli", "Importing"));
    const PasswordProvider::ImportOutcome outcome = co_await vault->importEntries(plan.entries, progress);
    endProgress();
    // The entries added before the error stay in the vault, so the message gives both numbers, for
    // example 30 of 100. Throwing here also skips the icon lookup.
    if (outcome.error)
        throw Stop {Failure,
            QCoreApplication::translate(
                "Cli", "the import stopped after %1 of %2 entries (%3); running it again imports the rest")
                .arg(outcome.added.size())
                .arg(plan.entries.size())
                .arg(*outcome.error)};
    // The number imported comes from the outcome, while duplicates and skipped records come from
    // the plan. The two agree because an incomplete import has already thrown above.
    print(stdout,
        QCoreApplication::translate("Cli", "Imported %1").arg(entryCount(outcome.added.size()))
            + (plan.possibleDuplicates > 0 ? QCoreApplication::translate("Cli", " (%1 possible duplicates)")
                                                 .arg(plan.possibleDuplicates)
                                           : QString())
            + (plan.skipped.isEmpty() ? QString()
                                      : QCoreApplication::translate("Cli", "; skipped %1")
                                            .arg(VaultImport::skippedByReason(plan.skipped)))
            + u'\n' + beyondFields(plan));
    // The entries are in; their icons follow, and an interrupted lookup loses nothing.
    const QStringList &needIcons = outcome.withoutIcon;
    // Skipped with --no-icons and when no added entry lacks an icon. The progress object lives
    // until the end of this block, so it covers the whole lookup.
    if (!call.has("no-icons") && !needIcons.isEmpty()) {
        Progress looking(QCoreApplication::translate(
            "Cli", "Looking up the icons of %1 (the entries are in: Ctrl+C stops only this)...")
                             .arg(entryCount(needIcons.size())));
        co_await vault->fetchMissingIcons(needIcons);
    }
    co_return Success;
}

// Checks the arguments and the target before opening the vault, builds the whole export in memory,
// and writes it in one call at the end. An error while building it therefore leaves the target
// file untouched.
QCoro::Task<int> exportFile(Invocation call)
{
    const QString path = call.positional.first();
    const QString format = call.required("format");
    // The code below picks the format by index: 2 is the backup, 0 is csv, 1 is keepass-xml, and
    // the last else stands for bitwarden-json. A new format needs a branch of its own, or it would
    // be written as Bitwarden JSON.
    const QStringList formats {QStringLiteral("csv"), QStringLiteral("keepass-xml"), QStringLiteral("backup"),
        QStringLiteral("bitwarden-json")};
    if (!formats.contains(format))
        throw Stop {Usage,
            QCoreApplication::translate("Cli", "--format takes csv, keepass-xml, bitwarden-json or backup")};
    const PrivateFile::Existing existing
        = call.has("force") ? PrivateFile::Existing::Replace : PrivateFile::Existing::Keep;
    // An early answer, before the vault is opened or a passphrase typed. It does not replace the
    // mode passed to PrivateFile::write(), since a file can appear at that path in the meantime.
    if (existing == PrivateFile::Existing::Keep && QFileInfo::exists(path))
        throw Stop {
            Failure, QCoreApplication::translate("Cli", "%1 already exists; --force replaces it").arg(path)};
    auto vault = co_await openVault(call.app);
    QByteArray bytes;
    if (format == formats[2]) {
        const QString passphrase = readNewPassphrase(
            QCoreApplication::translate("Cli", "Passphrase for the backup: "), requireUser(*call.app).email);
        // A named, non-const variable, so that the unencrypted JSON can be wiped once seal() has
        // returned the sealed bytes.
        QByteArray plain = VaultExport::backupJson(vault->passwords());
        bytes = co_await VaultBackup::seal(plain, passphrase);
        Crypto::wipe(plain);
    } else {
        // Comes before the export is built, and only for the formats that are not sealed. Being on
        // stderr, it stays visible when stdout is redirected.
        print(stderr,
            QCoreApplication::translate("Cli", "Warning: %1 will hold your passwords in the clear.\n")
                .arg(path));
        try {
            if (format == formats[0])
                bytes = VaultExport::chromeCsv(vault->passwords());
            else if (format == formats[1])
                bytes = VaultExport::keepassXml(vault->passwords());
            else
                bytes = VaultExport::bitwardenJson(vault->passwords());
        } catch (const ::Failure &error) {
            throw Stop {
                Failure, QCoreApplication::translate("Cli", "%1; nothing was written").arg(error.message())};
        }
    }
    // Completes the sentence begun by unreadableCount(), which is why the verb follows the same
    // count: "is" for 1, "are" for more. The export goes ahead without those entries.
    if (vault->unreadableEntries() > 0)
        print(stderr,
            unreadableCount(vault->unreadableEntries())
                + (vault->unreadableEntries() == 1
                        ? QCoreApplication::translate("Cli", " and is not in the export\n")
                        : QCoreApplication::translate("Cli", " and are not in the export\n")));
    const std::optional<QString> failure = PrivateFile::write(path, bytes, existing);
    // write() returns its error instead of throwing, so the wipe runs after success and failure
    // alike. It has to stay ahead of the throw below.
    Crypto::wipe(bytes);
    if (failure)
        throw Stop {Failure,
            *failure
                + (failure->endsWith(QLatin1StringView("already exists"))
                        ? QCoreApplication::translate("Cli", "; --force replaces it")
                        : QString())};
    print(stderr,
        QCoreApplication::translate("Cli", "Exported %1 to %2\n")
            .arg(entryCount(vault->passwords().size()), path));
    co_return Success;
}

} // namespace

// The option names must match those the handlers look up. The formats in the help texts are
// written out by hand, so a new one has to be added here, in the handler's error message and, for
// export, in the list in exportFile().
CommandGroup transferCommands()
{
    return {QCoreApplication::translate("Cli", "Moving in and out:\n"),
        {
            {QStringLiteral("import"), {QStringLiteral("format")},
                {QStringLiteral("dry-run"), QStringLiteral("no-icons")}, 1, {},
                {{QStringLiteral("import FILE [--format F] [--dry-run] [--no-icons]"),
                    QCoreApplication::translate("Cli",
                        "add the entries of another manager's or a browser's\n"
                        "export; F is auto (the default), keepass-csv,\n"
                        "keepass-xml, bitwarden-json, chrome-csv, firefox-csv\n"
                        "or quillbox-backup (whose passphrase is read).\n"
                        "--dry-run shows what would be imported")}},
                importFile},
            {QStringLiteral("export"), {QStringLiteral("format")}, {QStringLiteral("force")}, 1,
                {QStringLiteral("format")},
                {{QStringLiteral("export FILE --format csv|keepass-xml|bitwarden-json|backup [--force]"),
                    QCoreApplication::translate("Cli",
                        "write every entry to FILE (mode 0600): csv,\n"
                        "keepass-xml and bitwarden-json in the clear,\n"
                        "backup sealed with a passphrase read like other\n"
                        "secrets; --force replaces an existing FILE")}},
                exportFile},
        }};
}

} // namespace Cli
