#include "cli/cli.h"

#include "app/default_app.h"
#include "cli/entry_output.h"
#include "platform/app_paths.h"
#include "platform/crypto/cipher.h"
#include "platform/formats/private_file.h"
#include "platform/terminal.h"
#include "providers/field_rules.h"
#include "providers/password_provider.h"
#include "providers/transfer/import_formats.h"
#include "providers/transfer/vault_backup.h"
#include "providers/transfer/vault_export.h"
#include "providers/transfer/vault_import.h"
#include "services/auth_service.h"
#include "services/db_service.h"
#include "services/vault_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>

#include <cstdio>
#include <functional>

namespace Cli {

namespace {

// A failure of the command: one line for standard error, and the exit status.
struct Stop {
    int code;
    QString message;
};

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void printJson(const QJsonValue &value)
{
    const QJsonDocument doc
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    print(stdout, Terminal::printableJson(QString::fromUtf8(doc.toJson(QJsonDocument::Indented))));
}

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
        {QStringLiteral("vault"), {{}, {}, 1}},
        {QStringLiteral("import"),
            {{QStringLiteral("format")}, {QStringLiteral("dry-run"), QStringLiteral("no-icons")}, 1}},
        {QStringLiteral("export"),
            {{QStringLiteral("format")}, {QStringLiteral("force")}, 1, {QStringLiteral("format")}}},
    };
    return table;
}

struct Invocation {
    DefaultApp *app = nullptr; // put together by run() for the command
    QString dataDir;
    QString command;
    QHash<QString, QString> values;
    QSet<QString> flags;
    QStringList positional;

    bool has(const char *name) const { return flags.contains(QLatin1StringView(name)); }
    std::optional<QString> value(const char *name) const
    {
        const auto it = values.find(QLatin1StringView(name));
        return it == values.end() ? std::nullopt : std::optional<QString>(*it);
    }
};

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

// A failed write, with the store's reason when it gave one (a full disk, say).
QString notSaved(DefaultApp &app)
{
    const QString why = app.db().lastError();
    return QStringLiteral("the entry could not be saved")
        + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
}

// A secret from standard input: prompted for without echo on a terminal (twice when it is to
// be confirmed), else one line. `what` names it in errors.
QString readSecret(
    const QString &prompt, bool confirm = false, const QString &what = QStringLiteral("password"))
{
    if (!Terminal::isInteractive(stdin)) {
        const std::optional<QString> line = Terminal::readLine();
        if (!line)
            throw Stop {Failure, QStringLiteral("no %1 on standard input").arg(what)};
        return *line;
    }
    const std::optional<QString> secret = Terminal::readSecret(prompt);
    if (!secret)
        throw Stop {Failure, QStringLiteral("no %1 given").arg(what)};
    if (confirm) {
        const std::optional<QString> again = Terminal::readSecret(QStringLiteral("Repeat it: "));
        if (!again || *again != *secret)
            throw Stop {Failure, QStringLiteral("the two %1s differ").arg(what)};
    }
    return *secret;
}

const QString kPassphrase = QStringLiteral("passphrase");

void requireUser(const DefaultApp &app)
{
    if (!app.auth().currentUser())
        throw Stop {Failure, QStringLiteral("not signed in; run quillbox-cli login")};
}

// Shows a line on standard error while it exists, when that is a terminal.
class Progress
{
public:
    explicit Progress(const QString &text)
        : m_shown(Terminal::isInteractive(stderr))
    {
        if (m_shown)
            print(stderr, text);
    }
    ~Progress()
    {
        if (m_shown)
            print(stderr, QStringLiteral("\r\033[K"));
    }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

private:
    bool m_shown;
};

QString unreadableCount(int count)
{
    return count == 1 ? QStringLiteral("1 entry could not be read")
                      : QStringLiteral("%1 entries could not be read").arg(count);
}

// Shows how far long work has come ("Importing: 250 of 600"), on standard error when it is a
// terminal; endProgress() clears the line.
std::function<void(qsizetype, qsizetype)> progressLine(const QString &what)
{
    if (!Terminal::isInteractive(stderr))
        return {};
    return [what](qsizetype done, qsizetype total) {
        print(stderr, QStringLiteral("\r\033[K%1: %2 of %3").arg(what).arg(done).arg(total));
    };
}

