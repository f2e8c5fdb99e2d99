// Find first / find next over host folders: a search reads its folder
// once, keeps the matches, and hands them out in the folder's own order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "platform/host/host_drive.h"
#include "platform/host/image_drive.h"
#include "platform/host/search_slots.h"
#include "platform/match.h"
#include "platform/platform.h"

namespace host_drive {

namespace {

// What a search found of an entry; the widest field first, so that a
// folder's worth of them packs tightly.
struct Match {
    uint32_t size;
    uint16_t time;
    uint16_t date;
    uint8_t attribute;
    char name[ShortNameSize];
};

// The searches of host folders, told from the image drives' by their tag.
const uint32_t HostSearchTag = 0x484F5354;
SearchSlots<Match> searches(HostSearchTag);

// No slot of a folder's table.
const size_t NoExactSlot = SIZE_MAX;

// Whether the searches now read the folders of one recursive tree, and
// the folders that they have read.
bool treeReading = false;
struct FolderIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderIdentity& other) const { return device == other.device && inode == other.inode; }
};
struct HashIdentity {
    size_t operator()(const FolderIdentity& folder) const
    {
        return std::hash<uint64_t>()(static_cast<uint64_t>(folder.inode) * 0x9E3779B97F4A7C15u ^ folder.device);
    }
};
std::unordered_set<FolderIdentity, HashIdentity> treeFolders;

// Whether a tree's search should read its folder. Within one tree a
// folder is read once: reached again through a link, it reads as a folder
// with nothing in it, so that links which fan out, or lead from one part
// of a tree to another, leave the tree no larger than the folders in it.
// By its own path, never through a link, a folder is always read.
bool IsTreeFolderToRead(const struct stat& folder, bool throughLink)
{
    bool added = treeFolders.insert(FolderIdentity{folder.st_dev, folder.st_ino}).second;
    return added || !throughLink;
}

// The parts of the records the listing reads, by its hint.
uint8_t recordParts = FindRecordEveryPart;

// The DOS view of a host entry's status.
void Describe(const struct stat& status, bool hidden, Match* match)
{
    uint8_t attribute;
    if (S_ISDIR(status.st_mode))
        attribute = AttributeDirectory;
    else if (S_ISREG(status.st_mode))
        attribute = AttributeArchive;
    else
        attribute = AttributeSystem;
    if (hidden)
        attribute |= AttributeHidden;
    if ((status.st_mode & S_IWUSR) == 0)
        attribute |= AttributeReadOnly;
    match->attribute = attribute;
    if (S_ISDIR(status.st_mode) || status.st_size < 0)
        match->size = 0;
    else
        match->size = status.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(status.st_size);
    PackLocalTime(status.st_mtim.tv_sec, &match->date, &match->time);
}

// Whether a folder is the one being read or one on the path down to it:
// a link that leads there would have a recursive listing go round for ever.
bool LeadsBack(const struct stat& status, const NameTable& folder)
{
    return (status.st_dev == folder.device && status.st_ino == folder.inode)
        || IsOnWalkedPath(status.st_dev, status.st_ino);
}

// The status of an entry, links followed. A link that leads nowhere, or
// back to a folder on its own path, is described by itself, as neither
// file nor folder. An entry whose status cannot be had at all (in a folder
// that may be read but not searched) shows as a bare system entry, and is
// an entry missed. False when the entry has gone.
bool DescribeEntry(int folder, const char* hostName, const NameTable& table, Match* match)
{
    struct stat status;
    bool hidden = hostName[0] == '.';
    if (fstatat(folder, hostName, &status, 0) == 0) {
        if (!S_ISDIR(status.st_mode) || !LeadsBack(status, table)) {
            Describe(status, hidden, match);
            return true;
        }
        if (fstatat(folder, hostName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            Describe(status, hidden, match);
            if (match->attribute & AttributeDirectory)
                match->attribute = static_cast<uint8_t>((match->attribute & ~AttributeDirectory) | AttributeSystem);
            return true;
        }
    } else if ((errno == ENOENT || errno == ELOOP) && fstatat(folder, hostName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        Describe(status, hidden, match);
        return true;
    }
    if (errno == ENOENT)
        return false;
    EndIfOutOfMemory();
    MarkEntriesMissed();
    match->attribute = static_cast<uint8_t>(AttributeSystem | (hidden ? AttributeHidden : 0));
    match->size = 0;
    match->date = EarliestDosDate;
    match->time = 0;
    return true;
}

// An entry that the folder read says is a regular file, for a listing
// that reads no part of a record that only its status gives: what the
// status would say of its kind, without asking for it.
void DescribeRegularFile(const char* hostName, Match* match)
{
    match->attribute = static_cast<uint8_t>(AttributeArchive | (hostName[0] == '.' ? AttributeHidden : 0));
    match->size = 0;
    match->date = 0;
    match->time = 0;
}

}  // namespace

void ResetSearches()
{
    treeReading = false;
    treeFolders.clear();
    recordParts = FindRecordEveryPart;
    ForgetDayStarts();
    searches.EndAll();
}

void UseFindRecordParts(uint8_t parts)
{
    recordParts = parts;
}

}  // namespace host_drive

using namespace host_drive;

