// The byte order of a folder's host names, which the aliases are numbered
// in and the names are looked up by.
#ifndef DIRLIST_PLATFORM_HOST_NAMES_HOST_NAME_ORDER_H
#define DIRLIST_PLATFORM_HOST_NAMES_HOST_NAME_ORDER_H

#include <cstdint>
#include <vector>

#include "platform/host/names/name_table.h"

namespace host_drive {

// A host name's place in the sort by host name: eight of its bytes (the
// sort's own), where it lies in the table's name block (its slot's
// nameOffset, so that the sort reads the names without the slots), and
// the caller's own index of it.
struct NameKey {
    uint64_t chunk;
    uint32_t name;
    uint32_t item;
};

// Puts keys, their names set, in byte order of their host names.
void SortByHostName(const NameTable& table, NameKey* begin, NameKey* end);
void SortByHostName(const NameTable& table, std::vector<NameKey>* keys);

}  // namespace host_drive

#endif