void endProgress()
{
    if (Terminal::isInteractive(stderr))
        print(stderr, QStringLiteral("\r\033[K"));
}

// Finishes a change of protection that was cut short (a crash, a kill, a lost connection).
// Every entry reads in both formats, so a change that fails again does not stop the command:
// it is tried again next time. Answers whether the vault is still protected afterwards
// (finishing a change that turned protection off leaves it unprotected).
QCoro::Task<bool> finishChange(
    VaultProtection &protection, QString uid, VaultProtection::Key key, VaultProtection::Status status)
{
    if (!status.migration)
        co_return status.isProtected;
    const VaultProtection::Progress progress = progressLine(QStringLiteral("Rewriting the entries"));
    const VaultProtection::Finished finished = co_await protection.finish(uid, key, progress);
    endProgress();
    if (finished.failure)
        print(stderr,
            QStringLiteral("A change of protection that was cut short could not be finished (%1); it is "
                           "tried again next time.\n")
                .arg(Terminal::printable(*finished.failure)));
    co_return finished.isProtected;
}

// The vault key of a protected vault, by the passphrase read first; a wrong one stops the
// command.
QCoro::Task<VaultProtection::Key> unlockWithPassphrase(VaultProtection &protection, QString uid)
{
    const QString passphrase = readSecret(QStringLiteral("Passphrase: "), false, kPassphrase);
    VaultProtection::Key key = co_await protection.unlock(uid, passphrase);
    if (!key)
        throw Stop {Failure, QStringLiteral("the passphrase is wrong")};
    co_return key;
}

// A protected vault is opened with the passphrase before its entries are read or written.
QCoro::Task<> unlockIfProtected(DefaultApp *app)
{
    const QString uid = app->auth().currentUser()->uid;
    VaultProtection protection(app->store());
    const VaultProtection::Status status = co_await protection.status(uid);
    if (!status.isProtected)
        co_return;
    const VaultProtection::Key key = co_await unlockWithPassphrase(protection, uid);
    const bool stillProtected = co_await finishChange(protection, uid, key, status);
    if (stillProtected)
        app->db().setVaultKey(key);
}

enum class Entries { NotNeeded, Needed };

// The loaded vault of the signed-in user. A command that works on the entries opens a
// protected vault first, and stops when they could not be loaded, rather than take a failed
// load for an empty vault.
QCoro::Task<std::unique_ptr<PasswordProvider>> openVault(DefaultApp *app, Entries entries = Entries::Needed)
{
    requireUser(*app);
    if (entries == Entries::Needed)
        co_await unlockIfProtected(app);
    auto vault = std::make_unique<PasswordProvider>(app->db(), app->auth());
    co_await vault->waitUntilLoaded();
    if (entries == Entries::Needed && vault->loadError())
        throw Stop {Failure, QStringLiteral("the vault could not be loaded: ") + *vault->loadError()};
    co_return vault;
}

// The entry with this id, or the one entry whose id starts with it.
const PasswordModel &findEntry(const PasswordProvider &vault, const QString &id)
{
    const PasswordModel *found = nullptr;
    for (const PasswordModel &entry : vault.passwords()) {
        if (entry.id == id)
            return entry;
        if (!id.isEmpty() && entry.id.startsWith(id)) {
            if (found)
                throw Stop {Failure, QStringLiteral("several entries have ids starting with %1").arg(id)};
            found = &entry;
        }
    }
    if (!found)
        throw Stop {Failure,
            QStringLiteral("no entry with id %1").arg(id)
                + (vault.unreadableEntries() > 0
                        ? QStringLiteral(" (%1)").arg(unreadableCount(vault.unreadableEntries()))
                        : QString())};
    return *found;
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
        if (outcome == Success && call.app->settings().usesEmbeddedDefault())
            print(stderr,
                QStringLiteral("No mail is sent from here: the message, with its code, is in %1\n")
                    .arg(QDir(call.app->dataDir()).filePath(QStringLiteral("outbox"))));
        co_return outcome;
    }
    const QString code = readSecret(QStringLiteral("Code from the mail: "));
    const QString password = readSecret(QStringLiteral("New password: "), true);
    if (const auto problem = FieldRules::signUpPassword(password))
        throw Stop {Failure, *problem};
    try {
        co_await call.app->auth().confirmPasswordReset(code, password);
    } catch (const AuthError &error) {
        throw Stop {Failure, QStringLiteral("the code was not accepted (%1)").arg(error.message())};
    }
    print(stdout, QStringLiteral("Password changed\n"));
    co_return Success;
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