int FindFirst(const char* pattern, uint16_t attributeMask, FindRecord* record)
{
    if (IsOnImageDrive(pattern))
        return FindFirstOnImage(pattern, attributeMask, record);
    static char folderPath[PathLimit];
    static char component[PathLimit];
    static std::string hostPath;
    static std::string hostComponent;
    if (!SplitSearchPattern(pattern, folderPath, sizeof folderPath, component, sizeof component))
        return DosPathNotFound;
    bool isRoot = false;
    bool throughLink = false;
    bool resolved = ResolveFolder(folderPath, &hostPath, &isRoot, &throughLink);
    struct stat status;
    DIR* folder = resolved ? opendir(hostPath.c_str()) : nullptr;
    if (folder != nullptr && fstat(dirfd(folder), &status) != 0) {
        closedir(folder);
        folder = nullptr;
    }
    if (folder == nullptr) {
        if (resolved)
            EndIfOutOfMemory();
        // A path that names no folder matches nothing. But a folder of a
        // tree was listed as one a moment ago: one not found now has gone
        // since, and reads, as one that cannot be opened does, as a folder
        // with nothing in it.
        if ((!resolved || NamesNoFolder(errno)) && !treeReading)
            return DosPathNotFound;
        MarkEntriesMissed();
        if (!resolved || stat(hostPath.c_str(), &status) != 0)
            memset(&status, 0, sizeof status);
    }
    int descriptor = folder != nullptr ? dirfd(folder) : -1;

    std::vector<Match>* matches = searches.Begin();
    // A folder without subfolders is never walked through, so its table is
    // not cached; a small one is kept for the next read to fill, a large one
    // given back, so that its names are not held while the listing sorts
    // and prints.
    static std::unique_ptr<NameTable> spare;
    std::unique_ptr<NameTable> table = spare ? std::move(spare) : std::make_unique<NameTable>();
    table->hostPath = hostPath;
    bool toRead = folder != nullptr && (!treeReading || IsTreeFolderToRead(status, throughLink));
    bool listed = toRead && ReadNameTable(folder, status, table.get());
    if (!listed) {
        if (toRead)
            MarkEntriesMissed();
        table->names.clear();
        table->slots.clear();
        table->mayHoldFolders = false;
    }
    MakeRoomForDays(table->slots.size() + 1);

    Match match;
    if (!isRoot) {
        Describe(status, false, &match);
        match.attribute = AttributeDirectory;
        for (const char* dots : {".", ".."}) {
            strcpy(match.name, dots);
            if (PassesMask(match.attribute, attributeMask) && MatchesPattern(component, dots))
                matches->push_back(match);
        }
    }

    DosToHostName(component, &hostComponent);
    const char* bytesComponent = MayNameByBytes(component, hostComponent) ? component : nullptr;
    // A pattern whose every place is '?', as "*.*" is, matches every name:
    // it must match both a name that fills each place and one that fills none.
    bool matchesAll = MatchesPattern(component, "AAAAAAAA.AAA") && MatchesPattern(component, "");
    if (matchesAll)
        matches->reserve(table->slots.size() + 2);
    CompiledPattern compiled;
    CompilePattern(component, &compiled);
    const std::vector<std::string>* typed = TypedHostNames(component);
    auto isHostName = [&](const char* hostName) {
        return hostComponent == hostName || (bytesComponent != nullptr && strcmp(bytesComponent, hostName) == 0)
            || (typed != nullptr && std::find(typed->begin(), typed->end(), hostName) != typed->end());
    };
    // A name without wildcards that is an entry's host name, byte for
    // byte, names that entry alone: the DOS rules would cut it to eight
    // characters and find others too.
    size_t exactSlot = NoExactSlot;
    if (strpbrk(component, "?*") == nullptr)
        for (size_t i = 0; i < table->slots.size() && exactSlot == NoExactSlot; ++i)
            if (table->slots[i].shortName[0] != 0 && isHostName(table->HostName(i)))
                exactSlot = i;
    // A link, a folder (it may lead back up the path) and an entry of no
    // type given are asked for their status whatever the listing reads; so
    // is every entry of a folder that does not let its entries' status be
    // asked, each then described as the status it cannot have.
    bool statusRead = (recordParts & FindRecordEveryPart) != 0 || descriptor < 0
                   || faccessat(descriptor, ".", X_OK, AT_EACCESS) != 0;
    for (size_t i = 0; i < table->slots.size(); ++i) {
        const char* shortName = table->slots[i].shortName;
        const char* hostName = table->HostName(i);
        if (exactSlot != NoExactSlot ? i != exactSlot
                                     : shortName[0] == 0
                                           || !(matchesAll || MatchesCompiled(&compiled, shortName)
                                                || isHostName(hostName)))
            continue;
        if (!statusRead && table->slots[i].type == DT_REG)
            DescribeRegularFile(hostName, &match);
        else if (!DescribeEntry(descriptor, hostName, *table, &match))
            continue;
        if (!PassesMask(match.attribute, attributeMask))
            continue;
        memcpy(match.name, shortName, sizeof match.name);
        matches->push_back(match);
    }
    if (folder != nullptr)
        closedir(folder);
    if (table->mayHoldFolders)
        CacheNameTable(std::move(table));
    else if (table->slots.size() <= CacheMostNames)
        spare = std::move(table);

    return searches.First(record);
}

void SetTreeReading(bool reading)
{
    treeReading = reading;
    treeFolders.clear();
}

int FindNext(FindRecord* record)
{
    if (IsImageSearch(record))
        return FindNextOnImage(record);
    return searches.Next(record);
}
