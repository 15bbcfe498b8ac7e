// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the command groups of quillbox-cli share: the parsed command line, output, secrets read
// from standard input, progress on a terminal, and opening the signed-in user's vault.

#include "app/default_app.h"
#include "platform/terminal.h"
#include "providers/vault/password_provider.h"
#include "services/vault_protection.h"
#include "services/vault_session.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace Cli {

// A failure of the command: one line for standard error, and the exit status.
struct Stop {
    int code;
    QString message;
};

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
    // An option the command's row marks required: the parser has stopped a command line
    // without it already, with the same words.
    QString required(const char *name) const;
};

void print(std::FILE *stream, const QString &text);
void printJson(const QJsonValue &value);

inline const QString kPassphrase = QStringLiteral(QT_TRANSLATE_NOOP("Cli", "passphrase"));

// A failed write, with the store's reason when it gave one (a full disk, say).
QString notSaved(const Error &error);
// A secret from standard input: prompted for without echo on a terminal (twice when it is to
// be confirmed), else one line. `what` names it in errors (a text of the "Cli" context).
QString readSecret(const QString &prompt, bool confirm = false,
    const QString &what = QStringLiteral(QT_TRANSLATE_NOOP("Cli", "password")));
// A new passphrase: long enough, and on a terminal typed twice and told how strong it is (the
// account's e-mail counting against it).
QString readNewPassphrase(const QString &prompt, const QString &email);
// The signed-in user; stops the command when nobody is signed in.
AuthUser requireUser(const DefaultApp &app);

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

QString unreadableCount(int count);
// "1 entry", "2 entries": callers mark `one` and `many` with QT_TRANSLATE_NOOP("Cli", ...), so
// that lupdate finds them.
QString plural(qsizetype count, const char *one, const char *many);
QString entryCount(qsizetype count);
// Shows how far long work has come ("Importing: 250 of 600"), on standard error when it is a
// terminal; endProgress() clears the line.
std::function<void(qsizetype, qsizetype)> progressLine(const QString &what);
void endProgress();

// Unlocks the session's protected vault with the passphrase read first; a wrong one stops the
// command. A change of protection that was cut short (a crash, a kill, a lost connection) is
// finished first when the profile's mark allows it, with what was not finished said on standard
// error; one that fails again does not stop the command: it is tried again next time. Finishing
// a change that turned protection off here leaves the vault unprotected (session.isProtected()).
QCoro::Task<> unlockWithPassphrase(VaultSession &session, VaultProtection::Status status);
// The same by either secret, already read: false when it does not open the vault.
enum class Unlock { ByPassphrase, ByRecoveryCode };
QCoro::Task<bool> unlockReporting(
    VaultSession &session, VaultProtection::Status status, Unlock by, QString secret);

enum class Entries { NotNeeded, Needed };

// The loaded vault of the signed-in user. A command that works on the entries opens a
// protected vault first, and stops when they could not be loaded, rather than take a failed
// load for an empty vault. One that does not work on them gets the profile alone (its entry
// list empty).
QCoro::Task<std::unique_ptr<PasswordProvider>> openVault(DefaultApp *app, Entries entries = Entries::Needed);
// The entry with this id, or the one entry whose id starts with it.
const PasswordModel &findEntry(const PasswordProvider &vault, const QString &id);

} // namespace Cli
