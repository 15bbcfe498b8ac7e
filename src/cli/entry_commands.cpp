// SPDX-License-Identifier: GPL-3.0-or-later
// quillbox-cli's entries: adding, listing, searching, showing, changing and deleting them, and
// the generated passwords' length, and the one-time codes of entries.

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/entry_output.h"
#include "providers/forms/field_rules.h"
#include "providers/otp/otp_setup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace Cli {

namespace {

// The options that set an entry's fields ("site", "username", "note"): the table's.
QStringList entryOptions()
{
    // Both add and edit take their value options from this list, so a field that gains an option
    // in EntrySchema is accepted by both with no change here.
    QStringList out;
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (!field.option.isEmpty())
            out << field.option.toString();
    return out;
}

// The draft of an entry: the edited fields of `base` (none for a new entry), each changed by
// its option when given.
PasswordModel draftOf(const Invocation &call, const PasswordModel &base)
{
    // Starts from a fresh draft instead of a copy of `base`: beyond the id, the details and the
    // edited fields nothing is carried over. The password is set by add() and edit() themselves,
    // just before saving.
    PasswordModel draft = PasswordModel::draft();
    draft.id = base.id;
    draft.details = base.details; // kept as they are but for what --otp and --no-otp change
    for (const EntrySchema::Field &field : EntrySchema::kFields) {
        if (!field.edited)
            continue;
        // A field without an option is treated like one whose option was not given, so it keeps
        // the value of `base`.
        const auto given
            = field.option.isEmpty() ? call.values.end() : call.values.find(field.option.toString());
        // Given but empty is not the same as not given: an empty value for --note clears the note,
        // while leaving --note out keeps the old one.
        draft.set(field, given != call.values.end() ? *given : base.value(field).value_or(QString()));
    }
    return draft;
}

// Names the secret in readSecret()'s errors, as in "no one-time code setup on standard input".
inline const QString kOtpSetup = QStringLiteral(QT_TRANSLATE_NOOP("Cli", "one-time code setup"));

// The one-time code setup --otp reads from standard input (after the passphrase and the
// password), in its canonical form; a malformed one stops the command before anything is
// written, with OtpSetup's message, which never holds the secret.
QString readOtp()
{
    const QString text = readSecret(
        QCoreApplication::translate("Cli", "One-time code (otpauth:// URI or secret): "), false, kOtpSetup);
    QString error;
    const std::optional<OtpSetup> setup = OtpSetup::parse(text, &error);
    if (!setup)
        throw Stop {Failure, error};
    // Whichever form was typed, a URI or a bare secret, the entry stores a URI, which totp()
    // parses again later.
    return setup->toUri();
}

// The draft with its one-time code set (an otpauth:// URI) or removed (nothing).
void setOtp(PasswordModel &draft, const std::optional<QString> &uri)
{
    // Works on a copy that is put back whole, so the other details of the entry stay as they were.
    PasswordDetails details = draft.details.get();
    details.otp = uri;
    draft.details = std::move(details);
}

// The order of reading is part of how scripts use this command. For a protected vault with --otp,
// standard input holds the passphrase, the password and the code's setup on three lines;
// --generate drops the second. Changing the order of the calls would make one secret be taken for
// another.
QCoro::Task<int> add(Invocation call)
{
    PasswordModel draft = draftOf(call, PasswordModel::draft());
    const QString site = draft.site.value_or(QString());
    // The row in entryCommands() requires both options to be given, but not that they hold
    // anything. Checked before openVault(), so a usage error is reported before any secret is
    // read.
    if (site.isEmpty() || draft.username.value_or(QString()).isEmpty())
        throw Stop {Usage, QCoreApplication::translate("Cli", "--site and --username must not be empty")};
    auto vault = co_await openVault(call.app);
    // Needs the open vault even for a generated password, since the provider makes it.
    const QString password = call.has("generate")
        ? vault->generateSecurePassword()
        : readSecret(QCoreApplication::translate("Cli", "Password for %1: ").arg(site));
    if (password.isEmpty())
        throw Stop {Failure, QCoreApplication::translate("Cli", "the password is empty")};
    if (call.has("otp"))
        setOtp(draft, readOtp());
    // Declared outside the block so that it outlives the progress line; it holds an error until
    // add_password() has answered.
    Result<void> saved = Error {};
    {
        // The block ends the Progress, and so clears its line, before the id is printed or a
        // failure thrown.
        Progress progress(QCoreApplication::translate("Cli", "Looking up the icon of %1...").arg(site));
        draft.password = password;
        saved = co_await vault->add_password(std::move(draft));
    }
    if (!saved)
        throw Stop {Failure, notSaved(saved.error())};
    // Relies on add_password() leaving the new entry last in the vault's list.
    print(stdout, vault->passwords().last().id + u'\n');
    co_return Success;
}

QCoro::Task<int> listing(Invocation call, bool search)
{
    const auto vault = co_await openVault(call.app);
    const QList<PasswordModel> entries
        = search ? vault->filterPasswords(call.positional.first()) : vault->passwords();
    // Goes to standard error, so the JSON on standard output can still be parsed. The entries that
    // could be read are listed all the same.
    if (vault->unreadableEntries() > 0)
        print(stderr, unreadableCount(vault->unreadableEntries()) + u'\n');
    // Tested before the empty case: with --json a search without matches prints an empty array,
    // not the sentence meant for people.
    if (call.has("json")) {
        QJsonArray array;
        for (const PasswordModel &entry : entries)
            array.append(EntryOutput::toJson(entry, false));
        printJson(array);
    } else if (entries.isEmpty()) {
        print(stdout,
            search ? QCoreApplication::translate("Cli", "No matching passwords\n")
                   : QCoreApplication::translate("Cli", "No passwords yet!\n"));
    } else {
        print(stdout, EntryOutput::table(entries));
    }
    co_return Success;
}

QCoro::Task<int> show(Invocation call)
{
    const auto vault = co_await openVault(call.app);
    const PasswordModel &entry = findEntry(*vault, call.positional.first());
    // Without --reveal the JSON has no key for a secret field, while the text form shows a mask in
    // its place.
    if (call.has("json"))
        printJson(EntryOutput::toJson(entry, call.has("reveal")));
    else
        print(stdout, EntryOutput::details(entry, call.has("reveal")));
    co_return Success;
}

QCoro::Task<int> edit(Invocation call)
{
    // Checked before the vault is opened, so that no passphrase is asked for a command line that
    // cannot be carried out.
    if (call.has("otp") && call.has("no-otp"))
        throw Stop {Usage, QCoreApplication::translate("Cli", "--otp and --no-otp exclude each other")};
    auto vault = co_await openVault(call.app);
    // A copy, so the old password and the draft's starting values do not depend on the vault's
    // list.
    const PasswordModel entry = findEntry(*vault, call.positional.first());
    PasswordModel draft = draftOf(call, entry);
    const QString site = draft.site.value_or(QString());
    // This check comes later than in add(), because an option not given is filled from the stored
    // entry, which must be found first. It therefore catches an emptied --site as well as a stored
    // entry without one.
    if (site.isEmpty() || draft.username.value_or(QString()).isEmpty())
        throw Stop {Usage, QCoreApplication::translate("Cli", "the site and the username must not be empty")};
    // Here --password is a flag, and the new password itself is read from standard input. Without
    // the flag the stored one is passed on, so an entry that has none can be edited only together
    // with --password.
    const QString password = call.has("password")
        ? readSecret(QCoreApplication::translate("Cli", "New password: "))
        : entry.password.value_or(QString());
    if (password.isEmpty())
        throw Stop {Failure, QCoreApplication::translate("Cli", "the password is empty")};
    // With neither flag the draft keeps the one-time code that draftOf() took over with the
    // details.
    if (call.has("otp"))
        setOtp(draft, readOtp());
    else if (call.has("no-otp"))
        setOtp(draft, std::nullopt);
    Result<void> saved = Error {};
    {
        Progress progress(QCoreApplication::translate("Cli", "Looking up the icon of %1...").arg(site));
        draft.password = password;
        saved = co_await vault->update_password(std::move(draft));
    }
    if (!saved)
        throw Stop {Failure, notSaved(saved.error())};
    co_return Success;
}

// Deletes without asking again, and the start of an id is enough to name the entry as long as it
// fits just one.
QCoro::Task<int> remove(Invocation call)
{
    auto vault = co_await openVault(call.app);
    // The id is copied, because findEntry() refers into the list that the deletion is about to
    // change.
    const QString id = findEntry(*vault, call.positional.first()).id;
    const Result<void> deleted = co_await vault->delete_password(id);
    if (!deleted)
        throw Stop {Failure, QCoreApplication::translate("Cli", "the entry could not be deleted")};
    co_return Success;
}

// A Handler takes nothing but the Invocation, so this and search() each fix the flag that
// listing() needs.
QCoro::Task<int> list(Invocation call)
{
    co_return co_await listing(call, false);
}

QCoro::Task<int> search(Invocation call)
{
    co_return co_await listing(call, true);
}

// The code printed as it is, not grouped as the app shows it: a script reads it (to type or
// paste it, or to compare it), as it reads oathtool's, and a blank inside would have to be
// taken out first.
QCoro::Task<int> totp(Invocation call)
{
    const auto vault = co_await openVault(call.app);
    const PasswordModel &entry = findEntry(*vault, call.positional.first());
    // A reference into the entry, which the vault holds; `vault` must therefore live to the end of
    // the command.
    const std::optional<QString> &stored = entry.details->otp;
    if (!stored)
        throw Stop {
            Failure, QCoreApplication::translate("Cli", "entry %1 has no one-time code").arg(entry.id)};
    QString error;
    // Stored text is parsed afresh and may be malformed, although add() and edit() check what they
    // write.
    const std::optional<OtpSetup> setup = OtpSetup::parse(*stored, &error);
    if (!setup)
        throw Stop {Failure,
            QCoreApplication::translate("Cli", "the one-time code of entry %1 cannot be read: %2")
                .arg(entry.id, error)};
    // A setup can be well formed and still show no codes; its own notice then becomes the error.
    if (!setup->showsCodes())
        throw Stop {Failure, setup->notice()};
    // One instant for the code and its seconds left, so that they always belong together.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString code = setup->code(now);
    if (call.has("json"))
        printJson(QJsonObject {{QStringLiteral("code"), code},
            {QStringLiteral("secondsLeft"), setup->secondsLeft(now)},
            {QStringLiteral("period"), setup->period()}});
    else
        print(stdout, code + u'\n');
    co_return Success;
}

QCoro::Task<int> generate(Invocation call)
{
    // Takes the profile alone, so a protected vault is not unlocked and no passphrase is asked,
    // though somebody must be signed in. The password is printed and not stored.
    const auto vault = co_await openVault(call.app, Entries::NotNeeded);
    print(stdout, vault->generateSecurePassword() + u'\n');
    co_return Success;
}

QCoro::Task<int> setLength(Invocation call)
{
    // Parsed before the vault is opened, so a bad number is a usage error even when nobody is
    // signed in.
    const std::optional<qint64> length = FieldRules::passwordLength(call.positional.first());
    if (!length)
        throw Stop {
            Usage, QCoreApplication::translate("Cli", "the length must be a whole number from 8 to 99")};
    auto vault = co_await openVault(call.app, Entries::NotNeeded);
    const Result<void> stored = co_await vault->updatePasswordLen(*length);
    if (!stored)
        throw Stop {Failure, QCoreApplication::translate("Cli", "the length could not be stored")};
    co_return Success;
}

} // namespace

