// The numbers of a folder's aliases: each alias takes the first number
// that is free for its stem, width and extension.
#ifndef DIRLIST_PLATFORM_HOST_NAMES_ALIAS_NUMBERS_H
#define DIRLIST_PLATFORM_HOST_NAMES_ALIAS_NUMBERS_H

#include <cstdint>
#include <vector>

#include "platform/host/names/name_table.h"
#include "platform/host/names/text_hash.h"

namespace host_drive {

// What a numbered alias is made of, taken from its name once: the base's
// allowed characters in upper case (others '_', blanks and dots dropped)
// up to six bytes, and the first three bytes of allowed characters after
// the last dot; the counter of its one-digit key, and its number.
struct AliasParts {
    char stem[6];
    uint8_t stemLength;
    uint8_t starts;  // bit i: a character starts at byte i of the stem, or the stem ends there
    char extension[4];
    uint32_t counter;
    uint32_t number;  // 0 when the numbers ran out
};

// The valid 8.3 names a folder keeps, which no alias may equal: an open
// hash over their short names by slot, and the slots of those that hold
// a '~' (every alias does).
struct KeptNames {
    std::vector<HashBucket> buckets;
    std::vector<uint32_t> tildes;
};

// The numbering of one folder's aliases: begun afresh for each folder,
// each alias counted under its stem, the aliases put in the order of
// their numbering, then numbered in it. NumberAlias gives an alias the
// first number that no kept name takes, of the narrowest width whose
// numbers have not run out; false when they run out. SpellNumberedAlias
// writes a numbered alias (ShortNameSize bytes).
void BeginAliasNumbers();
void CountAlias(AliasParts* parts);
bool NumberAlias(const NameTable& table, const KeptNames& kept, AliasParts* parts);
void SpellNumberedAlias(char* out, const AliasParts& parts);

// The order of a folder's aliases (counted) that numbering them in gives
// each the number that numbering all of them in byte order of their host
// names would: into order, the aliases' indexes class by class, and into
// classEnds where each class ends in order. Aliases of two classes never
// draw on one counter, so only those of one class need numbering in byte
// order of their host names (which is left to the caller); the classes
// come in any order. A class holds the aliases of one stem, width and
// extension, unless the numbers of that width may run out for them: then
// the aliases of every stem that shares the next width's key with them.
void OrderAliasClasses(const NameTable& table, const KeptNames& kept, const std::vector<AliasParts>& parts,
                       std::vector<uint32_t>* order, std::vector<uint32_t>* classEnds);

}  // namespace host_drive

#endif
