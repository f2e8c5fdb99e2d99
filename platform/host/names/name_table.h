// The names of one folder, each with the DOS name it is shown under, and
// the two indexes that look them up: by DOS name without regard to case,
// and by host name byte for byte. A host folder's table holds the host
// names, each with the short name made for it; an image's holds the 8.3
// names as the image stores them.
#ifndef DIRLIST_PLATFORM_HOST_NAMES_NAME_TABLE_H
#define DIRLIST_PLATFORM_HOST_NAMES_NAME_TABLE_H

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/names/text_hash.h"

namespace host_drive {

// Longest short name, 8.3 with its dot, and its buffer with the terminator.
enum : size_t { ShortNameLength = 12, ShortNameSize = 13 };

// One entry: where its host name lies in the table's name block, and the
// DOS name it is shown under.
struct NameSlot {
    uint32_t nameOffset;
    char shortName[ShortNameSize];  // "" on a host folder: none could be made, the entry is not shown
    bool ascii;      // the host name is ASCII: its own code-page form
    bool mayBeLink;  // the folder gave it as a symbolic link, or gave no type
    uint8_t type;    // the entry's type as the folder read gave it (DT_REG, ...; DT_UNKNOWN)
};

// The table. On a host folder every entry has a host name, and the short
// names, where there are any, are unique and in upper case. On an image
// there are no host names, and the names are as stored: any case, perhaps
// repeated, perhaps empty, each one DOS lists.
struct NameTable {
    std::vector<char> names;         // host names, each zero-terminated
    std::vector<NameSlot> slots;     // the folder's own order
    bool fromImage = false;          // the names are an image's
    // On a host folder: every host name that already is an 8.3 name is
    // shown under it (no two of them equal without regard to case).
    bool everyValidNameKept = false;
    mutable std::vector<HashBucket> byHost;   // open hash over host names, by slot, made when first needed
    mutable std::vector<HashBucket> byShort;  // open hash over short names, by slot, made when first needed

    const char* HostName(size_t slot) const { return names.data() + slots[slot].nameOffset; }
};

// Adds a host name, and the type the folder read gave its entry, to a
// table being filled.
void AddName(NameTable* table, const char* hostName, size_t length, uint8_t type = DT_UNKNOWN);

// Adds a name as an image stores it, to a table of an image's folder.
void AddStoredName(NameTable* table, const char* storedName);

// Empties a table for another folder's names (its blocks kept for them).
void ClearNames(NameTable* table);

// The slot of a host folder's table whose short name equals a DOS name
// without regard to case, or -1.
long FindShortName(const NameTable& table, const char* component);

// The slot whose host name is exactly this one, or -1.
long FindHostName(const NameTable& table, const char* hostName);

}  // namespace host_drive

#endif
