#pragma once

// One vault entry. A plain value: an update builds a new record. The password is clear text
// here; only the stored document holds its encrypted form.

#include "records/value_map.h"

#include <QString>

#include <optional>
#include <stdexcept>

// A map that cannot be a record: a required key missing or null, or a value of the wrong type.
class RecordTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct PasswordModel {
    QString id; // a version-4 UUID, also the id of the entry's document
    QString uid; // the owner
    std::optional<QString> site;
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> faviconUrl;
    std::optional<QString> note;

    // The seven keys "id", "uid", "site", "username", "password", "faviconUrl", "note", in
    // this order; an absent field as null.
    ValueMap toMap() const;
    // Reads the seven keys and ignores others. Throws RecordTypeError.
    static PasswordModel fromMap(const ValueMap &map);

    bool operator==(const PasswordModel &) const = default;
};

// Its fields (texts, maybe absent) move as bytes: a list of records grows by reallocating rather
// than by moving each record, which matters when a save adds one to a vault of 100,000.
Q_DECLARE_TYPEINFO(PasswordModel, Q_RELOCATABLE_TYPE);
