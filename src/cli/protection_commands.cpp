// quillbox-cli vault ...: protection with a passphrase that never leaves this device.

#include "cli/cli.h"
#include "cli/cli_support.h"
#include "platform/terminal.h"
#include "services/vault_protection.h"

namespace Cli {

namespace {

// An explicit yes: typed at the terminal, or --yes where there is none to ask at.
void confirm(const Invocation &call, const QString &question)
{
    if (call.has("yes"))
        return;
    if (!Terminal::isInteractive(stdin))
        throw Stop {Failure, QStringLiteral("not confirmed; run it at a terminal, or add --yes")};
    print(stderr, question + QStringLiteral(" Type yes to go on: "));
    const std::optional<QString> answer = Terminal::readLine();
    if (!answer || answer->trimmed() != QLatin1StringView("yes"))
        throw Stop {Failure, QStringLiteral("not confirmed; nothing was changed")};
}

} // namespace

QCoro::Task<int> vault(Invocation call)
{
    requireUser(*call.app);
    const QString uid = call.app->auth().currentUser()->uid;
    VaultProtection protection(call.app->store(), call.app->knownVaults());
    const QString &action = call.positional.first();
    const QStringList actions {QStringLiteral("status"), QStringLiteral("protect"),
        QStringLiteral("unprotect"), QStringLiteral("change-passphrase"), QStringLiteral("recover"),
        QStringLiteral("accept-unprotected")};
    if (!actions.contains(action))
        throw Stop {Usage, QStringLiteral("vault takes one of: %1").arg(actions.join(QStringLiteral(", ")))};
    if (action == actions[5]) {
        // The one way past a vault this device saw protected and the store now shows without
        // protection: the user says it was turned off elsewhere on purpose.
        try {
            co_await protection.status(uid);
            throw Stop {
                Failure, QStringLiteral("nothing to accept: this device knows the vault as it stands")};
        } catch (const ProtectionChanged &) { }
        confirm(call,
            QStringLiteral("The store shows this vault without the protection this device saw. Accept that "
                           "it was turned off elsewhere, and store new entries readable to whoever can read "
                           "the store?"));
        co_await protection.acceptUnprotected(uid);
        print(stderr, QStringLiteral("This device no longer expects the vault to be protected.\n"));
        co_return Success;
    }
    const VaultProtection::Status status = co_await protection.status(uid);

    if (action == actions[0]) {
        print(stdout, status.isProtected ? QStringLiteral("protected\n") : QStringLiteral("not protected\n"));
        if (status.migration != VaultProtection::Migration::None)
            print(stdout,
                QStringLiteral("a change of protection was cut short; it finishes at the next unlock\n"));
        co_return Success;
    }
    if (action == actions[1]) {
        if (status.isProtected)
            throw Stop {Failure, QStringLiteral("the vault is already protected")};
        const QString passphrase
            = readNewPassphrase(QStringLiteral("New passphrase: "), call.app->auth().currentUser()->email);
        const VaultProtection::Protection on = co_await protection.protect(uid, passphrase);
        print(stderr,
            QStringLiteral("Your recovery code (shown once; keep it where you keep important papers;\n"
                           "without it and the passphrase the vault cannot be opened):\n"));
        print(stdout, on.recoveryCode + u'\n');
        const VaultProtection::Progress progress = progressLine(QStringLiteral("Rewriting the entries"));
        co_await protection.resume(uid, on.key, progress);
        endProgress();
        print(stderr, QStringLiteral("The vault is protected.\n"));
        co_return Success;
    }
    if (!status.isProtected)
        throw Stop {Failure, QStringLiteral("the vault is not protected")};
    if (action == actions[2]) {
        const VaultProtection::Key key = co_await unlockWithPassphrase(protection, uid);
        confirm(call,
            QStringLiteral("Turn protection off? Every entry is rewritten readable to whoever can read the "
                           "store."));
        const VaultProtection::Progress progress = progressLine(QStringLiteral("Rewriting the entries"));
        co_await protection.unprotect(uid, key, progress);
        endProgress();
        print(stderr, QStringLiteral("The vault is no longer protected.\n"));
        co_return Success;
    }
    VaultProtection::Key key;
    if (action == actions[3]) {
        key = co_await unlockWithPassphrase(protection, uid);
    } else {
        const QString code
            = readSecret(QStringLiteral("Recovery code: "), false, QStringLiteral("recovery code"));
        key = co_await protection.unlockWithRecoveryCode(uid, code);
        if (!key)
            throw Stop {Failure, QStringLiteral("the recovery code is wrong")};
    }
    const QString passphrase
        = readNewPassphrase(QStringLiteral("New passphrase: "), call.app->auth().currentUser()->email);
    // A change cut short is finished first: one that was turning protection off leaves no
    // passphrase to change.
    const bool stillProtected = (co_await finishChange(protection, uid, key, status)).isProtected;
    if (!stillProtected) {
        print(stderr,
            QStringLiteral("Turning protection off had been cut short and is now finished: the vault is no "
                           "longer protected.\n"));
        co_return Success;
    }
    co_await protection.changePassphrase(uid, key, passphrase);
    print(stderr, QStringLiteral("The passphrase is changed.\n"));
    co_return Success;
}

} // namespace Cli