// A new passphrase: long enough, and on a terminal typed twice and told how strong it is.
QString readNewPassphrase(const QString &prompt)
{
    QString passphrase = readSecret(prompt, true, kPassphrase);
    if (const std::optional<QString> problem = FieldRules::newPassphrase(passphrase))
        throw Stop {Failure, *problem};
    if (Terminal::isInteractive(stdin))
        print(stderr, QStringLiteral("Strength: %1\n").arg(FieldRules::passphraseStrength(passphrase)));
    return passphrase;
}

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
        const QString passphrase = readNewPassphrase(QStringLiteral("New passphrase: "));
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
    const QString passphrase = readNewPassphrase(QStringLiteral("New passphrase: "));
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

QString plural(qsizetype count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1StringView(count == 1 ? one : many));
}

QCoro::Task<int> importFile(Invocation call)
{
    const QString path = call.positional.first();
    QByteArray bytes;
    try {
        bytes = ImportFormats::readFile(path);
    } catch (const ImportFormats::ImportError &error) {
        throw Stop {Failure, error.message()};
    }
    ImportFormats::Format format {};
    if (const std::optional<QString> forced = call.value("format");
        forced && *forced != QLatin1StringView("auto")) {
        const std::optional<ImportFormats::Format> named = ImportFormats::fromName(*forced);
        if (!named)
            throw Stop {Usage,
                QStringLiteral("--format takes auto, keepass-csv, keepass-xml, bitwarden-json, chrome-csv, "
                               "firefox-csv or quillbox-backup")};
        format = *named;
    } else {
        try {
            format = ImportFormats::detect(bytes);
        } catch (const ImportFormats::ImportError &error) {
            throw Stop {Failure, QStringLiteral("%1: %2; nothing was imported").arg(path, error.message())};
        }
    }
    const bool backup = format == ImportFormats::Format::QuillboxBackup;
    // Everything but a backup is checked whole before the vault is opened.
    ImportFormats::Parsed parsed;
    const auto parse = [&](QByteArrayView content) {
        try {
            parsed = ImportFormats::parse(content, format);
        } catch (const ImportFormats::ImportError &error) {
            throw Stop {Failure, QStringLiteral("%1: %2; nothing was imported").arg(path, error.message())};
        }
    };
    if (!backup)
        parse(bytes);
    auto vault = co_await openVault(call.app);
    if (backup) {
        const QString passphrase = readSecret(
            QStringLiteral("Passphrase of the backup: "), false, QStringLiteral("backup passphrase"));
        std::optional<QByteArray> plain;
        try {
            plain = co_await VaultBackup::open(bytes, passphrase);
        } catch (const ImportFormats::ImportError &error) {
            throw Stop {Failure, QStringLiteral("%1: %2").arg(path, error.message())};
        }
        if (!plain)
            throw Stop {Failure, QStringLiteral("the backup's passphrase is wrong, or the file was changed")};
        const auto wipePlain = qScopeGuard([&plain] { Crypto::wipe(*plain); });
        parse(*plain);
    }
    const VaultImport::Plan plan = VaultImport::plan(parsed, vault->passwords());
    const QString summary
        = QStringLiteral("%1 (%2): %3 to import")
              .arg(path, ImportFormats::description(format), plural(plan.entries.size(), "entry", "entries"))
        + (plan.possibleDuplicates > 0 ? QStringLiteral(
               ", %1 of them possible duplicates (same site and username, another password)")
                                             .arg(plan.possibleDuplicates)
                                       : QString())
        + (plan.skipped.isEmpty() ? QString()
                                  : QStringLiteral("; %1 skipped: %2")
                                        .arg(plan.skipped.size())
                                        .arg(VaultImport::skippedByReason(plan.skipped)))
        + u'\n';
    if (call.has("dry-run")) {
        print(stdout, summary);
        for (const VaultImport::NewEntry &entry : plan.entries)
            print(stdout,
                Terminal::printable(
                    QStringLiteral("  import  %1: %2, %3%4")
                        .arg(entry.where, entry.site, entry.username,
                            entry.possibleDuplicate ? QStringLiteral(" (possible duplicate)") : QString()))
                    + u'\n');
        for (const ImportFormats::Skipped &skipped : plan.skipped)
            print(stdout,
                Terminal::printable(
                    QStringLiteral("  skip    %1: %2%3")
                        .arg(skipped.where, skipped.reason,
                            skipped.title.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(skipped.title)))
                    + u'\n');
        co_return Success;
    }
    const PasswordProvider::ImportProgress progress = progressLine(QStringLiteral("Importing"));
    const PasswordProvider::ImportOutcome outcome = co_await vault->importEntries(plan.entries, progress);
    endProgress();
    if (outcome.error)
        throw Stop {Failure,
            QStringLiteral(
                "the import stopped after %1 of %2 entries (%3); running it again imports the rest")
                .arg(outcome.added.size())
                .arg(plan.entries.size())
                .arg(*outcome.error)};
    print(stdout,
        QStringLiteral("Imported %1").arg(plural(outcome.added.size(), "entry", "entries"))
            + (plan.possibleDuplicates > 0
                    ? QStringLiteral(" (%1 possible duplicates)").arg(plan.possibleDuplicates)
                    : QString())
            + (plan.skipped.isEmpty()
                    ? QString()
                    : QStringLiteral("; skipped %1").arg(VaultImport::skippedByReason(plan.skipped)))
            + u'\n');
    // The entries are in; their icons follow, and an interrupted lookup loses nothing.
    const QStringList &needIcons = outcome.withoutIcon;
    if (!call.has("no-icons") && !needIcons.isEmpty()) {
        Progress looking(
            QStringLiteral("Looking up the icons of %1 (the entries are in: Ctrl+C stops only this)...")
                .arg(plural(needIcons.size(), "entry", "entries")));
        co_await vault->fetchMissingIcons(needIcons);
    }
    co_return Success;
}

