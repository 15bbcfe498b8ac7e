// SPDX-License-Identifier: GPL-3.0-or-later
// The KeePass XML and the JSON exports (Bitwarden's, our backup's entries) of the import, and
// the detection of a file's format, on any file a user may pick.

#include "fuzz_support.h"
#include "providers/transfer/import_formats.h"
#include "providers/transfer/vault_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::startQt();
    const QByteArray input = fuzz::bytes(data, size);
    try {
        ImportFormats::detect(input);
    } catch (const Failure &) { }
    for (const ImportFormats::Format format : {ImportFormats::Format::KeePassXml,
             ImportFormats::Format::BitwardenJson, ImportFormats::Format::QuillboxBackup}) {
        try {
            const ImportFormats::Parsed parsed = ImportFormats::parse(input, format);
            for (const ImportFormats::Record &record : parsed.records) {
                fuzz::check(!record.password().isEmpty(), "a record without a password is skipped");
                fuzz::check(record.details.history.size() <= PasswordDetails::kMaxHistory,
                    "at most the newest earlier passwords are kept");
            }
            const VaultImport::Plan plan = VaultImport::plan(parsed, {});
            fuzz::check(
                plan.entries.size() + plan.skipped.size() == parsed.records.size() + parsed.skipped.size(),
                "every record is imported or skipped");
        } catch (const Failure &error) {
            fuzz::check(!error.message().isEmpty(), "an error says why");
        }
    }
    return 0;
}
