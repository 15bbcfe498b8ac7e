// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The drawer's import and export. Import: a file chosen in the system's file dialog is read and
// checked whole on a worker thread, then previewed (its format, what would be imported, the
// duplicates and what is skipped, the first rows without their passwords); importing shows a
// progress bar and ends with a summary, and the icons are looked up afterwards. Export: a
// format (with a warning for the clear-text ones, or a passphrase twice for a backup), then the
// file, written owner-only.

#include "providers/transfer/vault_import.h"
#include "view/home/home_state.h"
#include "view/shell/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class TransferDialogState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HomeState *home MEMBER m_home NOTIFY stateChanged)
    Q_PROPERTY(Mode mode READ mode NOTIFY stateChanged)
    Q_PROPERTY(Step step READ step NOTIFY stateChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY stateChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY stateChanged)
    Q_PROPERTY(QString formatName READ formatName NOTIFY stateChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY stateChanged)
    Q_PROPERTY(QStringList previewRows READ previewRows NOTIFY stateChanged)
    Q_PROPERTY(int importCount READ importCount NOTIFY stateChanged)
    Q_PROPERTY(bool needsPassphrase READ needsPassphrase NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString passphraseError READ passphraseError NOTIFY stateChanged)
    Q_PROPERTY(QString repeatError READ repeatError NOTIFY stateChanged)
    Q_PROPERTY(QString passphrase MEMBER m_passphrase NOTIFY fieldsChanged)
    Q_PROPERTY(QString repeat MEMBER m_repeat NOTIFY fieldsChanged)
    Q_PROPERTY(ExportFormat exportFormat MEMBER m_exportFormat NOTIFY stateChanged)
    // The chosen file exists: the dialog asks before replacing it.
    Q_PROPERTY(bool replacing READ replacing NOTIFY stateChanged)
    Q_PROPERTY(QString exportSuffix READ exportSuffix NOTIFY stateChanged)
    // The file kinds each file dialog shows (suffixes without their dot), the first the one a
    // name saved without any of them gets; and the name an export suggests.
    Q_PROPERTY(QStringList importSuffixes READ importSuffixes CONSTANT)
    Q_PROPERTY(QStringList exportSuffixes READ exportSuffixes NOTIFY stateChanged)
    Q_PROPERTY(QString exportFileName READ exportFileName NOTIFY stateChanged)
    // Where the file dialogs open: the folder of the file last chosen (kept in the settings),
    // else the downloads (where browsers export to) for an import and the documents for an
    // export, else the home folder; never the folder the app was started in.
    Q_PROPERTY(QUrl importFolder READ importFolder NOTIFY stateChanged)
    Q_PROPERTY(QUrl exportFolder READ exportFolder NOTIFY stateChanged)
public:
    enum class Mode { Import, Export };
    Q_ENUM(Mode)
    // Choosing: the export's format; Preview: the import's; Working: a progress bar; Done: the
    // summary.
    enum class Step { Choosing, Reading, Preview, Working, Done };
    Q_ENUM(Step)
    enum class ExportFormat { Csv, KeePassXml, Backup };
    Q_ENUM(ExportFormat)

    using ScreenState::ScreenState;

    Mode mode() const { return m_mode; }
    Step step() const { return m_step; }
    bool isBusy() const { return m_step == Step::Reading || m_step == Step::Working; }
    double progress() const { return m_progress; }
    QString fileName() const;
    QString formatName() const { return m_formatName; }
    QString summary() const { return m_summary; }
    QStringList previewRows() const { return m_previewRows; }
    int importCount() const { return m_plan ? int(m_plan->entries.size()) : 0; }
    bool needsPassphrase() const { return m_needsPassphrase; }
    QString message() const { return m_message; }
    QString passphraseError() const { return m_passphraseError; }
    QString repeatError() const { return m_repeatError; }
    QString exportSuffix() const;
    static QStringList importSuffixes();
    QStringList exportSuffixes() const;
    QString exportFileName() const;
    bool replacing() const { return m_replacing; }
    QUrl importFolder() const;
    QUrl exportFolder() const;

    // Reads and checks the file, then previews it (or asks for a backup's passphrase).
    Q_INVOKABLE void beginImport(const QUrl &file);
    // Opens the backup with the passphrase typed.
    Q_INVOKABLE void openBackup();
    // Imports what the preview showed.
    Q_INVOKABLE void startImport();
    // A fresh export; then checkExport() before the file is asked for, and exportTo() with it.
    Q_INVOKABLE void beginExport();
    Q_INVOKABLE bool checkExport();
    Q_INVOKABLE void exportTo(const QUrl &file);
    // The file chosen exists, and the user says to replace it.
    Q_INVOKABLE void confirmReplace();
    // The dialog closed: what it held of the vault (the import's entries, a passphrase) goes.
    Q_INVOKABLE void forget();

Q_SIGNALS:
    void stateChanged();
    void fieldsChanged();

private:
    QCoro::Task<> read(QString path);
    QCoro::Task<> openSealed();
    QCoro::Task<> import(VaultImport::Plan plan);
    QCoro::Task<> write(QString path);
    void startWriting();
    // Why the vault cannot take part now (loading, a failed load), or nothing.
    QString vaultNotReady() const;
    void reset(Mode mode);
    void showPlan(const ImportFormats::Parsed &parsed);
    void fail(const QString &message);
    void finish(const QString &summary);
    void wipeFields();
    // The first of the folders that exists: the one last chosen, then these.
    QUrl startFolder(std::initializer_list<QStandardPaths::StandardLocation> locations) const;
    // The local file a file dialog answered; its folder is remembered for the next dialog.
    QString chosenPath(const QUrl &file);

    QPointer<HomeState> m_home;
    Mode m_mode = Mode::Import;
    Step m_step = Step::Choosing;
    double m_progress = -1;
    QString m_path;
    QString m_formatName;
    QString m_summary;
    QStringList m_previewRows;
    bool m_needsPassphrase = false;
    QByteArray m_sealed; // a backup file, kept until its passphrase opens it
    std::optional<VaultImport::Plan> m_plan;
    QString m_message;
    QString m_passphraseError;
    QString m_repeatError;
    QString m_passphrase;
    QString m_repeat;
    ExportFormat m_exportFormat = ExportFormat::Csv;
    bool m_replacing = false;
};