QCoro::Task<int> exportFile(Invocation call)
{
    const QString path = call.positional.first();
    const QString format = *call.value("format");
    const QStringList formats {
        QStringLiteral("csv"), QStringLiteral("keepass-xml"), QStringLiteral("backup")};
    if (!formats.contains(format))
        throw Stop {Usage, QStringLiteral("--format takes csv, keepass-xml or backup")};
    const PrivateFile::Existing existing
        = call.has("force") ? PrivateFile::Existing::Replace : PrivateFile::Existing::Keep;
    if (existing == PrivateFile::Existing::Keep && QFileInfo::exists(path))
        throw Stop {Failure, QStringLiteral("%1 already exists; --force replaces it").arg(path)};
    auto vault = co_await openVault(call.app);
    QByteArray bytes;
    if (format == formats[2]) {
        const QString passphrase = readNewPassphrase(QStringLiteral("Passphrase for the backup: "));
        QByteArray plain = VaultExport::backupJson(vault->passwords());
        bytes = co_await VaultBackup::seal(plain, passphrase);
        Crypto::wipe(plain);
    } else {
        print(stderr, QStringLiteral("Warning: %1 will hold your passwords in the clear.\n").arg(path));
        try {
            bytes = format == formats[0] ? VaultExport::chromeCsv(vault->passwords())
                                         : VaultExport::keepassXml(vault->passwords());
        } catch (const VaultExport::ExportError &error) {
            throw Stop {Failure, error.message() + QStringLiteral("; nothing was written")};
        }
    }
    if (vault->unreadableEntries() > 0)
        print(stderr,
            unreadableCount(vault->unreadableEntries())
                + (vault->unreadableEntries() == 1 ? QStringLiteral(" and is not in the export\n")
                                                   : QStringLiteral(" and are not in the export\n")));
    const std::optional<QString> failure = PrivateFile::write(path, bytes, existing);
    Crypto::wipe(bytes);
    if (failure)
        throw Stop {Failure,
            *failure
                + (failure->endsWith(QLatin1StringView("already exists"))
                        ? QStringLiteral("; --force replaces it")
                        : QString())};
    print(stderr,
        QStringLiteral("Exported %1 to %2\n")
            .arg(plural(vault->passwords().size(), "entry", "entries"), path));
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
