#include "cli/cli.h"

#include "cli/cli_support.h"
#include "cli/entry_output.h"
#include "platform/app_paths.h"
#include "platform/terminal.h"
#include "providers/forms/field_rules.h"
#include "services/auth_service.h"
#include "services/db_service.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace Cli {

namespace {

struct CommandSpec {
    QStringList valueOptions = {};
    QStringList flags = {};
    int positional = 0;
    QStringList required = {};
};

const QHash<QString, CommandSpec> &commands()
{
    static const QHash<QString, CommandSpec> table {
        {QStringLiteral("signup"),
            {{QStringLiteral("email"), QStringLiteral("username")}, {}, 0,
                {QStringLiteral("email"), QStringLiteral("username")}}},
        {QStringLiteral("login"), {{QStringLiteral("email")}, {}, 0, {QStringLiteral("email")}}},
        {QStringLiteral("logout"), {}},
        {QStringLiteral("reset-password"), {{QStringLiteral("email")}, {QStringLiteral("code")}, 0, {}}},
        {QStringLiteral("whoami"), {{}, {QStringLiteral("json")}}},
        {QStringLiteral("add"),
            {{QStringLiteral("site"), QStringLiteral("username"), QStringLiteral("note")},
                {QStringLiteral("generate")}, 0, {QStringLiteral("site"), QStringLiteral("username")}}},
        {QStringLiteral("list"), {{}, {QStringLiteral("json")}}},
        {QStringLiteral("search"), {{}, {QStringLiteral("json")}, 1}},
        {QStringLiteral("show"), {{}, {QStringLiteral("json"), QStringLiteral("reveal")}, 1}},
        {QStringLiteral("edit"),
            {{QStringLiteral("site"), QStringLiteral("username"), QStringLiteral("note")},
                {QStringLiteral("password")}, 1}},
        {QStringLiteral("rm"), {{}, {}, 1}},
        {QStringLiteral("generate"), {}},
        {QStringLiteral("set-length"), {{}, {}, 1}},
        {QStringLiteral("vault"), {{}, {QStringLiteral("yes")}, 1}},
        {QStringLiteral("import"),
            {{QStringLiteral("format")}, {QStringLiteral("dry-run"), QStringLiteral("no-icons")}, 1}},
        {QStringLiteral("export"),
            {{QStringLiteral("format")}, {QStringLiteral("force")}, 1, {QStringLiteral("format")}}},
        {QStringLiteral("health"), {{}, {QStringLiteral("json"), QStringLiteral("breaches")}}},
    };
    return table;
}

const QString kCodeNotAnArgument
    = QStringLiteral("the code is never given as an argument: it is read from standard input");

Invocation parse(const QStringList &arguments)
{
    Invocation call;
    qsizetype i = 0;
    // Options of the tool itself come before the command.
    for (; i < arguments.size() && arguments[i].startsWith(u'-'); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1StringView("--data-dir")) {
            if (i + 1 >= arguments.size())
                throw Stop {Usage, QStringLiteral("--data-dir needs a folder")};
            call.dataDir = arguments[++i];
        } else if (arg.startsWith(QLatin1StringView("--data-dir="))) {
            call.dataDir = arg.mid(11);
        } else {
            throw Stop {Usage, QStringLiteral("unknown option %1").arg(arg)};
        }
    }
    if (i >= arguments.size())
        throw Stop {Usage, QStringLiteral("no command given")};
    call.command = arguments[i++];
    const auto spec = commands().find(call.command);
    if (spec == commands().end())
        throw Stop {Usage, QStringLiteral("unknown command \"%1\"").arg(call.command)};

    bool optionsEnded = false;
    for (; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (optionsEnded || !arg.startsWith(QLatin1StringView("--"))) {
            call.positional << arg;
            continue;
        }
        if (arg == QLatin1StringView("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = arg.mid(2);
        std::optional<QString> inlineValue;
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        if (spec->valueOptions.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= arguments.size())
                    throw Stop {Usage, QStringLiteral("--%1 needs a value").arg(name)};
                inlineValue = arguments[++i];
            }
            call.values.insert(name, *inlineValue);
        } else if (spec->flags.contains(name) && !inlineValue) {
            call.flags.insert(name);
        } else if (name == QLatin1StringView("password") || name == QLatin1StringView("pass")) {
            throw Stop {Usage,
                QStringLiteral("passwords are never given as arguments: they are read from standard input")};
        } else if (name == QLatin1StringView("code")) {
            throw Stop {Usage, kCodeNotAnArgument};
        } else {
            throw Stop {Usage, QStringLiteral("%1 takes no option --%2").arg(call.command, name)};
        }
    }
    // A one-time code after --code would sit in the process list and the shell's history.
    if (call.flags.contains(QStringLiteral("code")) && !call.positional.isEmpty())
        throw Stop {Usage, kCodeNotAnArgument};
    if (call.positional.size() != spec->positional)
        throw Stop {Usage,
            spec->positional == 0 ? QStringLiteral("%1 takes no arguments").arg(call.command)
                                  : QStringLiteral("%1 needs exactly one argument").arg(call.command)};
    for (const QString &name : spec->required)
        if (!call.values.contains(name))
            throw Stop {Usage, QStringLiteral("%1 needs --%2").arg(call.command, name)};
    return call;
}

