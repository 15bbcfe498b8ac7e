// SPDX-License-Identifier: GPL-3.0-or-later
// Stored documents of both stores: the embedded store's JSON (read exactly as Qt's JSON parser
// reads it), Firestore's typed REST JSON, and records made of either.

#include "fuzz_support.h"
#include "platform/store/document_store.h"
#include "platform/store/firestore_document_store.h"
#include "platform/store/json_document.h"
#include "records/password_model.h"
#include "support/qt_json_reference.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

// Reads the same input bytes twice, as the embedded store's JSON and as Firestore's typed fields.
// The first reading is compared with a reference reader built on Qt's parser. Documents that were
// accepted are written and read back if writable() allows it, and are then turned into a record by
// asRecord(). The exceptions caught here are ordinary refusals of bad input, not findings.
void asRecord(const ValueMap &fields)
{
    try {
        const PasswordModel record = PasswordModel::fromMap(fields);
        fuzz::check(PasswordModel::fromMap(record.toMap()) == record, "a record survives its map");
    } catch (const RecordTypeError &) { }
}

// Only the kinds this app writes survive a write; other kinds are refused there.
bool writable(const ValueMap &fields)
{
    // An empty document counts as writable.
    return std::none_of(fields.begin(), fields.end(),
        [](const ValueMap::Entry &entry) { return std::holds_alternative<OtherValue>(entry.second); });
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    // Stays empty when the reader throws, so that a refusal can be compared with the reference's.
    std::optional<ValueMap> fast;
    try {
        fast = JsonDocument::fromJson(input);
    } catch (const Failure &) { }
    const std::optional<ValueMap> reference = readWithQtParser(input);
    fuzz::check(fast.has_value() == reference.has_value(), "the JSON reader accepts what Qt accepts");
    if (fast) {
        fuzz::check(*fast == *reference, "the JSON reader reads what Qt reads");
        fuzz::check(fast->keys() == reference->keys(), "in the same order");
        if (writable(*fast))
            fuzz::check(
                JsonDocument::fromJson(JsonDocument::toJson(*fast)) == *fast, "a document survives its JSON");
        asRecord(*fast);
    }

    // Input that is not a JSON object gives an empty object here, so the field reader still runs.
    const QJsonDocument rest = QJsonDocument::fromJson(input);
    try {
        const ValueMap fields = FirestoreDocumentStore::fromFirestoreFields(rest.object());
        if (writable(fields))
            fuzz::check(
                FirestoreDocumentStore::fromFirestoreFields(FirestoreDocumentStore::toFirestoreFields(fields))
                    == fields,
                "a document survives Firestore's fields");
        asRecord(fields);
    } catch (const Failure &) { }
    return 0;
}
