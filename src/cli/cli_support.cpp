// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_support.h"

#include "cli/cli.h"
#include "platform/terminal.h"
#include "providers/forms/field_rules.h"
#include "providers/health/password_strength.h"
#include "services/auth_service.h"
#include "services/db_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Cli {

// Gathers the steps that command handlers share: printing, reading secrets, opening the vault and
// finding an entry in it. A step that cannot go on throws Stop with an exit status and a message,
// so callers carry on without checking. openVault() wants a signed-in user, unlocks a protected
// vault by way of unlockIfProtected(), unlockWithPassphrase() and unlockReporting(), then waits
// for the load. Secrets come from one standard input in the order of the calls, so a protected
// vault's passphrase is read before whatever a command reads after openVault(). Progress and
// warnings go to standard error, which leaves standard output to results.
QString Invocation::required(const char *name) const
{
    const std::optional<QString> given = value(name);
    if (!given)
        throw Stop {
            Usage, QCoreApplication::translate("Cli", "%1 needs --%2").arg(command, QLatin1StringView(name))};
    return *given;
}

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Flushed on each call, so that texts sent to standard output and standard error come out in
    // the order they were printed.
    std::fflush(stream);
}

void printJson(const QJsonValue &value)
{
    // Only arrays and objects can be printed: toObject() turns a plain string or number into an
    // empty object.
    const QJsonDocument doc
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    print(stdout, Terminal::printableJson(QString::fromUtf8(doc.toJson(QJsonDocument::Indented))));
}

QString notSaved(const Error &error)
{
    const QString &why = error.message;
    return QCoreApplication::translate("Cli", "the entry could not be saved")
        + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
}

QString readSecret(const QString &prompt, bool confirm, const QString &name)
{
    // `name` is still the source text, only marked for translation. It is looked up here, at the
    // time of use, because constants such as kPassphrase are set before main() can install a
    // translator.
    const QString what = QCoreApplication::translate("Cli", name.toUtf8().constData());
    // Input that is not a terminal gets no prompt and no confirmation. Each call takes one line,
    // so a script gives several secrets on successive lines.
    if (!Terminal::isInteractive(stdin)) {
        const std::optional<QString> line = Terminal::readLine();
        if (!line)
            throw Stop {Failure, QCoreApplication::translate("Cli", "no %1 on standard input").arg(what)};
        return *line;
    }
    const std::optional<QString> secret = Terminal::readSecret(prompt);
    if (!secret)
        throw Stop {Failure, QCoreApplication::translate("Cli", "no %1 given").arg(what)};
    if (confirm) {
        const std::optional<QString> again
            = Terminal::readSecret(QCoreApplication::translate("Cli", "Repeat it: "));
        // A second entry that was not given counts as one that differs.
        if (!again || *again != *secret)
            throw Stop {Failure, QCoreApplication::translate("Cli", "the two %1s differ").arg(what)};
    }
    return *secret;
}

AuthUser requireUser(const DefaultApp &app)
{
    const std::optional<AuthUser> user = app.auth().currentUser();
    if (!user)
        throw Stop {Failure, QCoreApplication::translate("Cli", "not signed in; run quillbox-cli login")};
    return *user;
}

QString unreadableCount(int count)
{
    // Only exactly 1 takes the singular; 0 gives "0 entries could not be read".
    return count == 1 ? QCoreApplication::translate("Cli", "1 entry could not be read")
                      : QCoreApplication::translate("Cli", "%1 entries could not be read").arg(count);
}

std::function<void(qsizetype, qsizetype)> progressLine(const QString &what)
{
    // The empty function means that no progress is shown. Code that calls the result itself must
    // test it first, since calling an empty std::function throws.
    if (!Terminal::isInteractive(stderr))
        return {};
    return [what](qsizetype done, qsizetype total) {
        print(stderr,
            QStringLiteral("\r\033[K")
                + QCoreApplication::translate("Cli", "%1: %2 of %3").arg(what).arg(done).arg(total));
    };
}

void endProgress()
{
    if (Terminal::isInteractive(stderr))
        print(stderr, QStringLiteral("\r\033[K"));
}

namespace {

// The three conditions are tested independently, so one change can print several messages; when
// none holds, nothing is printed.
void reportChange(const VaultProtection::Finished &finished)
{
    if (finished.failure)
        print(stderr,
            QCoreApplication::translate("Cli",
                "A change of protection that was cut short could not be finished (%1); it is "
                "tried again next time.\n")
                .arg(Terminal::printable(*finished.failure)));
    if (finished.resumed.unprotectingElsewhere)
        print(stderr,
            QCoreApplication::translate("Cli",
                "Turning protection off was begun on another device. It is finished here only "
                "by quillbox-cli vault unprotect; until then the entries it rewrote are not "
                "shown.\n"));
    if (finished.resumed.markRefused)
        print(stderr,
            QCoreApplication::translate("Cli",
                "The store says a change of protection is under way, but not in a form written "
                "with this vault's key: it is ignored, and nothing was rewritten.\n"));
}

} // namespace