// Each row fills a Command by position: name, value options, flags, number of arguments, required
// options, help, handler. Handlers call positional.first() without a check, so a row whose handler
// does so must keep its count at 1. Note that --otp and edit's --password stand among the flags:
// as value options they would put a secret on the command line.
CommandGroup entryCommands()
{
    const QString json = QStringLiteral("json");
    const QString otp = QStringLiteral("otp");
    const QStringList fields = entryOptions();
    return {QCoreApplication::translate("Cli", "\nVault:\n"),
        {
            {QStringLiteral("add"), fields, {QStringLiteral("generate"), otp}, 0,
                {QStringLiteral("site"), QStringLiteral("username")},
                {{QStringLiteral("add --site S --username U [--note N] [--generate] [--otp]"),
                    QCoreApplication::translate("Cli",
                        "add an entry (its password from standard input,\n"
                        "or generated); prints its id. --otp reads\n"
                        "a one-time code's otpauth:// URI or secret")}},
                add},
            {QStringLiteral("list"), {}, {json}, 0, {},
                {{QStringLiteral("list [--json]"), QCoreApplication::translate("Cli", "every entry")}}, list},
            {QStringLiteral("search"), {}, {json}, 1, {},
                {{QStringLiteral("search QUERY [--json]"),
                    QCoreApplication::translate("Cli", "entries whose site, username or note match")}},
                search},
            {QStringLiteral("show"), {}, {json, QStringLiteral("reveal")}, 1, {},
                {{QStringLiteral("show ID [--json] [--reveal]"),
                    QCoreApplication::translate("Cli", "one entry; the password only with --reveal")}},
                show},
            {QStringLiteral("edit"), fields, {QStringLiteral("password"), otp, QStringLiteral("no-otp")}, 1,
                {},
                {{QStringLiteral(
                      "edit ID [--site S] [--username U] [--note N] [--password] [--otp|--no-otp]"),
                    QCoreApplication::translate("Cli",
                        "change an entry; --password reads a new one,\n"
                        "--otp a one-time code, --no-otp removes it")}},
                edit},
            {QStringLiteral("totp"), {}, {json}, 1, {},
                {{QStringLiteral("totp ID [--json]"),
                    QCoreApplication::translate("Cli",
                        "the entry's current one-time code; with --json\n"
                        "also its seconds left")}},
                totp},
            {QStringLiteral("rm"), {}, {}, 1, {},
                {{QStringLiteral("rm ID"), QCoreApplication::translate("Cli", "delete an entry")}}, remove},
            {QStringLiteral("generate"), {}, {}, 0, {},
                {{QStringLiteral("generate"),
                    QCoreApplication::translate("Cli", "print a new password of your length")}},
                generate},
            {QStringLiteral("set-length"), {}, {}, 1, {},
                {{QStringLiteral("set-length N"),
                    QCoreApplication::translate("Cli", "the length of generated passwords, 8 to 99")}},
                setLength},
        }};
}

} // namespace Cli
