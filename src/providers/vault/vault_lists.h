#pragma once

// What the vault state's list of records and its search index share.

#include <QtGlobal>

namespace VaultLists {

inline constexpr qsizetype kSearchedFields = 3; // site, username, note

// The room a loaded vault's lists keep for the entries added after it: a save then never copies
// a whole large vault into new memory (which the system must first hand over, page by page).
inline qsizetype withRoomToGrow(qsizetype size)
{
    return size + size / 8 + 16;
}

} // namespace VaultLists