QCoro::Task<bool> unlockReporting(
    VaultSession &session, VaultProtection::Status status, Unlock by, QString secret)
{
    // (With no change under way the unlock only records the vault as known to this device.)
    const VaultProtection::Progress progress = status.migration == VaultProtection::Migration::None
        ? VaultProtection::Progress()
        : progressLine(QCoreApplication::translate("Cli", "Rewriting the entries"));
    // Connected before the unlock starts, because the outcome of a resumed change arrives by this
    // signal, while the unlock itself only answers whether the vault opened.
    const QMetaObject::Connection reporting = QObject::connect(&session, &VaultSession::changeFinished,
        &session, [progress](const VaultProtection::Finished &finished) {
            // The progress line is cleared first, or the report would run on behind a text like
            // "Rewriting the entries: 250 of 600".
            if (progress)
                endProgress();
            reportChange(finished);
        });
    bool opened = false;
    try {
        if (by == Unlock::ByRecoveryCode)
            opened = co_await session.unlockWithRecoveryCode(secret, progress);
        else
            opened = co_await session.unlock(secret, progress);
    } catch (...) {
        // Both ways out disconnect. Otherwise a second unlock on the same session would report its
        // change twice.
        QObject::disconnect(reporting);
        throw;
    }
    QObject::disconnect(reporting);
    co_return opened;
}

QCoro::Task<> unlockWithPassphrase(VaultSession &session, VaultProtection::Status status)
{
    const QString passphrase
        = readSecret(QCoreApplication::translate("Cli", "Passphrase: "), false, kPassphrase);
    const bool opened = co_await unlockReporting(session, status, Unlock::ByPassphrase, passphrase);
    if (!opened)
        throw Stop {Failure, QCoreApplication::translate("Cli", "the passphrase is wrong")};
}

QCoro::Task<> unlockIfProtected(DefaultApp *app)
{
    VaultSession session(app->db(), app->knownVaults(), app->auth());
    const VaultProtection::Status status = co_await session.check();
    if (status.isProtected)
        co_await unlockWithPassphrase(session, status);
}

QCoro::Task<std::unique_ptr<PasswordProvider>> openVault(DefaultApp *app, Entries entries)
{
    requireUser(*app);
    // Done before the provider below is made, so that it loads from a vault already unlocked.
    if (entries == Entries::Needed)
        co_await unlockIfProtected(app);
    // A command that does not work on the entries reads the profile alone.
    auto vault = entries == Entries::Needed
        ? std::make_unique<PasswordProvider>(app->db(), app->auth())
        : std::make_unique<PasswordProvider>(app->db(), app->auth(), PasswordProvider::ProfileOnly {});
    co_await vault->waitUntilLoaded();
    // With Entries::NotNeeded a load error is passed over, so a command that needs only the
    // profile still runs.
    if (const std::optional<QString> &failed = vault->loadError(); entries == Entries::Needed && failed)
        throw Stop {Failure, QCoreApplication::translate("Cli", "the vault could not be loaded: ") + *failed};
    co_return vault;
}

// The result refers to an element of vault.passwords(), so copy what is needed before a call that
// changes the list, as remove() does with the id.
const PasswordModel &findEntry(const PasswordProvider &vault, const QString &id)
{
    const PasswordModel *found = nullptr;
    for (const PasswordModel &entry : vault.passwords()) {
        if (entry.id == id)
            return entry;
        // Every string starts with the empty one, so without the isEmpty() test an empty id would
        // pick the sole entry of a vault, even for rm.
        if (!id.isEmpty() && entry.id.startsWith(id)) {
            // With the ids a1f0 and a1c7, "a1" stops here while "a1f" goes on to find the first.
            if (found)
                throw Stop {Failure,
                    QCoreApplication::translate("Cli", "several entries have ids starting with %1").arg(id)};
            found = &entry;
        }
    }
    // The count of unreadable entries is added because the wanted one may be among them.
    if (!found)
        throw Stop {Failure,
            QCoreApplication::translate("Cli", "no entry with id %1").arg(id)
                + (vault.unreadableEntries() > 0
                        ? QStringLiteral(" (%1)").arg(unreadableCount(vault.unreadableEntries()))
                        : QString())};
    return *found;
}

QString readNewPassphrase(const QString &prompt, const QString &email)
{
    QString passphrase = readSecret(prompt, true, kPassphrase);
    if (const std::optional<QString> problem = FieldRules::newPassphrase(passphrase))
        throw Stop {Failure, *problem};
    // The strength is only told; what refuses a passphrase is the newPassphrase() rule above,
    // which applies to piped input too.
    if (Terminal::isInteractive(stdin))
        print(stderr,
            QCoreApplication::translate("Cli", "Strength: %1\n")
                .arg(PasswordStrength::name(
                    PasswordStrength::estimate(passphrase, PasswordStrength::userWords(std::nullopt, email))
                        .level)));
    return passphrase;
}

QString plural(qsizetype count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(
        QCoreApplication::translate("Cli", count == 1 ? one : many));
}

QString entryCount(qsizetype count)
{
    return plural(count, QT_TRANSLATE_NOOP("Cli", "entry"), QT_TRANSLATE_NOOP("Cli", "entries"));
}

} // namespace Cli
