// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV reader and the CSV layouts of the import, on any file a user may pick.

#include "fuzz_support.h"
#include "platform/formats/csv.h"
#include "providers/transfer/import_formats.h"
#include "providers/transfer/vault_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::startQt();
    const QByteArray input = fuzz::bytes(data, size);
    try {
        const QList<Csv::Record> records = Csv::parse(input);
        for (const Csv::Record &record : records) {
            fuzz::check(record.line >= 1, "a record starts on a line");
            // What the writer makes of a record reads back as that record.
            const QList<Csv::Record> back = Csv::parse(Csv::formatRecord(record.fields).toUtf8());
            fuzz::check(
                back.size() == 1 && back.first().fields == record.fields, "a record survives writing");
        }
    } catch (const Csv::ParseError &error) {
        fuzz::check(error.line() >= 1, "an error names a line");
    }
    for (const ImportFormats::Format format : {ImportFormats::Format::KeePassCsv,
             ImportFormats::Format::ChromeCsv, ImportFormats::Format::FirefoxCsv}) {
        try {
            const ImportFormats::Parsed parsed = ImportFormats::parse(input, format);
            for (const ImportFormats::Record &record : parsed.records)
                fuzz::check(!record.password().isEmpty(), "a record without a password is skipped");
            VaultImport::plan(parsed, {});
        } catch (const Failure &error) {
            fuzz::check(!error.message().isEmpty(), "an error says why");
        }
    }
    return 0;
}
