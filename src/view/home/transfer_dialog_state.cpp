// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/home/transfer_dialog_state.h"

#include "platform/background.h"
#include "platform/crypto/cipher.h"
#include "platform/detached.h"
#include "platform/devlog.h"
#include "platform/formats/private_file.h"
#include "platform/settings.h"
#include "providers/forms/field_rules.h"
#include "providers/transfer/vault_backup.h"
#include "providers/transfer/vault_export.h"
#include "providers/vault/password_provider.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace {

// Takes the vault through an import or an export, one step at a time. An import reads the file on
// a worker thread, shows a plan (after the passphrase, for a sealed backup) and adds entries only
// once startImport() is called. An export checks the passphrases of a backup, asks before
// replacing a file, then writes and wipes the bytes on a worker thread. Both share the step,
// message and summary fields, so a new action is refused while one is busy. The coroutines may
// outlive the dialog and check for it after waiting, before they touch its fields.
constexpr qsizetype kPreviewRows = 5;
const QString kFolderKey = QStringLiteral("transfer/folder");

// A free function has no tr(), so the translation context is named by hand. Zero takes the plural
// form: "0 entries".
QString entries(qsizetype count)
{
    return count == 1 ? QCoreApplication::translate("TransferDialogState", "1 entry")
                      : QCoreApplication::translate("TransferDialogState", "%1 entries").arg(count);
}

// What a worker thread makes of a file: its bytes and format, or why it cannot be imported.
struct ReadFile {
    QByteArray bytes;
    ImportFormats::Format format {};
    std::optional<ImportFormats::Parsed> parsed; // all but a backup, which needs its passphrase
    // Empty when the file could be read. To be tested before `parsed`, whose absence otherwise
    // means a backup.
    QString error;
};

ReadFile readFile(const QString &path)
{
    ReadFile read;
    // A Failure travels back as text, for read() to show in the dialog.
    try {
        read.bytes = ImportFormats::readFile(path);
        read.format = ImportFormats::detect(read.bytes);
        if (read.format != ImportFormats::Format::QuillboxBackup) {
            read.parsed = ImportFormats::parse(read.bytes, read.format);
            read.bytes.clear(); // only a backup's are kept, until its passphrase opens it
        }
    } catch (const Failure &error) {
        read.error = error.message();
    }
    return read;
}

} // namespace

QString TransferDialogState::fileName() const
{
    return QFileInfo(m_path).fileName();
}

QUrl TransferDialogState::startFolder(std::initializer_list<QStandardPaths::StandardLocation> locations) const
{
    // The folder used last comes first, then the given locations in order. The first that exists
    // wins, so a remembered folder since deleted is passed over, and the home folder is the last
    // resort.
    QStringList folders;
    if (services())
        folders << app().settings().value(kFolderKey).toString();
    for (const QStandardPaths::StandardLocation location : locations)
        folders << QStandardPaths::writableLocation(location);
    for (const QString &folder : std::as_const(folders))
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QUrl::fromLocalFile(folder);
    return QUrl::fromLocalFile(QDir::homePath());
}

QUrl TransferDialogState::importFolder() const
{
    return startFolder({QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation});
}

QUrl TransferDialogState::exportFolder() const
{
    return startFolder({QStandardPaths::DocumentsLocation});
}

QString TransferDialogState::chosenPath(const QUrl &file)
{
    // Qt Quick's own save dialog (6.4) answers a typed name as a bare path, without "file:".
    QString path = file.isLocalFile()                                  ? file.toLocalFile()
        : file.scheme().isEmpty() && QDir::isAbsolutePath(file.path()) ? file.path()
                                                                       : QString();
    // Remembers the folder for startFolder(): /tmp/vault.csv stores /tmp. A URL that names no
    // local file gives an empty path and leaves the setting alone.
    if (!path.isEmpty() && services())
        app().settings().setValue(kFolderKey, QFileInfo(path).absolutePath());
    return path;
}

