// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the benchmarks' vaults and loads them as the app does.
// Usage:
//   quillbox-bench-vault DATA_DIR XML_FILE COUNT   one generated vault twice: an embedded Quillbox
//                                                  data folder and a KeePass 2 XML export of it
//   quillbox-bench-vault --firebase DATA_DIR COUNT the same entries on the Firebase emulators of
//                                                  $QUILLBOX_DEPLOYMENT; prints the user's uid
//   quillbox-bench-vault --load DATA_DIR           the vault state's load of the signed-in user,
//                                                  as the app makes it; prints "SECONDS ENTRIES
//                                                  PEAK_MB BEFORE_MB" (resident memory, peak and
//                                                  before the load)

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "providers/vault/password_provider.h"
#include "support/bench_vault.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS"), or 0 where there is none.
double statusMegabytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

int load(const QString &dataDir)
{
    const auto loaded = DeploymentSettings::load();
    const auto *settings = std::get_if<DeploymentSettings>(&loaded);
    if (!settings)
        throw std::runtime_error("the deployment settings are not readable");
    syncWait(DefaultApp::initialize(*settings, dataDir));
    if (!DefaultApp::current()->auth().currentUser())
        throw std::runtime_error("nobody is signed in in " + dataDir.toStdString());
    const double before = statusMegabytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    PasswordProvider vault(DefaultApp::current()->db(), DefaultApp::current()->auth());
    syncWait(vault.waitUntilLoaded());
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (vault.loadFailed())
        throw std::runtime_error("the load failed: " + vault.loadError()->toStdString());
    std::printf("%.4f %lld %.1f %.1f\n", seconds, static_cast<long long>(vault.passwords().size()),
        statusMegabytes("VmHWM:"), before);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quillbox.*=false"));
    const QStringList args = app.arguments();
    bool ok = false;
    try {
        if (args.size() == 3 && args[1] == QLatin1StringView("--load"))
            return load(args[2]);
        if (args.size() == 4 && args[1] == QLatin1StringView("--firebase")) {
            const int count = args[3].toInt(&ok);
            if (ok && count >= 0) {
                std::printf(
                    "%s\n", qPrintable(BenchVault::createFirebase(args[2], BenchVault::generate(count))));
                DefaultApp::install(nullptr);
                return 0;
            }
        } else if (args.size() == 4) {
            const int count = args[3].toInt(&ok);
            if (ok && count >= 0) {
                const QList<BenchVault::Entry> entries = BenchVault::generate(count);
                BenchVault::createEmbedded(args[1], entries);
                DefaultApp::install(nullptr);
                if (!BenchVault::writeKeePassXml(args[2], entries)) {
                    std::fprintf(stderr, "quillbox-bench-vault: cannot write %s\n", qPrintable(args[2]));
                    return 1;
                }
                return 0;
            }
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quillbox-bench-vault: %s\n", error.what());
        return 1;
    }
    std::fputs("usage: quillbox-bench-vault DATA_DIR XML_FILE COUNT\n"
               "       quillbox-bench-vault --firebase DATA_DIR COUNT\n"
               "       quillbox-bench-vault --load DATA_DIR\n",
        stderr);
    return 2;
}
