// Writes one generated vault twice: as an embedded Quillbox data folder (a signed-in user whose
// vault holds the entries) and as a KeePass 2 XML export of the same entries, for the side-by-side
// figures. Usage: quillbox-bench-vault DATA_DIR XML_FILE COUNT

#include "platform/default_app.h"
#include "support/bench_vault.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quillbox.*=false"));
    const QStringList args = app.arguments();
    bool ok = false;
    const int count = args.size() == 4 ? args[3].toInt(&ok) : 0;
    if (!ok || count < 0) {
        std::fputs("usage: quillbox-bench-vault DATA_DIR XML_FILE COUNT\n", stderr);
        return 2;
    }
    const QList<BenchVault::Entry> entries = BenchVault::generate(count);
    try {
        BenchVault::createEmbedded(args[1], entries);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quillbox-bench-vault: %s\n", error.what());
        return 1;
    }
    DefaultApp::install(nullptr);
    if (!BenchVault::writeKeePassXml(args[2], entries)) {
        std::fprintf(stderr, "quillbox-bench-vault: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
