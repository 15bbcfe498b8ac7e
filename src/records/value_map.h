// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The key-value map in which records and documents travel: text keys, in the order they were
// added, each holding a text, a 64-bit integer or null.

#include <QString>

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

// A stored field of a kind the app never writes (a boolean, a fraction, a map, a timestamp...),
// as other clients of the same database may add. Kept by kind only, so that a reader that
// needs the field fails as for any value of the wrong type, and one that does not ignores it.
// Never written back.
struct OtherValue {
    QString kind; // "boolean", "double", "map", ...

    bool operator==(const OtherValue &) const = default;
};

using Value = std::variant<std::nullptr_t, QString, qint64, OtherValue>;

class ValueMap
{
public:
    using Entry = std::pair<QString, Value>;

    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);

    // Sets the value of `key`, keeping its place when it is already there.
    void insert(const QString &key, Value value);
    // The value under `key`, or nullptr when the key is missing (a null value is not missing).
    const Value *find(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    // The text under `key`, or nullptr when the key is missing or holds something else.
    const QString *text(QStringView key) const;
    bool remove(QStringView key);
    void reserve(qsizetype size) { m_entries.reserve(static_cast<std::size_t>(size)); }

    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
    QStringList keys() const;

    // Same keys with the same values, in any order.
    bool operator==(const ValueMap &other) const;

    // "{uid: abc, pwd_len: 16, note: null}", for the developer log.
    QString toString() const;

private:
    std::vector<Entry> m_entries;
};

// A double with no fraction that fits 64 bits, as the integer it is (other clients may write a
// count such as 12 as the double 12.0); nothing otherwise.
std::optional<qint64> wholeNumber(double number);

// A value in the developer log's text form: a text as it is, an integer in decimal, "null",
// another kind by its name in angle brackets.
QString toDisplayString(const Value &value);