// Prints the outcome's status text; the exit status follows it.
int reported(AuthOutcome outcome)
{
    print(stdout, text(outcome) + u'\n');
    return succeeded(outcome) ? Success : Failure;
}

QCoro::Task<int> signup(Invocation call)
{
    const QString email = *call.value("email");
    const QString username = *call.value("username");
    const QString password = readSecret(QStringLiteral("Password: "), true);
    QStringList problems;
    for (const auto &problem : {FieldRules::signUpUsername(username), FieldRules::signUpEmail(email),
             FieldRules::signUpPassword(password)})
        if (problem)
            problems << *problem;
    if (!problems.isEmpty())
        throw Stop {Failure, problems.join(QStringLiteral("; "))};

    // (No co_await inside a condition or an argument: GCC 12 mishandles temporaries there.)
    const AuthOutcome created = co_await call.app->authService().createAccountWithEmail(email, password);
    if (reported(created) != Success)
        co_return Failure;
    const std::optional<AuthUser> user = call.app->auth().currentUser();
    // (No co_await inside a condition: GCC 12 mishandles temporaries there.)
    bool saved = false;
    if (user)
        saved = co_await call.app->db().saveUserData(user->uid, username, email);
    if (!saved)
        throw Stop {Failure, QStringLiteral("the account was created, but its profile could not be written")};
    co_return Success;
}

QCoro::Task<int> resetPassword(Invocation call)
{
    const std::optional<QString> email = call.value("email");
    if (email.has_value() == call.has("code"))
        throw Stop {Usage, QStringLiteral("reset-password needs either --email or --code")};
    if (email) {
        const AuthOutcome sent = co_await call.app->authService().forgotPassword(*email);
        const int outcome = reported(sent);
        const QString outbox = call.app->auth().outboxDir();
        if (outcome == Success && !outbox.isEmpty())
            print(stderr, resetMailNote(QDir::toNativeSeparators(outbox)) + u'\n');
        co_return outcome;
    }
    const QString code = readSecret(QStringLiteral("Code from the mail: "));
    const QString password = readSecret(QStringLiteral("New password: "), true);
    if (const auto problem = FieldRules::signUpPassword(password))
        throw Stop {Failure, *problem};
    const PasswordChange change = co_await call.app->authService().confirmPasswordReset(code, password);
    co_return reported(change.outcome);
}

QCoro::Task<int> whoami(Invocation call)
{
    const auto vault = co_await openVault(call.app, Entries::NotNeeded);
    const AuthUser user = *call.app->auth().currentUser();
    if (call.has("json")) {
        printJson(QJsonObject {{QStringLiteral("uid"), user.uid}, {QStringLiteral("email"), user.email},
            {QStringLiteral("username"),
                vault->profileName() ? QJsonValue(*vault->profileName()) : QJsonValue()},
            {QStringLiteral("passwordLength"), vault->passwordLength()}});
    } else {
        print(stdout,
            QStringLiteral(
                "uid:             %1\ne-mail:          %2\nusername:        %3\npassword length: %4\n")
                .arg(user.uid, user.email, vault->profileName().value_or(QString()))
                .arg(vault->passwordLength()));
    }
    co_return Success;
}

