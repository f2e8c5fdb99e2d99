// How the lister's records are sized and refer to each other in the
// build's memory: a host process's address space, or the one 64 KB data
// segment of the DOS program, where every record lies and every address
// is a 16-bit offset.
#ifndef DIRLIST_PLATFORM_MEMORY_MODEL_H
#define DIRLIST_PLATFORM_MEMORY_MODEL_H

#include <stddef.h>
#include <stdint.h>

// How many entries a table holds, and where one stands in it: as many as
// the build's heap can give. A DOS table is one block of the data segment,
// which 16 bits count; a host table grows as far as memory does.
//
// The uses of a shared text: one for each entry slot that holds it, and
// while a merge or a copy holds a read's entries in two tables, each text
// has two. No more slots fit in the DOS data segment than 16 bits count;
// on the host a use count is wider than a table's count.
#if defined(DIRLIST_DOS)
typedef uint16_t EntryCount;
typedef uint16_t UseCount;
#else
typedef uint32_t EntryCount;
typedef uint64_t UseCount;
#endif

// A reference from one record to another, made from and read as an
// ordinary pointer: the pointer itself on the host, its offset in the data
// segment in the DOS build.
#if defined(DIRLIST_DOS)
template <typename Record>
struct Reference {
    uint16_t offset;

    Reference() = default;
    Reference(Record* record) : offset(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(record))) {}
    operator Record*() const { return reinterpret_cast<Record*>(static_cast<uintptr_t>(offset)); }
    Record* operator->() const { return *this; }
};
#else
template <typename Record>
using Reference = Record*;
#endif

#endif
