// SPDX-License-Identifier: GPL-3.0-or-later
// quillbox-cli vault ...: protection with a passphrase that never leaves this device.

#include "cli/cli.h"
#include "cli/command_table.h"
#include "platform/terminal.h"
#include "services/vault_protection.h"
#include "services/vault_session.h"

#include <QCoreApplication>

namespace Cli {

namespace {

// An explicit yes: typed at the terminal, or --yes where there is none to ask at.
void confirm(const Invocation &call, const QString &question)
{
    // With --yes the question is not even printed.
    if (call.has("yes"))
        return;
    // A "yes" piped into stdin does not count: without a terminal the flag is the only way to
    // agree, and the command stops before it prints a question nobody would see.
    if (!Terminal::isInteractive(stdin))
        throw Stop {
            Failure, QCoreApplication::translate("Cli", "not confirmed; run it at a terminal, or add --yes")};
    print(stderr, question + QCoreApplication::translate("Cli", " Type yes to go on: "));
    const std::optional<QString> answer = Terminal::readLine();
    // Surrounding spaces are ignored but case is not: " yes " passes, while "y", "Yes" and an end
    // of input are refusals. The word stays "yes" in every language, so a translated prompt must
    // still ask for it.
    if (!answer || answer->trimmed() != QLatin1StringView("yes"))
        throw Stop {Failure, QCoreApplication::translate("Cli", "not confirmed; nothing was changed")};
}

// Runs the action named by the one positional argument. The order of the blocks matters:
// accept-unprotected comes before the session check, status and protect work from that check, and
// the remaining actions share the demand for a protected vault and unlock it first.
QCoro::Task<int> vault(Invocation call)
{
    const AuthUser user = requireUser(*call.app);
    // A reference into user, which therefore has to stay a local of this coroutine for as long as
    // uid is used.
    const QString &uid = user.uid;
    VaultSession session(call.app->db(), call.app->knownVaults(), call.app->auth());
    const QString &action = call.positional.first();
    // The blocks below pick an action by its index here, from 0 for status to 5 for
    // accept-unprotected, so reordering the list would silently swap what the commands do.
    // "recover" (4) has no comparison of its own: it is what remains in the last else.
    const QStringList actions {QStringLiteral("status"), QStringLiteral("protect"),
        QStringLiteral("unprotect"), QStringLiteral("change-passphrase"), QStringLiteral("recover"),
        QStringLiteral("accept-unprotected")};
    if (!actions.contains(action))
        throw Stop {Usage,
            QCoreApplication::translate("Cli", "vault takes one of: %1")
                .arg(actions.join(QStringLiteral(", ")))};
    if (action == actions[5]) {
        // The one way past a vault this device saw protected and the store now shows without
        // protection: the user says it was turned off elsewhere on purpose.
        VaultProtection protection(call.app->db(), call.app->knownVaults());
        // Here the exception is the expected answer and the status itself is not used. The flag
        // carries it out of the handler because C++ does not allow co_await inside a catch block.
        bool changed = false;
        try {
            co_await protection.status(uid);
        } catch (const ProtectionChanged &) {
            changed = true;
        }
        // Without a detected change there is nothing to agree to, so the acceptance cannot be
        // given in advance.
        if (!changed)
            throw Stop {Failure,
                QCoreApplication::translate(
                    "Cli", "nothing to accept: this device knows the vault as it stands")};
        confirm(call,
            QCoreApplication::translate("Cli",
                "The store shows this vault without the protection this device saw. Accept that "
                "it was turned off elsewhere, and store new entries readable to whoever can read "
                "the store?"));
        co_await protection.acceptUnprotected(uid);
        print(stderr,
            QCoreApplication::translate("Cli", "This device no longer expects the vault to be protected.\n"));
        co_return Success;
    }
    // Describes the vault before any unlock. An unlock can finish a change that was cut short, so
    // the code after one asks session.isProtected() instead of this value.
    const VaultProtection::Status status = co_await session.check();

    if (action == actions[0]) {
        print(stdout,
            status.isProtected ? QCoreApplication::translate("Cli", "protected\n")
                               : QCoreApplication::translate("Cli", "not protected\n"));
        // Printed in addition to the state above. The command succeeds either way, so scripts have
        // to read the text, not the exit code.
        if (status.migration != VaultProtection::Migration::None)
            print(stdout,
                QCoreApplication::translate(
                    "Cli", "a change of protection was cut short; it finishes at the next unlock\n"));
        co_return Success;
    }
    if (action == actions[1]) {
        if (status.isProtected)
            throw Stop {Failure, QCoreApplication::translate("Cli", "the vault is already protected")};
        const QString passphrase
            = readNewPassphrase(QCoreApplication::translate("Cli", "New passphrase: "), user.email);
        // Protecting takes two steps: this one yields the recovery code, and finishProtecting()
        // below rewrites the entries. The code is printed between them, so an interruption during
        // the long rewrite finds the user already holding it.
        const std::optional<QString> code = co_await session.protect(passphrase);
        // None only when a lock came first, and nothing in this command locks the session.
        if (!code)
            throw Stop {Failure,
                QCoreApplication::translate(
                    "Cli", "the vault was locked before its recovery code could be shown")};
        print(stderr,
            QCoreApplication::translate("Cli",
                "Your recovery code (shown once; keep it where you keep important papers;\n"
                "without it and the passphrase the vault cannot be opened):\n"));
        // Only the code goes to stdout and the explanation to stderr, so redirecting the output
        // captures the code alone.
        print(stdout, *code + u'\n');
        const VaultProtection::Progress progress
            = progressLine(QCoreApplication::translate("Cli", "Rewriting the entries"));
        co_await session.finishProtecting(progress);
        endProgress();
        print(stderr, QCoreApplication::translate("Cli", "The vault is protected.\n"));
        co_return Success;
    }
    // Guards unprotect, change-passphrase and recover alike, before any secret is asked for.
    if (!status.isProtected)
        throw Stop {Failure, QCoreApplication::translate("Cli", "the vault is not protected")};
    const QString offFinished = QCoreApplication::translate("Cli",
        "Turning protection off had been cut short and is now finished: the vault is no "
        "longer protected.\n");
    if (action == actions[2]) {
        co_await unlockWithPassphrase(session, status);
        // The unlock itself may have completed an earlier, interrupted unprotect. The wish is then
        // already fulfilled, so there is no question and no second rewrite.
        if (!session.isProtected()) {
            print(stderr, offFinished);
            co_return Success;
        }
        // Asked after the unlock, when it is certain that there is still protection to turn off.
        confirm(call,
            QCoreApplication::translate("Cli",
                "Turn protection off? Every entry is rewritten readable to whoever can read the "
                "store."));
        const VaultProtection::Progress progress
            = progressLine(QCoreApplication::translate("Cli", "Rewriting the entries"));
        co_await session.unprotectUnlocked(progress);
        endProgress();
        print(stderr, QCoreApplication::translate("Cli", "The vault is no longer protected.\n"));
        co_return Success;
    }
    // change-passphrase and recover differ only in how they unlock the session. Both then go on to
    // read and set a new passphrase.
    if (action == actions[3]) {
        co_await unlockWithPassphrase(session, status);
    } else {
        const QString code = readSecret(QCoreApplication::translate("Cli", "Recovery code: "), false,
            QCoreApplication::translate("Cli", "recovery code"));
        const bool opened = co_await unlockReporting(session, status, Unlock::ByRecoveryCode, code);
        // Stops here, so a new passphrase is requested only once the code has opened the vault.
        if (!opened)
            throw Stop {Failure, QCoreApplication::translate("Cli", "the recovery code is wrong")};
    }
    // A change cut short was finished by the unlock: one that was turning protection off leaves
    // no passphrase to change.
    if (!session.isProtected()) {
        print(stderr, offFinished);
        co_return Success;
    }
    const QString passphrase
        = readNewPassphrase(QCoreApplication::translate("Cli", "New passphrase: "), user.email);
    // Works on the session unlocked above, which is why the old passphrase or recovery code is not
    // passed again.
    co_await session.changeUnlockedPassphrase(passphrase);
    print(stderr, QCoreApplication::translate("Cli", "The passphrase is changed.\n"));
    co_return Success;
}

} // namespace

// The actions are not commands of their own: vault() tells them apart, so a help line here does
// not make an action work. The "yes" flag must keep the name that confirm() looks up.
CommandGroup protectionCommands()
{
    return {
        QCoreApplication::translate("Cli", "\nProtection with a passphrase that never leaves this device:\n"),
        {
            {QStringLiteral("vault"), {}, {QStringLiteral("yes")}, 1, {},
                {{QStringLiteral("vault status"),
                     QCoreApplication::translate("Cli", "whether the vault is protected")},
                    {QStringLiteral("vault protect"),
                        QCoreApplication::translate("Cli",
                            "protect it: reads a new passphrase, prints the\n"
                            "recovery code once, and rewrites every entry")},
                    {QStringLiteral("vault unprotect"),
                        QCoreApplication::translate("Cli", "back to unprotected (reads the passphrase)")},
                    {QStringLiteral("vault change-passphrase"),
                        QCoreApplication::translate("Cli", "reads the passphrase, then the new one")},
                    {QStringLiteral("vault recover"),
                        QCoreApplication::translate(
                            "Cli", "reads the recovery code, then a new passphrase")}},
                vault},
        }};
}

} // namespace Cli
