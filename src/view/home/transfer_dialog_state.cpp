#include "view/home/transfer_dialog_state.h"

#include "platform/crypto/cipher.h"
#include "platform/devlog.h"
#include "platform/formats/private_file.h"
#include "providers/field_rules.h"
#include "providers/password_provider.h"
#include "providers/transfer/vault_backup.h"
#include "providers/transfer/vault_export.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace {

constexpr qsizetype kPreviewRows = 5;

QString entries(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

// What a worker thread makes of a file: its bytes and format, or why it cannot be imported.
struct ReadFile {
    QByteArray bytes;
    ImportFormats::Format format {};
    std::optional<ImportFormats::Parsed> parsed; // all but a backup, which needs its passphrase
    QString error;
};

ReadFile readFile(const QString &path)
{
    ReadFile read;
    try {
        read.bytes = ImportFormats::readFile(path);
        read.format = ImportFormats::detect(read.bytes);
        if (read.format != ImportFormats::Format::QuillboxBackup)
            read.parsed = ImportFormats::parse(read.bytes, read.format);
    } catch (const ImportFormats::ImportError &error) {
        read.error = error.message();
    }
    return read;
}

} // namespace

QString TransferDialogState::fileName() const
{
    return QFileInfo(m_path).fileName();
}

QUrl TransferDialogState::importFolder()
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

QUrl TransferDialogState::exportFolder()
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString TransferDialogState::exportSuffix() const
{
    switch (m_exportFormat) {
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::KeePassXml:
        return QStringLiteral("xml");
    case ExportFormat::Backup:
        return QStringLiteral("json");
    }
    return {};
}

void TransferDialogState::wipeFields()
{
    m_passphrase.clear();
    m_repeat.clear();
    Q_EMIT fieldsChanged();
}

void TransferDialogState::reset(Mode mode)
{
    m_mode = mode;
    m_step = Step::Choosing;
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
    wipeFields();
}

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

void TransferDialogState::beginImport(const QUrl &file)
{
    if (isBusy())
        return;
    reset(Mode::Import);
    m_path = file.toLocalFile();
    m_step = Step::Reading;
    Q_EMIT stateChanged();
    read(m_path);
}

QCoro::Task<> TransferDialogState::read(QString path)
{
    QPointer self(this);
    QFuture<ReadFile> work = QtConcurrent::run(&readFile, path);
    ReadFile read = co_await work;
    if (!self)
        co_return;
    if (!read.error.isEmpty()) {
        fail(read.error + QStringLiteral(". Nothing was imported."));
        co_return;
    }
    m_formatName = ImportFormats::description(read.format);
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
    if (!m_home) {
        fail(QStringLiteral("The vault is not open."));
        return;
    }
    m_plan = VaultImport::plan(parsed, m_home->vault().passwords());
    m_needsPassphrase = false;
    QString summary = QStringLiteral("%1 to import").arg(entries(m_plan->entries.size()));
    if (m_plan->possibleDuplicates > 0)
        summary
            += QStringLiteral(", %1 of them possible duplicates (same site and username, another password)")
                   .arg(m_plan->possibleDuplicates);
    if (!m_plan->skipped.isEmpty())
        summary += QStringLiteral(". Skipped: %1").arg(VaultImport::skippedByReason(m_plan->skipped));
    m_summary = summary + u'.';
    m_previewRows.clear();
    for (qsizetype i = 0; i < std::min(kPreviewRows, m_plan->entries.size()); ++i) {
        const VaultImport::NewEntry &entry = m_plan->entries[i];
        m_previewRows << entry.site + QStringLiteral(" — ")
                + (entry.username.isEmpty() ? QStringLiteral("(no username)") : entry.username)
                + (entry.possibleDuplicate ? QStringLiteral(" (possible duplicate)") : QString());
    }
    if (m_plan->entries.size() > kPreviewRows)
        m_previewRows << QStringLiteral("and %1 more").arg(m_plan->entries.size() - kPreviewRows);
    m_step = Step::Preview;
    Q_EMIT stateChanged();
}

void TransferDialogState::openBackup()
{
    if (isBusy() || !m_needsPassphrase)
        return;
    m_passphraseError
        = m_passphrase.isEmpty() ? QStringLiteral("Please enter the backup's passphrase") : QString();
    m_message.clear();
    Q_EMIT stateChanged();
    if (!m_passphraseError.isEmpty())
        return;
    m_step = Step::Reading;
    Q_EMIT stateChanged();
    openSealed();
}