QString TransferDialogState::exportSuffix() const
{
    // The first suffix is the one for new files, so the order in exportSuffixes() matters.
    return exportSuffixes().constFirst();
}

QStringList TransferDialogState::importSuffixes()
{
    return {QStringLiteral("csv"), QStringLiteral("xml"), QStringLiteral("json"), QStringLiteral("backup")};
}

QStringList TransferDialogState::exportSuffixes() const
{
    switch (m_exportFormat) {
    case ExportFormat::KeePassXml:
        return {QStringLiteral("xml")};
    case ExportFormat::Backup:
        // Backups were written as .json before: such a name stays as it is.
        return {QStringLiteral("backup"), QStringLiteral("json")};
    case ExportFormat::Csv:
        break;
    }
    return {QStringLiteral("csv")};
}

QString TransferDialogState::exportFileName() const
{
    return QStringLiteral("vault.") + exportSuffix();
}

void TransferDialogState::wipeFields()
{
    m_passphrase.clear();
    m_repeat.clear();
    Q_EMIT fieldsChanged();
}

// Clears all that an earlier run left, but not the chosen export format. Only fieldsChanged is
// sent, by wipeFields(): beginImport() and beginExport() send stateChanged once they have settled
// the step.
void TransferDialogState::reset(Mode mode)
{
    m_mode = mode;
    m_step = Step::Choosing;
    // -1 means that no share of the work is known; an import counts from 0 to 1.
    m_progress = -1;
    m_path.clear();
    m_formatName.clear();
    m_summary.clear();
    m_previewRows.clear();
    m_needsPassphrase = false;
    m_sealed.clear();
    m_plan.reset();
    m_message.clear();
    m_passphraseError.clear();
    m_repeatError.clear();
    m_replacing = false;
    wipeFields();
}

// Also decides where the dialog lands: a failed read returns to choosing, failed work ends in
// Done, and any other step stays. A caller that wants another landing sets the step before
// calling.
void TransferDialogState::fail(const QString &message)
{
    m_message = message;
    if (m_step == Step::Reading)
        m_step = Step::Choosing;
    else if (m_step == Step::Working)
        m_step = Step::Done;
    Q_EMIT stateChanged();
}

void TransferDialogState::finish(const QString &summary)
{
    m_summary = summary;
    m_step = Step::Done;
    m_progress = 1;
    Q_EMIT stateChanged();
}

// An empty answer means ready. The home state is tested first, since the other checks go through
// it.
QString TransferDialogState::vaultNotReady() const
{
    if (!m_home)
        return tr("The vault is not open.");
    if (m_home->vault().isLoading())
        return tr("Your vault is still loading. Try again in a moment.");
    if (m_home->vault().loadFailed())
        return tr("Your vault could not be loaded, so it cannot take part in an import or an export. "
                  "Try again later.");
    return {};
}

void TransferDialogState::beginImport(const QUrl &file)
{
    if (isBusy())
        return;
    // Must come before chosenPath(), as it clears m_path.
    reset(Mode::Import);
    m_path = chosenPath(file);
    // Checked against a vault that is not whole, an import would add its duplicates.
    if (const QString why = vaultNotReady(); !why.isEmpty()) {
        fail(why);
        return;
    }
    // Set before the coroutine starts, so the dialog already counts as reading when it runs.
    m_step = Step::Reading;
    Q_EMIT stateChanged();
    Detached::start(read(m_path));
}

// The path is taken by value, so the coroutine has its own copy across the wait, whatever becomes
// of m_path.
QCoro::Task<> TransferDialogState::read(QString path)
{
    QPointer self(this);
    QFuture<ReadFile> work = QtConcurrent::run(&Background::workers(), &readFile, path);
    ReadFile read = co_await work;
    if (!self)
        co_return;
    if (!read.error.isEmpty()) {
        fail(tr("%1. Nothing was imported.").arg(read.error));
        co_return;
    }
    m_formatName = ImportFormats::description(read.format);
    // Nothing parsed and no error means a backup. Its sealed bytes wait for openBackup(), and as
    // there is no plan yet, startImport() refuses until showPlan() has made one.
    if (!read.parsed) {
        m_sealed = std::move(read.bytes);
        m_needsPassphrase = true;
        m_step = Step::Preview;
        Q_EMIT stateChanged();
        co_return;
    }
    showPlan(*read.parsed);
}

