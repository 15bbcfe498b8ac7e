// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the vault state's list of records and its search index share.

#include "records/password_model.h"

#include <QtGlobal>

#include <array>

namespace VaultLists {

// The fields a search looks in (site, username, note), in the table's order.
inline constexpr qsizetype kSearchedFields = [] {
    qsizetype count = 0;
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        count += field.searched ? 1 : 0;
    return count;
}();
inline constexpr auto kSearched = [] {
    std::array<std::optional<QString> PasswordModel::*, kSearchedFields> members {};
    std::size_t next = 0;
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (field.searched)
            members[next++] = field.text;
    return members;
}();

// The room a loaded vault's lists keep for the entries added after it: a save then never copies
// a whole large vault into new memory (which the system must first hand over, page by page).
inline qsizetype withRoomToGrow(qsizetype size)
{
    return size + size / 8 + 16;
}

} // namespace VaultLists
