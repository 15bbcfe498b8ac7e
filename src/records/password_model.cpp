// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/password_model.h"

namespace {

std::string quoted(const EntrySchema::Field &field)
{
    return '"' + field.key.toString().toStdString() + '"';
}

// A field's text in the map: nothing when missing or null. Throws RecordTypeError for another
// kind of value, or for a required field without a text.
std::optional<QString> textIn(const ValueMap &map, const EntrySchema::Field &field)
{
    const Value *value = map.find(field.key);
    if (field.required) {
        // An empty text passes for a required field; a missing one, null or another type throws.
        if (!value || !std::holds_alternative<QString>(*value))
            throw RecordTypeError(quoted(field) + " must be a text");
        return std::get<QString>(*value);
    }
    if (!value || std::holds_alternative<std::nullptr_t>(*value))
        return std::nullopt;
    if (!std::holds_alternative<QString>(*value))
        throw RecordTypeError(quoted(field) + " must be a text or null");
    return std::get<QString>(*value);
}

} // namespace

PasswordModel PasswordModel::draft()
{
    PasswordModel record;
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (field.edited)
            record.set(field, QString());
    return record;
}

std::optional<QString> PasswordModel::value(const EntrySchema::Field &field) const
{
    // The order of the tests matters: a details field has neither member pointer set, so it must
    // be dealt with before the last line follows the text pointer.
    if (field.required)
        return this->*field.required;
    if (field.document == EntrySchema::Document::Details)
        return details->storedText(field.key);
    return this->*field.text;
}

void PasswordModel::set(const EntrySchema::Field &field, std::optional<QString> text)
{
    if (field.required) {
        this->*field.required = text.value_or(QString());
    } else if (field.document == EntrySchema::Document::Details) {
        // The shared details are const, so the change is made on a copy; if setStoredText throws,
        // the record stays as it was. Clearing the last field held makes the details empty again,
        // with a null pointer.
        PasswordDetails changed = details.get();
        changed.setStoredText(field.key, text);
        details = std::move(changed);
    } else {
        this->*field.text = std::move(text);
    }
}

ValueMap PasswordModel::toMap() const
{
    ValueMap map;
    map.reserve(std::size(EntrySchema::kFields));
    for (const EntrySchema::Field &field : EntrySchema::kFields) {
        if (field.document != EntrySchema::Document::Entry)
            continue;
        const std::optional<QString> text = value(field);
        map.insert(EntrySchema::keyOf(field), text ? Value(*text) : Value(nullptr));
    }
    return map;
}

// Leaves the details empty, even if the map has their keys: PasswordDetails::fromMap reads them
// from their own document.
PasswordModel PasswordModel::fromMap(const ValueMap &map)
{
    PasswordModel record;
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (field.document == EntrySchema::Document::Entry)
            record.set(field, textIn(map, field));
    return record;
}