void TransferDialogState::showPlan(const ImportFormats::Parsed &parsed)
{
    // The home state may have gone while the file was read or the passphrase typed.
    if (!m_home) {
        fail(tr("The vault is not open."));
        return;
    }
    // Compared with the entries the vault holds now, which is how duplicates are found.
    m_plan = VaultImport::plan(parsed, m_home->vault().passwords());
    m_needsPassphrase = false;
    QString summary = tr("%1 to import").arg(entries(m_plan->entries.size()));
    if (m_plan->possibleDuplicates > 0)
        summary += tr(", %1 of them possible duplicates (same site and username, another password)")
                       .arg(m_plan->possibleDuplicates);
    if (!m_plan->skipped.isEmpty())
        summary += tr(". Skipped: %1").arg(VaultImport::skippedByReason(m_plan->skipped));
    m_summary = summary + u'.';
    m_previewRows.clear();
    // With 8 entries, five rows are listed and a sixth says "and 3 more". A row has the site and
    // the username, not the password.
    for (qsizetype i = 0; i < std::min(kPreviewRows, m_plan->entries.size()); ++i) {
        const VaultImport::NewEntry &entry = m_plan->entries[i];
        const QString username = entry.record.username.value_or(QString());
        m_previewRows << entry.record.site.value_or(QString()) + QStringLiteral(" — ")
                + (username.isEmpty() ? tr("(no username)") : username)
                + (entry.possibleDuplicate ? tr(" (possible duplicate)") : QString());
    }
    if (m_plan->entries.size() > kPreviewRows)
        m_previewRows << tr("and %1 more").arg(m_plan->entries.size() - kPreviewRows);
    m_step = Step::Preview;
    Q_EMIT stateChanged();
}

void TransferDialogState::openBackup()
{
    if (isBusy() || !m_needsPassphrase)
        return;
    // An empty message means the field passed. The signal goes out either way, so an earlier error
    // disappears.
    m_passphraseError = m_passphrase.isEmpty() ? tr("Please enter the backup's passphrase") : QString();
    m_message.clear();
    Q_EMIT stateChanged();
    if (!m_passphraseError.isEmpty())
        return;
    m_step = Step::Reading;
    Q_EMIT stateChanged();
    Detached::start(openSealed());
}

// Opens the sealed bytes with the passphrase, then parses and plans them as read() does for the
// other formats. m_sealed is dropped only after a successful parse, so a wrong passphrase can be
// corrected without choosing the file again.
QCoro::Task<> TransferDialogState::openSealed()
{
    QPointer self(this);
    std::optional<QByteArray> plain;
    QString error;
    try {
        // Two ways to fail: a Failure brings its own message, while an empty result is reported as
        // a wrong passphrase or a changed file.
        plain = co_await VaultBackup::open(m_sealed, m_passphrase);
    } catch (const Failure &failure) {
        error = failure.message();
    }
    if (!self)
        co_return;
    // Set before fail(), which would otherwise turn Reading into Choosing and lose the place at
    // the passphrase.
    m_step = Step::Preview;
    if (!error.isEmpty()) {
        fail(error + u'.');
        co_return;
    }
    if (!plain) {
        m_passphraseError = tr("Wrong passphrase, or the file was changed");
        Q_EMIT stateChanged();
        co_return;
    }
    try {
        const ImportFormats::Parsed parsed
            = ImportFormats::parse(*plain, ImportFormats::Format::QuillboxBackup);
        // The clear bytes are wiped as soon as they are parsed, and in the handler below when
        // parsing fails.
        Crypto::wipe(*plain);
        wipeFields();
        m_sealed.clear();
        showPlan(parsed);
    } catch (const Failure &failure) {
        Crypto::wipe(*plain);
        fail(tr("%1. Nothing was imported.").arg(failure.message()));
    }
}

