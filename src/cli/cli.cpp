// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "cli/command_table.h"
#include "platform/app_paths.h"
#include "platform/terminal.h"

#include <QCoreApplication>
#include <QDir>

namespace Cli {

namespace {

// Turns a command line into one run of a command and an exit status. run() answers help and
// version requests first, then parse() checks the arguments against the command table, and only
// then are the deployment settings loaded and the application created. The same table feeds
// parse(), the command lookup and the usage text, so a new command needs an entry there and no
// change here. Errors travel as thrown Stop values carrying an exit code and a message, which
// run() prints in one place.
QString codeNotAnArgument()
{
    return QCoreApplication::translate(
        "Cli", "the code is never given as an argument: it is read from standard input");
}

// Reads the tool's own options, then the command name, then the command's options and arguments.
// It throws a usage Stop at the first mistake and neither opens the data folder nor reads a
// secret.
Invocation parse(const QStringList &arguments)
{
    Invocation call;
    qsizetype i = 0;
    // Options of the tool itself come before the command.
    for (; i < arguments.size() && arguments[i].startsWith(u'-'); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1StringView("--data-dir")) {
            if (i + 1 >= arguments.size())
                throw Stop {Usage, QCoreApplication::translate("Cli", "--data-dir needs a folder")};
            call.dataDir = arguments[++i];
        } else if (arg.startsWith(QLatin1StringView("--data-dir="))) {
            // 11 is the length of `--data-dir=`, so `--data-dir=/tmp/v` yields `/tmp/v`. An empty
            // value is accepted, and run() treats it as if the option had not been given.
            call.dataDir = arg.mid(11);
        } else {
            throw Stop {Usage, QCoreApplication::translate("Cli", "unknown option %1").arg(arg)};
        }
    }
    if (i >= arguments.size())
        throw Stop {Usage, QCoreApplication::translate("Cli", "no command given")};
    call.command = arguments[i++];
    const Command *spec = findCommand(call.command);
    if (!spec)
        throw Stop {Usage, QCoreApplication::translate("Cli", "unknown command \"%1\"").arg(call.command)};

    bool optionsEnded = false;
    for (; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // Only a double dash marks an option after the command, so `-x` counts as a positional
        // argument here. After a bare `--`, everything does, which lets an argument itself begin
        // with two dashes.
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
        // The split is at the first equals sign, so `--username=a=b` gives the name `username` and
        // the value `a=b`.
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name = name.left(eq);
        }
        if (spec->valueOptions.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= arguments.size())
                    throw Stop {Usage, QCoreApplication::translate("Cli", "--%1 needs a value").arg(name)};
                // The next argument is taken as the value whatever it looks like, even when it
                // begins with dashes.
                inlineValue = arguments[++i];
            }
            call.values.insert(name, *inlineValue);
        } else if (spec->flags.contains(name) && !inlineValue) {
            // A flag with an inline value fails this test on purpose: `--json=1` falls through to
            // the "takes no option" error, and `--code=123` to the message that codes are never
            // arguments.
            call.flags.insert(name);
        } else if (name == QLatin1StringView("password") || name == QLatin1StringView("pass")) {
            throw Stop {Usage,
                QCoreApplication::translate(
                    "Cli", "passwords are never given as arguments: they are read from standard input")};
        } else if (name == QLatin1StringView("code")) {
            throw Stop {Usage, codeNotAnArgument()};
        } else {
            throw Stop {
                Usage, QCoreApplication::translate("Cli", "%1 takes no option --%2").arg(call.command, name)};
        }
    }
    // A one-time code after --code would sit in the process list and the shell's history.
    if (call.flags.contains(QStringLiteral("code")) && !call.positional.isEmpty())
        throw Stop {Usage, codeNotAnArgument()};
    // The count comes after the check for a code, so that `reset-password --code 123` explains
    // where the code belongs instead of saying that the command takes no arguments.
    if (call.positional.size() != spec->positional)
        throw Stop {Usage,
            spec->positional == 0
                ? QCoreApplication::translate("Cli", "%1 takes no arguments").arg(call.command)
                : QCoreApplication::translate("Cli", "%1 needs exactly one argument").arg(call.command)};
    // Only presence is checked; `--email=` passes with an empty value, which is left to the
    // command to judge.
    for (const QString &name : spec->required)
        if (!call.values.contains(name))
            throw Stop {Usage, QCoreApplication::translate("Cli", "%1 needs --%2").arg(call.command, name)};
    return call;
}

} // namespace

