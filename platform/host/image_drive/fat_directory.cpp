// Folders on a FAT volume: 32-byte directory entries, in the root's fixed
// region or along a subfolder's cluster chain, read as DOS reads them. A
// chain is followed only as long as it brings clusters not met before in
// it, and never past the most entries a folder may hold, so every read
// ends.
#include <unordered_set>

#include "platform/host/image_drive/fat_volume.h"
#include "platform/host/names/name_fields.h"
#include "platform/path.h"

namespace host_drive {

namespace {

// A directory entry's fields.
enum : size_t {
    EntrySize = 32,
    NameOffset = 0,
    AttributeOffset = 11,
    FirstClusterHighOffset = 20,
    WriteTimeOffset = 22,
    WriteDateOffset = 24,
    FirstClusterLowOffset = 26,
    SizeOffset = 28,
};

// What the first byte of a name may say instead of a character: no entry
// here nor after, a deleted entry, and a name that begins with 0xE5 (a
// lead byte of code page 932), which the deleted mark would hide.
enum : uint8_t { EndOfFolder = 0x00, DeletedEntry = 0xE5, StoredE5 = 0x05 };

// A part of a long name: read-only, hidden, system and volume label all
// set, of the attribute's six bits.
enum : uint8_t { LongNameAttribute = 0x0F, AttributeBits = 0x3F };

// The 8.3 form of a stored name, its first byte 0xE5 again where the
// entry stores it as 0x05.
void DecodeName(const uint8_t* stored, char* name)
{
    SpellNameFields(stored, name);
    if (stored[0] == StoredE5)
        name[0] = static_cast<char>(DeletedEntry);
}

// Adds a stored entry to the folder's entries as DOS gives it, or passes
// it over; false at the entry that ends the folder.
bool TakeEntry(const FatVolume& volume, const uint8_t* stored, bool isRoot, std::vector<FolderEntry>* entries)
{
    if (stored[NameOffset] == EndOfFolder)
        return false;
    uint8_t attribute = stored[AttributeOffset];
    if (stored[NameOffset] == DeletedEntry || (attribute & AttributeBits) == LongNameAttribute)
        return true;
    FolderEntry entry;
    DecodeName(stored + NameOffset, entry.name);
    if (isRoot && IsDotName(entry.name))
        return true;
    entry.attribute = attribute;
    entry.time = Word(stored, WriteTimeOffset);
    entry.date = Word(stored, WriteDateOffset);
    entry.size = DoubleWord(stored, SizeOffset);
    entry.start = Word(stored, FirstClusterLowOffset);
    // The high half of the first cluster is FAT32's alone.
    if (volume.type == FatType::Fat32)
        entry.start |= static_cast<uint32_t>(Word(stored, FirstClusterHighOffset)) << 16;
    entries->push_back(entry);
    return true;
}

// Takes the entries of a run of stored entries; false once the folder
// has ended (at its end mark, or at the most entries a folder holds).
bool TakeEntries(const FatVolume& volume, const uint8_t* run, size_t length, bool isRoot, uint32_t* seen,
                 std::vector<FolderEntry>* entries)
{
    for (size_t at = 0; at + EntrySize <= length; at += EntrySize) {
        if (*seen == MostFolderEntries || !TakeEntry(volume, run + at, isRoot, entries))
            return false;
        ++*seen;
    }
    return true;
}

}  // namespace

FolderPlace RootFolder(const FatVolume& volume)
{
    return {true, volume.type == FatType::Fat32 ? volume.rootCluster : 0, 0};
}

void ReadFolder(const FatVolume& volume, FolderPlace folder, std::vector<FolderEntry>* entries)
{
    entries->clear();
    static std::vector<uint8_t> run;
    uint32_t seen = 0;
    if (folder.isRoot && volume.type != FatType::Fat32) {
        run.resize(size_t{volume.rootEntries} * EntrySize);
        size_t got = ReadVolume(volume, volume.rootStart, run.data(), run.size());
        TakeEntries(volume, run.data(), got, true, &seen, entries);
        return;
    }
    run.resize(volume.clusterBytes);
    std::unordered_set<uint32_t> visited;
    for (uint32_t cluster = folder.start; IsDataCluster(volume, cluster) && visited.insert(cluster).second;
         cluster = NextCluster(volume, cluster)) {
        uint64_t offset = volume.dataStart + uint64_t{cluster - 2} * volume.clusterBytes;
        size_t got = ReadVolume(volume, offset, run.data(), run.size());
        if (!TakeEntries(volume, run.data(), got, folder.isRoot, &seen, entries) || got < run.size())
            return;
    }
}

}  // namespace host_drive
