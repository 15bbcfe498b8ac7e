// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/value_map.h"

#include <QStringList>

#include <cmath>

// Keeps the entries in a plain vector and searches it from the front, so insertion order survives
// and a lookup costs time linear in the size. Each key occurs at most once because entries are
// added through insert alone, and lookup, removal and comparison rely on that. The free functions
// below convert a double to an integer and print values for the log.
ValueMap::ValueMap(std::initializer_list<Entry> entries)
{
    // A repeated key keeps its first place and takes its last value: {a: 1, b: 2, a: 3} becomes
    // {a: 3, b: 2}.
    for (const Entry &entry : entries)
        insert(entry.first, entry.second);
}

void ValueMap::insert(const QString &key, Value value)
{
    for (Entry &entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

// The pointer leads into m_entries, so it must not be used after a later insert, remove or
// reserve, which may move the entries.
const Value *ValueMap::find(QStringView key) const
{
    for (const Entry &entry : m_entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

const QString *ValueMap::text(QStringView key) const
{
    const Value *value = find(key);
    return value && std::holds_alternative<QString>(*value) ? &std::get<QString>(*value) : nullptr;
}

bool ValueMap::remove(QStringView key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == key) {
            // Erasing invalidates the iterator, so the loop must end here; with unique keys there
            // is no second match to look for.
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

QStringList ValueMap::keys() const
{
    QStringList out;
    for (const Entry &entry : m_entries)
        out << entry.first;
    return out;
}

bool ValueMap::operator==(const ValueMap &other) const
{
    // With equal sizes and unique keys, finding each of our entries in the other map is enough: it
    // has no room for an extra key.
    if (size() != other.size())
        return false;
    for (const Entry &entry : m_entries) {
        const Value *theirs = other.find(entry.first);
        if (!theirs || *theirs != entry.second)
            return false;
    }
    return true;
}

std::optional<qint64> wholeNumber(double number)
{
    // -2^63 and 2^63 are exact doubles; the range is [-2^63, 2^63).
    constexpr double kLimit = 9223372036854775808.0;
    // These tests come before the cast, which is undefined for a value qint64 cannot hold. 12.0
    // gives 12, while 12.5, NaN and 2^63 give nothing.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -kLimit || number >= kLimit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

QString toDisplayString(const Value &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    if (const auto *other = std::get_if<OtherValue>(&value))
        return u'<' + other->kind + u'>';
    // Only the null alternative is left here. A text "null" prints the same, so this form cannot
    // be read back reliably.
    return QStringLiteral("null");
}

QString ValueMap::toString() const
{
    QStringList parts;
    for (const Entry &entry : m_entries)
        parts << entry.first + QStringLiteral(": ") + toDisplayString(entry.second);
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}