QString helpText(const QList<HelpLine> &lines)
{
    // Summaries start after 34 characters. `signup --email E --username U` takes 31 with its
    // indent and fits on the line; a synopsis longer than 32 with its indent gets a line of its
    // own, with the summary below.
    constexpr qsizetype kSummaryColumn = 34;
    const QString indent(kSummaryColumn, u' ');
    QString text;
    for (const HelpLine &line : lines) {
        const QString synopsis = QStringLiteral("  ") + line.synopsis;
        const QStringList summary = line.summary.split(u'\n');
        // At least two blanks between a synopsis and its summary.
        if (synopsis.size() + 2 <= kSummaryColumn)
            text += synopsis.leftJustified(kSummaryColumn) + summary.first() + u'\n';
        else
            text += synopsis + u'\n' + indent + summary.first() + u'\n';
        for (qsizetype i = 1; i < summary.size(); ++i)
            text += indent + summary[i] + u'\n';
    }
    return text;
}

const QList<CommandGroup> &commandTable()
{
    // Built on the first call and kept until the program ends, so pointers from findCommand() stay
    // valid. The translated texts are fixed at that moment too, so a translator installed later
    // does not change them.
    static const QList<CommandGroup> table {
        accountCommands(),
        entryCommands(),
        protectionCommands(),
        transferCommands(),
        healthCommands(),
    };
    return table;
}

const Command *findCommand(const QString &name)
{
    for (const CommandGroup &group : commandTable())
        for (const Command &command : group.commands)
            if (command.name == name)
                return &command;
    return nullptr;
}

QString usage()
{
    QString text
        = QCoreApplication::translate("Cli", "Usage: quillbox-cli [--data-dir DIR] COMMAND [options]\n");
    for (const CommandGroup &group : commandTable()) {
        text += group.heading;
        for (const Command &command : group.commands)
            text += helpText(command.help);
    }
    return text
        + QCoreApplication::translate("Cli",
            "\n"
            "While the vault is protected, the commands that read or write entries read the\n"
            "passphrase first (a password they need comes on the next line of standard input).\n"
            "add and edit read, each on its own line: the passphrase (of a protected vault),\n"
            "the password (unless --generate; for edit with --password), then the one-time\n"
            "code (with --otp).\n"
            "\n"
            "An ID may be shortened to any prefix that only one entry has.\n"
            "The data folder is --data-dir, else $QUILLBOX_DATA_DIR, else the app's own; the\n"
            "deployment settings are the app's ($QUILLBOX_DEPLOYMENT).\n"
            "Exit status: 0 success, 1 the operation failed, 2 a usage error.\n");
}

QCoro::Task<int> run(QStringList arguments)
{
    // This looks at the whole command line before any parsing, so `login --help` works without the
    // required e-mail. It also means that an option value of exactly `-h` or `--help` brings up
    // the usage text.
    if (arguments.contains(QLatin1StringView("--help")) || arguments.contains(QLatin1StringView("-h"))) {
        print(stdout, usage());
        co_return Success;
    }
    // Recognised only as the sole argument; next to others, parse() meets it as an ordinary
    // option.
    if (arguments.size() == 1 && arguments.first() == QLatin1StringView("--version")) {
        print(stdout, QStringLiteral("quillbox-cli " QUILLBOX_VERSION "\n"));
        co_return Success;
    }
    std::optional<Stop> stop;
    // Declared outside the try block so that the application is still there after a failure and
    // can be closed before the message is printed.
    std::unique_ptr<DefaultApp> app;
    try {
        Invocation call = parse(arguments);
        const auto loaded = DeploymentSettings::load();
        if (const auto *error = std::get_if<DeploymentError>(&loaded))
            throw Stop {
                Failure, QCoreApplication::translate("Cli", "deployment settings ") + error->toString()};
        // A relative folder is resolved against the working directory: from /home/u, `vault`
        // becomes /home/u/vault.
        const QString dataDir
            = call.dataDir.isEmpty() ? AppPaths::dataDir() : QDir(call.dataDir).absolutePath();
        app = co_await DefaultApp::create(std::get<DeploymentSettings>(loaded), dataDir);
        call.app = app.get();
        // The lookup cannot return null here, because parse() has already refused unknown
        // commands.
        co_return co_await findCommand(call.command)->run(call);
    } catch (const Stop &s) {
        stop = s;
    } catch (const std::exception &error) {
        // Failures that are not a Stop, such as an InitializationError from create(), keep their
        // text and end with exit status 1.
        stop = Stop {Failure, QString::fromStdString(error.what())};
    }
    app.reset();
    // A cause may quote a service or a stored value.
    print(stderr, QStringLiteral("quillbox-cli: ") + Terminal::printable(stop->message) + u'\n');
    // The hint follows usage errors only; for a failed operation the help text would not be of
    // use.
    if (stop->code == Usage)
        print(stderr, QCoreApplication::translate("Cli", "Try 'quillbox-cli --help'.\n"));
    co_return stop->code;
}

} // namespace Cli