void TransferDialogState::startImport()
{
    // Without a plan there is nothing agreed to import: a backup still sealed stops here.
    if (isBusy() || !m_plan || !m_home)
        return;
    m_step = Step::Working;
    m_progress = 0;
    m_message.clear();
    Q_EMIT stateChanged();
    Detached::start(import(*m_plan));
}

// Works on its own copy of the plan, so the entries stay valid while the vault adds them, even if
// the dialog goes.
QCoro::Task<> TransferDialogState::import(VaultImport::Plan plan)
{
    QPointer self(this);
    PasswordProvider &vault = m_home->vault();
    // Tells after the wait whether the reference above may still be used; the vault state can go
    // independently of this dialog.
    QPointer<PasswordProvider> vaultAlive(&vault);
    PasswordProvider::ImportProgress progress = [self](qsizetype done, qsizetype total) {
        if (!self)
            return;
        // 25 of 100 gives 0.25. An empty import counts as complete instead of dividing by zero.
        self->m_progress = total > 0 ? double(done) / double(total) : 1.0;
        Q_EMIT self->stateChanged();
    };
    PasswordProvider::ImportOutcome outcome;
    try {
        outcome = co_await vault.importEntries(plan.entries, progress);
    } catch (const std::exception &error) {
        // The details go to the log. The dialog gets a general reason through outcome.error, the
        // same way as a stop the vault reports itself.
        qCWarning(lcDev).noquote() << QString::fromStdString(error.what());
        outcome.error = tr("the entries could not be encrypted");
    }
    // The icons are looked up afterwards, by the vault, whether or not this dialog stays.
    if (vaultAlive && !outcome.withoutIcon.isEmpty())
        vault.fetchMissingIcons(outcome.withoutIcon);
    if (!self)
        co_return;
    if (outcome.error) {
        // Reads like "The import stopped after 3 entries of 10 (reason)".
        fail(tr("The import stopped after %1 of %2 (%3). Import the file again to add the rest.")
                 .arg(entries(outcome.added.size()))
                 .arg(plan.entries.size())
                 .arg(*outcome.error));
        co_return;
    }
    // The number added comes from the vault's answer, the duplicates and skipped entries from the
    // plan.
    QString summary = tr("Imported %1").arg(entries(outcome.added.size()));
    if (plan.possibleDuplicates > 0)
        summary += tr(", %1 of them possible duplicates").arg(plan.possibleDuplicates);
    if (!plan.skipped.isEmpty())
        summary += tr(". Skipped: %1").arg(VaultImport::skippedByReason(plan.skipped));
    finish(summary + u'.');
}

void TransferDialogState::beginExport()
{
    if (isBusy())
        return;
    reset(Mode::Export);
    // A vault that is not whole would be written as if it were.
    if (const QString why = vaultNotReady(); !why.isEmpty()) {
        // reset() left the step at Choosing, which fail() would keep; Done ends the export instead
        // of offering a file.
        m_step = Step::Done;
        fail(why);
        return;
    }
    Q_EMIT stateChanged();
}

void TransferDialogState::forget()
{
    // While busy everything stays, as the running coroutine still reports into these fields.
    // Otherwise the passphrases, the sealed bytes and the plan are dropped and the mode is kept.
    if (!isBusy())
        reset(m_mode);
}

bool TransferDialogState::checkExport()
{
    // Only a backup is sealed, so the other formats have no passphrase to check.
    if (m_exportFormat != ExportFormat::Backup)
        return true;
    m_passphraseError = FieldRules::newPassphrase(m_passphrase).value_or(QString());
    m_repeatError = FieldRules::repeatedPassphrase(m_repeat, m_passphrase).value_or(QString());
    // Sent on success too, to take down earlier errors. Both fields are checked first, so both
    // messages can show together.
    Q_EMIT stateChanged();
    return m_passphraseError.isEmpty() && m_repeatError.isEmpty();
}

