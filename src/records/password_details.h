// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What an entry holds beyond its seven stored fields: a one-time code, tags, custom fields,
// earlier passwords, full addresses and its times. Stored beside the entry, in a document of
// its own ("PasswordDetails", the entry's id as its id), which only an entry that has any of
// them has. A plain value; secrets are clear text here, as in the entry.

#include "records/value_map.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct CustomField {
    QString name;
    QString value;
    bool hidden = false; // masked until revealed, copied like a password

    bool operator==(const CustomField &) const = default;
};

struct EarlierPassword {
    QString password; // the one replaced
    QString changed; // when, ISO 8601

    bool operator==(const EarlierPassword &) const = default;
};

struct PasswordDetails {
    std::optional<QString> otp = {}; // an otpauth:// URI, kept as it was given
    QStringList tags = {};
    QList<CustomField> fields = {};
    QList<EarlierPassword> history = {}; // newest first, at most kMaxHistory
    QStringList urls = {}; // as typed or imported; the first is the entry's own
    std::optional<qint64> created = {}; // milliseconds since the epoch
    std::optional<qint64> modified = {};

    static constexpr qsizetype kMaxHistory = 10;

    bool isEmpty() const { return *this == PasswordDetails {}; }
    // Keeps `previous` as the newest earlier password, changed at `changed` (ISO 8601); the
    // oldest beyond kMaxHistory go.
    void keepPassword(QString previous, QString changed);

    // A key's value in the stored form: a text (a list as JSON inside it), an integer for the
    // times, nothing for an empty one. setStored throws RecordTypeError for a value of the wrong
    // type or a text that is not the key's JSON; an unknown key is ignored.
    std::optional<QString> storedText(QStringView key) const;
    void setStoredText(QStringView key, const std::optional<QString> &text);

    // The details document of entry `id` of `uid`: "id", "uid", then each key of the table's
    // details fields, null when empty. Reads back the keys and ignores others (throws
    // RecordTypeError as setStoredText does).
    ValueMap toMap(const QString &id, const QString &uid) const;
    static PasswordDetails fromMap(const ValueMap &map);

    bool operator==(const PasswordDetails &) const = default;
};

// An entry's details as the record holds them: shared and never changed in place, nothing at all
// for an entry without (the common case, which then costs the record one pointer).
class EntryDetails
{
public:
    EntryDetails() = default;
    EntryDetails(PasswordDetails details); // NOLINT(google-explicit-constructor): a value as it is

    const PasswordDetails &get() const;
    const PasswordDetails *operator->() const { return &get(); }
    bool isEmpty() const { return !m_details; }

    bool operator==(const EntryDetails &other) const { return get() == other.get(); }

private:
    std::shared_ptr<const PasswordDetails> m_details; // null when empty
};
