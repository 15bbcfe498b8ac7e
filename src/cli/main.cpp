// SPDX-License-Identifier: GPL-3.0-or-later
// quillbox-cli: see cli.h.

#include "app/sync_wait.h"
#include "cli/cli.h"
#include "platform/process_hardening.h"
#include "platform/ui_language.h"

#include <QCoreApplication>
#include <QLoggingCategory>

int main(int argc, char *argv[])
{
    ProcessHardening::keepMemoryOutOfDumps(); // the vault is in memory in the clear
    QCoreApplication app(argc, argv);
    // The same name as the app, so both find the same data and configuration folders.
    QCoreApplication::setApplicationName(QStringLiteral("Quillbox"));
    UiLanguage::install(); // the language of the system's locale
    // The developer log stays quiet here (QT_LOGGING_RULES turns it back on): a failure is
    // one line of the tool's own.
    QLoggingCategory::setFilterRules(QStringLiteral("quillbox.dev=false"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return syncWait(Cli::run(arguments));
}
