// SPDX-License-Identifier: GPL-3.0-or-later
// quillbox-cli's accounts: signing up, in and out, resetting a password, and who is signed in.

#include "cli/cli.h"
#include "cli/command_table.h"
#include "providers/forms/field_rules.h"
#include "services/auth_service.h"
#include "services/db_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>

namespace Cli {

namespace {

// Prints the outcome's status text; the exit status follows it.
int reported(AuthOutcome outcome)
{
    print(stdout, text(outcome) + u'\n');
    return succeeded(outcome) ? Success : Failure;
}

// Asks for the password, checks all three fields, creates the account, then writes the profile for
// the user who is signed in as a result. The two writes are separate steps, so the second can fail
// after the first has succeeded.
QCoro::Task<int> signup(Invocation call)
{
    const QString email = call.required("email");
    const QString username = call.required("username");
    const QString password = readSecret(QCoreApplication::translate("Cli", "Password: "), true);
    QStringList problems;
    // Each rule yields a message or nothing, and the messages are gathered so that one run names
    // every bad field, not just the first. Nothing has been sent to a service yet.
    for (const auto &problem : {FieldRules::signUpUsername(username), FieldRules::signUpEmail(email),
             FieldRules::signUpPassword(password)})
        if (problem)
            problems << *problem;
    if (!problems.isEmpty())
        throw Stop {Failure, problems.join(QStringLiteral("; "))};

    // (No co_await inside a condition or an argument: GCC 12 mishandles temporaries there.)
    const AuthOutcome created = co_await call.app->authService().createAccountWithEmail(email, password);
    // This prints the status text of the account creation at once, so a profile failure further
    // down appears after a line that already reported success.
    if (reported(created) != Success)
        co_return Failure;
    const std::optional<AuthUser> user = call.app->auth().currentUser();
    // (No co_await inside a condition: GCC 12 mishandles temporaries there.)
    bool saved = false;
    // With no current user there is no uid to store the profile under, so `saved` stays false and
    // the command ends in the same error as a failed write.
    if (user)
        saved = (co_await call.app->db().saveUserData(user->uid, username, email)).ok();
    // The account is not removed here; the message tells the user that it exists without its
    // profile.
    if (!saved)
        throw Stop {Failure,
            QCoreApplication::translate(
                "Cli", "the account was created, but its profile could not be written")};
    co_return Success;
}

// Covers both halves of a reset: --email sends the mail, and --code sets the new password with the
// code from that mail. The two halves are separate runs of the tool.
QCoro::Task<int> resetPassword(Invocation call)
{
    const std::optional<QString> email = call.value("email");
    // The two sides are equal when both options are given or neither is, and both cases are usage
    // errors. With --email alone it compares true with false and goes on.
    if (email.has_value() == call.has("code"))
        throw Stop {
            Usage, QCoreApplication::translate("Cli", "reset-password needs either --email or --code")};
    if (email) {
        const AuthOutcome sent = co_await call.app->authService().forgotPassword(*email);
        const int outcome = reported(sent);
        const QString outbox = call.app->auth().outboxDir();
        // The note about the mail folder is printed only when the account client names one, and it
        // goes to stderr so that stdout holds just the status text.
        if (outcome == Success && !outbox.isEmpty())
            print(stderr, resetMailNote(QDir::toNativeSeparators(outbox)) + u'\n');
        co_return outcome;
    }
    // The order of the two reads is part of the interface: a script must supply the code first and
    // the new password after it.
    const QString code = readSecret(QCoreApplication::translate("Cli", "Code from the mail: "));
    const QString password = readSecret(QCoreApplication::translate("Cli", "New password: "), true);
    // The password is checked before the code is handed to the service, so a password that breaks
    // the rules stops the command without submitting the code.
    if (const auto problem = FieldRules::signUpPassword(password))
        throw Stop {Failure, *problem};
    const PasswordChange change = co_await call.app->authService().confirmPasswordReset(code, password);
    co_return reported(change.outcome);
}

// The password is read before the e-mail is looked up; that is no problem because the table marks
// the e-mail as required, and parse() has already refused a command line without it.
QCoro::Task<int> login(Invocation call)
{
    const QString password = readSecret(QCoreApplication::translate("Cli", "Password: "));
    const AuthOutcome outcome
        = co_await call.app->authService().loginWithEmail(call.required("email"), password);
    co_return reported(outcome);
}

QCoro::Task<int> logout(Invocation call)
{
    const AuthOutcome outcome = co_await call.app->authService().logout();
    co_return reported(outcome);
}

QCoro::Task<int> whoami(Invocation call)
{
    // The vault is opened without its entries, since only the profile name and the password length
    // are needed. It must stay alive to the end of the command, because `name` below refers into
    // it.
    const auto vault = co_await openVault(call.app, Entries::NotNeeded);
    const AuthUser user = requireUser(*call.app);
    const std::optional<QString> &name = vault->profileName();
    if (call.has("json")) {
        // A missing profile name becomes a JSON null here, while the plain text output shows an
        // empty field, so only the JSON form tells a missing name from an empty one.
        printJson(QJsonObject {{QStringLiteral("uid"), user.uid}, {QStringLiteral("email"), user.email},
            {QStringLiteral("username"), name ? QJsonValue(*name) : QJsonValue()},
            {QStringLiteral("passwordLength"), vault->passwordLength()}});
    } else {
        print(stdout,
            QCoreApplication::translate(
                "Cli", "uid:             %1\ne-mail:          %2\nusername:        %3\npassword length: %4\n")
                .arg(user.uid, user.email, name.value_or(QString()))
                .arg(vault->passwordLength()));
    }
    co_return Success;
}

} // namespace

// Each row gives the name, the options that take a value, the flags, the number of positional
// arguments, the required options, the help lines and the function to run. parse() enforces all of
// these before the function is called. reset-password lists nothing as required because it needs
// one of two options, a rule the table cannot express and resetPassword() checks itself.
CommandGroup accountCommands()
{
    return {QCoreApplication::translate(
                "Cli", "\nAccounts (passwords are read from standard input, or asked for without echo):\n"),
        {
            {QStringLiteral("signup"), {QStringLiteral("email"), QStringLiteral("username")}, {}, 0,
                {QStringLiteral("email"), QStringLiteral("username")},
                {{QStringLiteral("signup --email E --username U"),
                    QCoreApplication::translate("Cli", "create an account and its profile")}},
                signup},
            {QStringLiteral("login"), {QStringLiteral("email")}, {}, 0, {QStringLiteral("email")},
                {{QStringLiteral("login --email E"), QCoreApplication::translate("Cli", "sign in")}}, login},
            {QStringLiteral("logout"), {}, {}, 0, {},
                {{QStringLiteral("logout"), QCoreApplication::translate("Cli", "sign out")}}, logout},
            {QStringLiteral("reset-password"), {QStringLiteral("email")}, {QStringLiteral("code")}, 0, {},
                {{QStringLiteral("reset-password --email E"),
                     QCoreApplication::translate("Cli", "send a password-reset mail")},
                    {QStringLiteral("reset-password --code"),
                        QCoreApplication::translate("Cli",
                            "set a new password with the mail's code (both read\n"
                            "from standard input, or asked for without echo)")}},
                resetPassword},
            {QStringLiteral("whoami"), {}, {QStringLiteral("json")}, 0, {},
                {{QStringLiteral("whoami [--json]"),
                    QCoreApplication::translate("Cli", "the signed-in user")}},
                whoami},
        }};
}

} // namespace Cli