QCoro::Task<int> add(Invocation call)
{
    const QString site = *call.value("site");
    const QString username = *call.value("username");
    if (site.isEmpty() || username.isEmpty())
        throw Stop {Usage, QStringLiteral("--site and --username must not be empty")};
    auto vault = co_await openVault(call.app);
    const QString password = call.has("generate") ? vault->generateSecurePassword()
                                                  : readSecret(QStringLiteral("Password for %1: ").arg(site));
    if (password.isEmpty())
        throw Stop {Failure, QStringLiteral("the password is empty")};
    {
        Progress progress(QStringLiteral("Looking up the icon of %1...").arg(site));
        co_await vault->add_password(site, username, password, call.value("note").value_or(QString()));
    }
    if (!vault->lastWriteSucceeded())
        throw Stop {Failure, notSaved(*call.app)};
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
            search ? QStringLiteral("No matching passwords\n") : QStringLiteral("No passwords yet!\n"));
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
    const QString site = call.value("site").value_or(entry.site.value_or(QString()));
    const QString username = call.value("username").value_or(entry.username.value_or(QString()));
    if (site.isEmpty() || username.isEmpty())
        throw Stop {Usage, QStringLiteral("the site and the username must not be empty")};
    const QString password = call.has("password") ? readSecret(QStringLiteral("New password: "))
                                                  : entry.password.value_or(QString());
    if (password.isEmpty())
        throw Stop {Failure, QStringLiteral("the password is empty")};
    {
        Progress progress(QStringLiteral("Looking up the icon of %1...").arg(site));
        co_await vault->update_password(
            entry.id, site, username, password, call.value("note").value_or(entry.note.value_or(QString())));
    }
    if (!vault->lastWriteSucceeded())
        throw Stop {Failure, notSaved(*call.app)};
    co_return Success;
}

QCoro::Task<int> remove(Invocation call)
{
    auto vault = co_await openVault(call.app);
    const QString id = findEntry(*vault, call.positional.first()).id;
    co_await vault->delete_password(id);
    if (!vault->lastWriteSucceeded())
        throw Stop {Failure, QStringLiteral("the entry could not be deleted")};
    co_return Success;
}

QCoro::Task<int> setLength(Invocation call)
{
    const std::optional<qint64> length = FieldRules::passwordLength(call.positional.first());
    if (!length)
        throw Stop {Usage, QStringLiteral("the length must be a whole number from 8 to 99")};
    auto vault = co_await openVault(call.app, Entries::NotNeeded);
    const bool stored = co_await vault->updatePasswordLen(*length);
    if (!stored)
        throw Stop {Failure, QStringLiteral("the length could not be stored")};
    co_return Success;
}

