// quillbox-cli vault ...: protection with a passphrase that never leaves this device.

#include "cli/cli.h"
#include "cli/cli_support.h"
#include "platform/terminal.h"
#include "services/vault_protection.h"

namespace Cli {

QCoro::Task<int> vault(Invocation call)
{
    requireUser(*call.app);
    const QString uid = call.app->auth().currentUser()->uid;
    VaultProtection protection(call.app->store());
    const QString &action = call.positional.first();
    const QStringList actions {QStringLiteral("status"), QStringLiteral("protect"),
        QStringLiteral("unprotect"), QStringLiteral("change-passphrase"), QStringLiteral("recover")};
    if (!actions.contains(action))
        throw Stop {Usage, QStringLiteral("vault takes one of: %1").arg(actions.join(QStringLiteral(", ")))};
    const VaultProtection::Status status = co_await protection.status(uid);

    if (action == actions[0]) {
        print(stdout, status.isProtected ? QStringLiteral("protected\n") : QStringLiteral("not protected\n"));
        if (status.migration)
            print(stdout,
                QStringLiteral("turning protection %1 was cut short; it finishes at the next unlock\n")
                    .arg(*status.migration == QLatin1StringView("protect") ? QStringLiteral("on")
                                                                           : QStringLiteral("off")));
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
    const bool stillProtected = co_await finishChange(protection, uid, key, status);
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
