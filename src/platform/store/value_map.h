#pragma once

// The key-value map in which records and documents travel: text keys, in the order they were
// added, each holding a text, a 64-bit integer or null.

#include <QString>

#include <cstddef>
#include <variant>
#include <vector>

using Value = std::variant<std::nullptr_t, QString, qint64>;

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

// A value in the developer log's text form: a text as it is, an integer in decimal, "null".
QString toDisplayString(const Value &value);