QCoro::Task<int> dispatch(Invocation call)
{
    const QString &c = call.command;
    if (c == QLatin1StringView("signup"))
        co_return co_await signup(call);
    if (c == QLatin1StringView("login")) {
        const QString password = readSecret(QStringLiteral("Password: "));
        const AuthOutcome outcome
            = co_await call.app->authService().loginWithEmail(*call.value("email"), password);
        co_return reported(outcome);
    }
    if (c == QLatin1StringView("logout")) {
        const AuthOutcome outcome = co_await call.app->authService().logout();
        co_return reported(outcome);
    }
    if (c == QLatin1StringView("reset-password"))
        co_return co_await resetPassword(call);
    if (c == QLatin1StringView("whoami"))
        co_return co_await whoami(call);
    if (c == QLatin1StringView("add"))
        co_return co_await add(call);
    if (c == QLatin1StringView("list"))
        co_return co_await listing(call, false);
    if (c == QLatin1StringView("search"))
        co_return co_await listing(call, true);
    if (c == QLatin1StringView("show"))
        co_return co_await show(call);
    if (c == QLatin1StringView("edit"))
        co_return co_await edit(call);
    if (c == QLatin1StringView("rm"))
        co_return co_await remove(call);
    if (c == QLatin1StringView("vault"))
        co_return co_await vault(call);
    if (c == QLatin1StringView("import"))
        co_return co_await importFile(call);
    if (c == QLatin1StringView("export"))
        co_return co_await exportFile(call);
    if (c == QLatin1StringView("health"))
        co_return co_await health(call);
    if (c == QLatin1StringView("generate")) {
        const auto vault = co_await openVault(call.app, Entries::NotNeeded);
        print(stdout, vault->generateSecurePassword() + u'\n');
        co_return Success;
    }
    co_return co_await setLength(call);
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "Usage: quillbox-cli [--data-dir DIR] COMMAND [options]\n"
        "\n"
        "Accounts (passwords are read from standard input, or asked for without echo):\n"
        "  signup --email E --username U   create an account and its profile\n"
        "  login --email E                 sign in\n"
        "  logout                          sign out\n"
        "  reset-password --email E        send a password-reset mail\n"
        "  reset-password --code           set a new password with the mail's code (both read\n"
        "                                  from standard input, or asked for without echo)\n"
        "  whoami [--json]                 the signed-in user\n"
        "\n"
        "Vault:\n"
        "  add --site S --username U [--note N] [--generate]\n"
        "                                  add an entry (its password from standard input,\n"
        "                                  or generated); prints its id\n"
        "  list [--json]                   every entry\n"
        "  search QUERY [--json]           entries whose site, username or note match\n"
        "  show ID [--json] [--reveal]     one entry; the password only with --reveal\n"
        "  edit ID [--site S] [--username U] [--note N] [--password]\n"
        "                                  change an entry; --password reads a new one\n"
        "  rm ID                           delete an entry\n"
        "  generate                        print a new password of your length\n"
        "  set-length N                    the length of generated passwords, 8 to 99\n"
        "\n"
        "Protection with a passphrase that never leaves this device:\n"
        "  vault status                    whether the vault is protected\n"
        "  vault protect                   protect it: reads a new passphrase, prints the\n"
        "                                  recovery code once, and rewrites every entry\n"
        "  vault unprotect                 back to unprotected (reads the passphrase)\n"
        "  vault change-passphrase         reads the passphrase, then the new one\n"
        "  vault recover                   reads the recovery code, then a new passphrase\n"
        "Moving in and out:\n"
        "  import FILE [--format F] [--dry-run] [--no-icons]\n"
        "                                  add the entries of another manager's or a browser's\n"
        "                                  export; F is auto (the default), keepass-csv,\n"
        "                                  keepass-xml, bitwarden-json, chrome-csv, firefox-csv\n"
        "                                  or quillbox-backup (whose passphrase is read).\n"
        "                                  --dry-run shows what would be imported\n"
        "  export FILE --format csv|keepass-xml|backup [--force]\n"
        "                                  write every entry to FILE (mode 0600): csv and\n"
        "                                  keepass-xml in the clear, backup sealed with a\n"
        "                                  passphrase read like other secrets; --force\n"
        "                                  replaces an existing FILE\n"
        "Password health:\n"
        "  health [--json] [--breaches]    the entries whose passwords are weak or reused;\n"
        "                                  --breaches also asks the breach service, sending\n"
        "                                  only the first 5 hex digits of each password's\n"
        "                                  SHA-1 (exit 1 when it cannot be asked)\n"
        "\n"
        "While the vault is protected, the commands that read or write entries read the\n"
        "passphrase first (a password they need comes on the next line of standard input).\n"
        "\n"
        "An ID may be shortened to any prefix that only one entry has.\n"
        "The data folder is --data-dir, else $QUILLBOX_DATA_DIR, else the app's own; the\n"
        "deployment settings are the app's ($QUILLBOX_DEPLOYMENT).\n"
        "Exit status: 0 success, 1 the operation failed, 2 a usage error.\n");
}

QCoro::Task<int> run(QStringList arguments)
{
    if (arguments.contains(QLatin1StringView("--help")) || arguments.contains(QLatin1StringView("-h"))) {
        print(stdout, usage());
        co_return Success;
    }
    if (arguments.size() == 1 && arguments.first() == QLatin1StringView("--version")) {
        print(stdout, QStringLiteral("quillbox-cli " QUILLBOX_VERSION "\n"));
        co_return Success;
    }
    std::optional<Stop> stop;
    std::unique_ptr<DefaultApp> app;
    try {
        Invocation call = parse(arguments);
        const auto loaded = DeploymentSettings::load();
        if (const auto *error = std::get_if<DeploymentError>(&loaded))
            throw Stop {Failure, QStringLiteral("deployment settings ") + error->toString()};
        const QString dataDir
            = call.dataDir.isEmpty() ? AppPaths::dataDir() : QDir(call.dataDir).absolutePath();
        app = co_await DefaultApp::create(std::get<DeploymentSettings>(loaded), dataDir);
        call.app = app.get();
        co_return co_await dispatch(call);
    } catch (const Stop &s) {
        stop = s;
    } catch (const std::exception &error) {
        stop = Stop {Failure, QString::fromStdString(error.what())};
    }
    app.reset();
    // A cause may quote a service or a stored value.
    print(stderr, QStringLiteral("quillbox-cli: ") + Terminal::printable(stop->message) + u'\n');
    if (stop->code == Usage)
        print(stderr, QStringLiteral("Try 'quillbox-cli --help'.\n"));
    co_return stop->code;
}

} // namespace Cli