void TransferDialogState::exportTo(const QUrl &file)
{
    if (isBusy() || !m_home || !checkExport())
        return;
    m_path = chosenPath(file);
    m_message.clear();
    if (m_path.isEmpty()) {
        fail(tr("Nothing was exported: the file dialog named no file."));
        return;
    }
    // The file dialog is told not to ask (not every one does): this dialog asks instead.
    m_replacing = QFileInfo(m_path).exists() || QFileInfo(m_path).isSymLink();
    // exists() follows links and denies one whose target is missing, so links are tested for
    // separately above. Nothing is written until confirmReplace().
    if (m_replacing) {
        Q_EMIT stateChanged();
        return;
    }
    startWriting();
}

void TransferDialogState::confirmReplace()
{
    // Valid only as the answer to the question exportTo() raised; the path is still in m_path.
    if (!m_replacing || isBusy())
        return;
    m_replacing = false;
    startWriting();
}

void TransferDialogState::startWriting()
{
    m_step = Step::Working;
    // Writing reports no share of its progress.
    m_progress = -1;
    Q_EMIT stateChanged();
    Detached::start(write(m_path));
}

QCoro::Task<> TransferDialogState::write(QString path)
{
    QPointer self(this);
    // Entries and unreadable count are taken together before the first wait, so the file and the
    // summary describe the same moment even if the vault changes meanwhile.
    const QList<PasswordModel> all = m_home->vault().passwords();
    const int unreadable = m_home->vault().unreadableEntries();
    QByteArray bytes;
    try {
        if (m_exportFormat == ExportFormat::Backup) {
            QByteArray plain = VaultExport::backupJson(all);
            // Copied before wipeFields() empties the field, so the dialog holds no passphrase
            // while the sealing runs.
            const QString passphrase = m_passphrase;
            wipeFields();
            // Wipes the clear text however this block is left, by the finished seal or by an
            // exception.
            const auto wipePlain = qScopeGuard([&plain] { Crypto::wipe(plain); });
            bytes = co_await VaultBackup::seal(plain, passphrase);
        } else {
            bytes = m_exportFormat == ExportFormat::Csv ? VaultExport::chromeCsv(all)
                                                        : VaultExport::keepassXml(all);
        }
    } catch (const Failure &error) {
        if (self)
            fail(tr("Nothing was exported: %1.").arg(error.message()));
        co_return;
    } catch (const std::exception &error) {
        // Unlike a Failure, this exception's text is not for the user: it is logged, and the
        // dialog gives a general message.
        qCWarning(lcDev).noquote() << QString::fromStdString(error.what());
        if (self)
            fail(tr("Nothing was exported: the backup could not be sealed."));
        co_return;
    }
    // Written and wiped on a worker thread: the only copy of the clear bytes goes there.
    QFuture<std::optional<QString>> work = QtConcurrent::run(
        &Background::workers(), [path, bytes = std::move(bytes)]() mutable {
            std::optional<QString> failure = PrivateFile::write(path, bytes, PrivateFile::Existing::Replace);
            // Wiped whether or not the write succeeded. An empty `failure` means it did.
            Crypto::wipe(bytes);
            return failure;
        });
    const std::optional<QString> failure = co_await work;
    // A dialog that has gone misses only the report; the write has already ended.
    if (!self)
        co_return;
    if (failure) {
        fail(tr("Nothing was exported: %1.").arg(*failure));
        co_return;
    }
    // For example "Exported 12 entries to vault.csv. 1 entry could not be read and is not in the
    // file."
    QString summary = tr("Exported %1 to %2.").arg(entries(all.size()), QFileInfo(path).fileName());
    if (unreadable > 0)
        summary += unreadable == 1
            ? tr(" %1 could not be read and is not in the file.").arg(entries(unreadable))
            : tr(" %1 could not be read and are not in the file.").arg(entries(unreadable));
    finish(summary);
}
