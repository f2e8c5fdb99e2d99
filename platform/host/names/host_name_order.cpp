// The byte order of a folder's host names, which the aliases are numbered
// in and the names are looked up by. Many names of a folder share long
// beginnings (camera and export files), so they are sorted eight bytes at
// a time as numbers, and only the runs that tie on eight bytes are sorted
// again by the next eight: no name is compared as a whole.
#include "platform/host/names/host_name_order.h"

#include <algorithm>

namespace host_drive {

namespace {

// How many keys ahead of its reading a name is fetched.
const long NameFetchAhead = 16;

// The first eight bytes of a text as one number, big-endian, zero after
// the text's end: numbers compare as the texts' bytes do.
uint64_t Chunk(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    uint64_t chunk = 0;
    bool ended = false;
    for (size_t at = 0; at < 8; ++at) {
        ended = ended || p[at] == 0;
        chunk = chunk << 8 | (ended ? 0 : p[at]);
    }
    return chunk;
}

// Sorts keys whose names agree on their first depth bytes by the eight
// bytes after those, then each run that ties on them by the next eight.
void SortByChunks(const NameTable& table, NameKey* begin, NameKey* end, size_t depth)
{
    // The names lie all over the table's block: each is asked for well
    // ahead of its reading, or every reading would wait on memory.
    const char* names = table.names.data();
    for (NameKey* key = begin; key != end; ++key) {
        if (end - key > NameFetchAhead)
            __builtin_prefetch(names + key[NameFetchAhead].name + depth);
        key->chunk = Chunk(names + key->name + depth);
    }
    std::sort(begin, end, [](const NameKey& a, const NameKey& b) { return a.chunk < b.chunk; });
    for (NameKey* run = begin; run != end;) {
        NameKey* runEnd = run + 1;
        while (runEnd != end && runEnd->chunk == run->chunk)
            ++runEnd;
        // Names that tie on a chunk with their end in it are the same name.
        if (runEnd - run > 1 && (run->chunk & 0xFF) != 0)
            SortByChunks(table, run, runEnd, depth + 8);
        run = runEnd;
    }
}

}  // namespace

void SortByHostName(const NameTable& table, NameKey* begin, NameKey* end)
{
    SortByChunks(table, begin, end, 0);
}

void SortByHostName(const NameTable& table, std::vector<NameKey>* keys)
{
    SortByChunks(table, keys->data(), keys->data() + keys->size(), 0);
}

}  // namespace host_drive
