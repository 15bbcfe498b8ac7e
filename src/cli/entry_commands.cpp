// SPDX-License-Identifier: GPL-3.0-or-later
// quillbox-cli's entries: adding, listing, searching, showing, changing and deleting them, and
// the generated passwords' length.

#include "cli/cli.h"
#include "cli/command_table.h"
#include "cli/entry_output.h"
#include "providers/forms/field_rules.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace Cli {

namespace {

// The options that set an entry's fields ("site", "username", "note"): the table's.
QStringList entryOptions()
{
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
    PasswordModel draft = PasswordModel::draft();
    draft.id = base.id;
    draft.details = base.details; // no option sets them yet: kept as they are
    for (const EntrySchema::Field &field : EntrySchema::kFields) {
        if (!field.edited)
            continue;
        const auto given
            = field.option.isEmpty() ? call.values.end() : call.values.find(field.option.toString());
        draft.set(field, given != call.values.end() ? *given : base.value(field).value_or(QString()));
    }
    return draft;
}

QCoro::Task<int> add(Invocation call)
{
    PasswordModel draft = draftOf(call, PasswordModel::draft());
    const QString site = draft.site.value_or(QString());
    if (site.isEmpty() || draft.username.value_or(QString()).isEmpty())
        throw Stop {Usage, QCoreApplication::translate("Cli", "--site and --username must not be empty")};
    auto vault = co_await openVault(call.app);
    const QString password = call.has("generate")
        ? vault->generateSecurePassword()
        : readSecret(QCoreApplication::translate("Cli", "Password for %1: ").arg(site));
    if (password.isEmpty())
        throw Stop {Failure, QCoreApplication::translate("Cli", "the password is empty")};
    Result<void> saved = Error {};
    {
        Progress progress(QCoreApplication::translate("Cli", "Looking up the icon of %1...").arg(site));
        draft.password = password;
        saved = co_await vault->add_password(std::move(draft));
    }
    if (!saved)
        throw Stop {Failure, notSaved(saved.error())};
    print(stdout, vault->passwords().last().id + u'\n');
    co_return Success;
}

QCoro::Task<int> listing(Invocation call, bool search)
{
    const auto vault = co_await openVault(call.app);
    const QList<PasswordModel> entries
        = search ? vault->filterPasswords(call.positional.first()) : vault->passwords();
    if (vault->unreadableEntries() > 0)
        print(stderr, unreadableCount(vault->unreadableEntries()) + u'\n');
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
    if (call.has("json"))
        printJson(EntryOutput::toJson(entry, call.has("reveal")));
    else
        print(stdout, EntryOutput::details(entry, call.has("reveal")));
    co_return Success;
}

QCoro::Task<int> edit(Invocation call)
{
    auto vault = co_await openVault(call.app);
    const PasswordModel entry = findEntry(*vault, call.positional.first());
    PasswordModel draft = draftOf(call, entry);
    const QString site = draft.site.value_or(QString());
    if (site.isEmpty() || draft.username.value_or(QString()).isEmpty())
        throw Stop {Usage, QCoreApplication::translate("Cli", "the site and the username must not be empty")};
    const QString password = call.has("password")
        ? readSecret(QCoreApplication::translate("Cli", "New password: "))
        : entry.password.value_or(QString());
    if (password.isEmpty())
        throw Stop {Failure, QCoreApplication::translate("Cli", "the password is empty")};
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

QCoro::Task<int> remove(Invocation call)
{
    auto vault = co_await openVault(call.app);
    const QString id = findEntry(*vault, call.positional.first()).id;
    const Result<void> deleted = co_await vault->delete_password(id);
    if (!deleted)
        throw Stop {Failure, QCoreApplication::translate("Cli", "the entry could not be deleted")};
    co_return Success;
}

QCoro::Task<int> list(Invocation call)
{
    co_return co_await listing(call, false);
}

QCoro::Task<int> search(Invocation call)
{
    co_return co_await listing(call, true);
}

QCoro::Task<int> generate(Invocation call)
{
    const auto vault = co_await openVault(call.app, Entries::NotNeeded);
    print(stdout, vault->generateSecurePassword() + u'\n');
    co_return Success;
}

QCoro::Task<int> setLength(Invocation call)
{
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

CommandGroup entryCommands()
{
    const QString json = QStringLiteral("json");
    const QStringList fields = entryOptions();
    return {QCoreApplication::translate("Cli", "\nVault:\n"),
        {
            {QStringLiteral("add"), fields, {QStringLiteral("generate")}, 0,
                {QStringLiteral("site"), QStringLiteral("username")},
                {{QStringLiteral("add --site S --username U [--note N] [--generate]"),
                    QCoreApplication::translate("Cli",
                        "add an entry (its password from standard input,\n"
                        "or generated); prints its id")}},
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
            {QStringLiteral("edit"), fields, {QStringLiteral("password")}, 1, {},
                {{QStringLiteral("edit ID [--site S] [--username U] [--note N] [--password]"),
                    QCoreApplication::translate("Cli", "change an entry; --password reads a new one")}},
                edit},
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