QCoro::Task<> TransferDialogState::openSealed()
{
    QPointer self(this);
    std::optional<QByteArray> plain;
    QString error;
    try {
        plain = co_await VaultBackup::open(m_sealed, m_passphrase);
    } catch (const ImportFormats::ImportError &failure) {
        error = failure.message();
    }
    if (!self)
        co_return;
    m_step = Step::Preview;
    if (!error.isEmpty()) {
        fail(error + u'.');
        co_return;
    }
    if (!plain) {
        m_passphraseError = QStringLiteral("Wrong passphrase, or the file was changed");
        Q_EMIT stateChanged();
        co_return;
    }
    try {
        const ImportFormats::Parsed parsed
            = ImportFormats::parse(*plain, ImportFormats::Format::QuillboxBackup);
        Crypto::wipe(*plain);
        wipeFields();
        m_sealed.clear();
        showPlan(parsed);
    } catch (const ImportFormats::ImportError &failure) {
        Crypto::wipe(*plain);
        fail(failure.message() + QStringLiteral(". Nothing was imported."));
    }
}

void TransferDialogState::startImport()
{
    if (isBusy() || !m_plan || !m_home)
        return;
    m_step = Step::Working;
    m_progress = 0;
    m_message.clear();
    Q_EMIT stateChanged();
    import();
}

QCoro::Task<> TransferDialogState::import()
{
    QPointer self(this);
    PasswordProvider &vault = m_home->vault();
    QPointer<PasswordProvider> vaultAlive(&vault);
    const VaultImport::Plan plan = *m_plan;
    PasswordProvider::ImportProgress progress = [self](qsizetype done, qsizetype total) {
        if (!self)
            return;
        self->m_progress = total > 0 ? double(done) / double(total) : 1.0;
        Q_EMIT self->stateChanged();
    };
    PasswordProvider::ImportOutcome outcome;
    try {
        outcome = co_await vault.importEntries(plan.entries, progress);
    } catch (const std::exception &error) {
        qCWarning(lcDev).noquote() << QString::fromStdString(error.what());
        outcome.error = QStringLiteral("the entries could not be encrypted");
    }
    // The icons are looked up afterwards, by the vault, whether or not this dialog stays.
    QStringList needIcons;
    for (qsizetype i = 0; i < outcome.added.size(); ++i)
        if (!plan.entries[i].faviconUrl)
            needIcons << outcome.added[i];
    if (vaultAlive && !needIcons.isEmpty())
        vault.fetchMissingIcons(needIcons);
    if (!self)
        co_return;
    if (outcome.error) {
        fail(QStringLiteral("The import stopped after %1 of %2 (%3). Import the file again to add the rest.")
                 .arg(entries(outcome.added.size()))
                 .arg(plan.entries.size())
                 .arg(*outcome.error));
        co_return;
    }
    QString summary = QStringLiteral("Imported %1").arg(entries(outcome.added.size()));
    if (plan.possibleDuplicates > 0)
        summary += QStringLiteral(", %1 of them possible duplicates").arg(plan.possibleDuplicates);
    if (!plan.skipped.isEmpty())
        summary += QStringLiteral(". Skipped: %1").arg(VaultImport::skippedByReason(plan.skipped));
    finish(summary + u'.');
}

void TransferDialogState::beginExport()
{
    if (isBusy())
        return;
    reset(Mode::Export);
    Q_EMIT stateChanged();
}

bool TransferDialogState::checkExport()
{
    if (m_exportFormat != ExportFormat::Backup)
        return true;
    m_passphraseError = FieldRules::newPassphrase(m_passphrase).value_or(QString());
    m_repeatError = FieldRules::repeatedPassphrase(m_repeat, m_passphrase).value_or(QString());
    Q_EMIT stateChanged();
    return m_passphraseError.isEmpty() && m_repeatError.isEmpty();
}

void TransferDialogState::exportTo(const QUrl &file)
{
    if (isBusy() || !m_home || !checkExport())
        return;
    m_path = file.toLocalFile();
    m_step = Step::Working;
    m_progress = -1;
    m_message.clear();
    Q_EMIT stateChanged();
    write(m_path);
}

QCoro::Task<> TransferDialogState::write(QString path)
{
    QPointer self(this);
    const QList<PasswordModel> all = m_home->vault().passwords();
    QByteArray bytes;
    if (m_exportFormat == ExportFormat::Backup) {
        QByteArray plain = VaultExport::backupJson(all);
        const QString passphrase = m_passphrase;
        wipeFields();
        bytes = co_await VaultBackup::seal(plain, passphrase);
        Crypto::wipe(plain);
    } else {
        bytes = m_exportFormat == ExportFormat::Csv ? VaultExport::chromeCsv(all)
                                                    : VaultExport::keepassXml(all);
    }
    // The file dialog has asked before replacing a file.
    QFuture<std::optional<QString>> work = QtConcurrent::run(
        [path, bytes] { return PrivateFile::write(path, bytes, PrivateFile::Existing::Replace); });
    const std::optional<QString> failure = co_await work;
    Crypto::wipe(bytes);
    if (!self)
        co_return;
    if (failure) {
        fail(QStringLiteral("Nothing was exported: %1.").arg(*failure));
        co_return;
    }
    finish(QStringLiteral("Exported %1 to %2.").arg(entries(all.size()), QFileInfo(path).fileName()));
}
