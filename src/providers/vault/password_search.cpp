// SPDX-License-Identifier: GPL-3.0-or-later
// The vault state's search: one scan of the index that a load builds and every change keeps in
// step.

#include "providers/vault/password_provider.h"
#include "providers/vault/vault_lists.h"

#include <algorithm>

using VaultLists::kSearchedFields;
using VaultLists::withRoomToGrow;

namespace {

// Where the needle next occurs in the text from `from`, or -1. Short needles go by their first
// character, which QStringView finds with vector instructions; Qt's own search of a short needle
// in a long text goes character by character.
qsizetype find(QStringView text, QStringView needle, qsizetype from)
{
    if (needle.size() > 5)
        return text.indexOf(needle, from);
    const QChar first = needle.front();
    const QStringView rest = needle.mid(1);
    while (true) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || at + needle.size() > text.size())
            return -1;
        if (text.mid(at + 1, rest.size()) == rest)
            return at;
        from = at + 1;
    }
}

} // namespace

QList<PasswordModel> PasswordProvider::filterPasswords(const QString &query) const
{
    const QList<qsizetype> positions = matchingPositions(query);
    QList<PasswordModel> found;
    found.reserve(positions.size());
    for (const qsizetype position : positions)
        found.append(m_passwords[position]);
    return found;
}

QList<qsizetype> PasswordProvider::matchingPositions(const QString &query) const
{
    const SearchIndex &index = searchIndex();
    const QString loweredQuery = query.toLower();
    const qsizetype records = m_passwords.size();
    QList<qsizetype> found;
    if (loweredQuery.isEmpty()) { // every record with a field to look in
        for (qsizetype record = 0; record < records; ++record) {
            const auto first = index.present.cbegin() + record * kSearchedFields;
            if (std::any_of(first, first + kSearchedFields, [](bool present) { return present; }))
                found.append(record);
        }
        return found;
    }
    // One scan of the whole text. A hit counts when it lies inside one present field; the scan
    // then goes on at the next record.
    qsizetype from = 0;
    qsizetype field = 0; // hits only move forward, and so does the field they fall in
    const QStringView text(index.text);
    while (true) {
        const qsizetype hit = find(text, loweredQuery, from);
        if (hit < 0)
            break;
        while (index.fieldStarts[field + 1] <= hit)
            ++field;
        const qsizetype fieldEnd = index.fieldStarts[field + 1] - 1; // before its NUL
        if (hit + loweredQuery.size() <= fieldEnd && index.present[field]) {
            const qsizetype record = field / kSearchedFields;
            found.append(record);
            from = index.fieldStarts[(record + 1) * kSearchedFields];
        } else {
            from = hit + 1;
        }
    }
    return found;
}

void PasswordProvider::SearchIndex::appendFields(const PasswordModel &record)
{
    for (const auto member : VaultLists::kSearched) {
        const std::optional<QString> &field = record.*member;
        fieldStarts.append(text.size());
        present.append(field.has_value());
        if (field)
            text += field->toLower();
        text += QChar(u'\0');
    }
}

PasswordProvider::SearchIndex PasswordProvider::SearchIndex::of(const QList<PasswordModel> &records)
{
    SearchIndex index;
    const qsizetype fields = withRoomToGrow(records.size()) * kSearchedFields;
    index.fieldStarts.reserve(fields + 1);
    index.present.reserve(fields);
    for (const PasswordModel &record : records)
        index.appendFields(record);
    index.fieldStarts.append(index.text.size());
    index.text.reserve(withRoomToGrow(index.text.size()));
    return index;
}

void PasswordProvider::SearchIndex::append(const PasswordModel &record)
{
    fieldStarts.removeLast(); // the end of the text, which moves
    appendFields(record);
    fieldStarts.append(text.size());
}

void PasswordProvider::SearchIndex::reserveMore(qsizetype records, qsizetype characters)
{
    text.reserve(text.size() + characters);
    fieldStarts.reserve(fieldStarts.size() + records * kSearchedFields);
    present.reserve(present.size() + records * kSearchedFields);
}

void PasswordProvider::SearchIndex::replace(qsizetype position, const PasswordModel &record)
{
    SearchIndex one; // the record's new part, on its own
    one.appendFields(record);
    const qsizetype first = position * kSearchedFields;
    const qsizetype begin = fieldStarts[first];
    const qsizetype end = fieldStarts[first + kSearchedFields];
    text.replace(begin, end - begin, one.text);
    for (qsizetype field = 0; field < kSearchedFields; ++field) {
        fieldStarts[first + field] = begin + one.fieldStarts[field];
        present[first + field] = one.present[field];
    }
    const qsizetype moved = one.text.size() - (end - begin);
    for (qsizetype later = first + kSearchedFields; later < fieldStarts.size(); ++later)
        fieldStarts[later] += moved;
}

void PasswordProvider::SearchIndex::remove(qsizetype position)
{
    const qsizetype first = position * kSearchedFields;
    const qsizetype begin = fieldStarts[first];
    const qsizetype length = fieldStarts[first + kSearchedFields] - begin;
    text.remove(begin, length);
    fieldStarts.remove(first, kSearchedFields);
    present.remove(first, kSearchedFields);
    for (qsizetype later = first; later < fieldStarts.size(); ++later)
        fieldStarts[later] -= length;
}

const PasswordProvider::SearchIndex &PasswordProvider::searchIndex() const
{
    if (!m_searchIndex)
        m_searchIndex = SearchIndex::of(m_passwords);
    return *m_searchIndex;
}
