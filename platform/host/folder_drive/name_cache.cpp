// The cache of host folders' name tables and the folder searched last.
#include "platform/host/folder_drive/name_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/host/folder_drive/folder_drive.h"
#include "platform/host/folder_drive/folder_reading.h"
#include "platform/host/folder_drive/read_ahead.h"
#include "platform/host/runtime/out_of_memory.h"

namespace host_drive {

namespace {

// The cached tables. names is the sum of the slots of every table in
// folders; every table in pinned is in folders, and pinned; the spare is
// in none, and is a small table without subfolders kept for its room.
struct NameCache {
    std::unordered_map<std::string, std::unique_ptr<CachedFolder>> folders;
    std::vector<CachedFolder*> pinned;  // the path walked last
    std::unique_ptr<CachedFolder> spare;
    uint64_t clock = 0;
    size_t names = 0;
    size_t reads = 0;                       // of folders a walk found uncached
    size_t walks = 0;                       // path walks begun
    std::vector<CachedFolder*> candidates;  // work area of the trimming
};
NameCache cache;

// Counts every change of the cache's tables and every path walk begun,
// from the run's start (a cleared cache counts on).
uint64_t changes = 0;

// The folder searched last. folder, when set, is in the cache, and
// descriptor is open on it. ahead holds what the reading ahead gave of it:
// its records until the table is filled from them, then their answers
// alone, which pair with the table's slots when answersFromAhead is set.
struct SearchedFolder {
    CachedFolder* folder = nullptr;
    int descriptor = -1;
    FolderRecords ahead;
    bool spent = false;             // its names have been read from it
    bool answersFromAhead = false;  // the table was filled from ahead's records
    int entriesAskable = -1;        // -1 until asked
};
SearchedFolder searched;

// Ends the search of the folder searched last: every resource it holds
// goes back, and it holds none afterwards.
void CloseSearched()
{
    if (searched.descriptor >= 0)
        close(searched.descriptor);
    ReleaseRecords(&searched.ahead);
    searched = SearchedFolder();
}

// The folder searched last goes back at the program's end, as every other
// block does.
struct Ending {
    ~Ending() { CloseSearched(); }
} ending_;

// The number of components of a host path.
size_t Depth(const std::string& hostPath)
{
    size_t depth = 0;
    for (size_t i = 1; i < hostPath.size(); ++i)
        if (hostPath[i] == '/')
            ++depth;
    return hostPath.size() > 1 ? depth + 1 : 0;
}

// Makes a table that of the folder at a host path, its names none yet:
// the one place a table is emptied for another folder. The room of its
// name blocks is kept.
void BeginFolder(CachedFolder* folder, const std::string& hostPath)
{
    NameTable table = std::move(folder->table);
    ClearNames(&table);
    *folder = CachedFolder();
    folder->table = std::move(table);
    folder->hostPath = hostPath;
    folder->depth = Depth(hostPath);
}

// Whether a table should leave the cache before another. The recursive
// listing reads all subfolders of a folder, then walks down into each in
// turn, so a table that a walk has passed through and left is done with
// and goes first, oldest first; of the tables still waiting for their walk
// the shallowest goes first, and of those the last read, which the walk
// reaches last.
bool LeavesBefore(const CachedFolder& a, const CachedFolder& b)
{
    if (a.walked != b.walked)
        return a.walked;
    if (a.walked)
        return a.lastUse < b.lastUse;
    if (a.depth != b.depth)
        return a.depth < b.depth;
    return a.lastUse > b.lastUse;
}

// Whether a table stays in the cache whatever the bounds.
bool IsHeld(const CachedFolder& folder)
{
    return folder.pinned || &folder == searched.folder;
}

// Drops tables that are not on the current path until the others are
// within the cache's bounds. Once over them it drops down to seven eighths
// at one go, so that the look for what to drop is paid once in many reads.
void TrimCache()
{
    size_t heldNames = 0;
    size_t heldTables = 0;
    for (const CachedFolder* folder : cache.pinned) {
        heldNames += folder->table.slots.size();
        ++heldTables;
    }
    if (searched.folder != nullptr && !searched.folder->pinned) {
        heldNames += searched.folder->table.slots.size();
        ++heldTables;
    }
    size_t names = cache.names - heldNames;
    size_t tables = cache.folders.size() - heldTables;
    if (tables <= CacheMostTables && names <= CacheMostNames)
        return;
    cache.candidates.clear();
    for (auto& held : cache.folders)
        if (!IsHeld(*held.second))
            cache.candidates.push_back(held.second.get());
    std::sort(cache.candidates.begin(), cache.candidates.end(),
              [](const CachedFolder* a, const CachedFolder* b) { return LeavesBefore(*a, *b); });
    for (CachedFolder* folder : cache.candidates) {
        if (tables <= CacheMostTables / 8 * 7 && names <= CacheMostNames / 8 * 7)
            break;
        names -= folder->table.slots.size();
        cache.names -= folder->table.slots.size();
        --tables;
        cache.folders.erase(folder->hostPath);
        ++changes;
    }
    cache.candidates.clear();
}

void Pin(CachedFolder* folder)
{
    folder->lastUse = ++cache.clock;
    folder->walked = true;
    if (!folder->pinned) {
        folder->pinned = true;
        cache.pinned.push_back(folder);
    }
}

// Gives a table back: a small one without subfolders becomes the spare.
void GiveBack(std::unique_ptr<CachedFolder> folder)
{
    if (!folder->mayHoldFolders && folder->table.slots.size() <= CacheMostNames)
        cache.spare = std::move(folder);
}

// Drops a table from the cache.
void Forget(CachedFolder* folder)
{
    cache.names -= folder->table.slots.size();
    auto held = cache.folders.find(folder->hostPath);
    std::unique_ptr<CachedFolder> forgotten = std::move(held->second);
    cache.folders.erase(held);
    ++changes;
    GiveBack(std::move(forgotten));
}

// The folder searched last is searched no longer: its stream closes, and
// its table stays in the cache only as one that may hold folders, which
// walks come back to.
void LeaveSearchedFolder()
{
    CachedFolder* folder = searched.folder;
    CloseSearched();
    if (folder == nullptr || folder->pinned)
        return;
    if (!folder->listed || !folder->mayHoldFolders)
        Forget(folder);
    else
        TrimCache();
}

}  // namespace

void BeginPathWalk()
{
    ++changes;
    ++cache.walks;
    for (CachedFolder* folder : cache.pinned)
        folder->pinned = false;
    cache.pinned.clear();
}

void EndPathWalk()
{
    TrimCache();
}

CachedFolder* WalkInto(const std::string& hostPath)
{
    auto found = cache.folders.find(hostPath);
    if (found != cache.folders.end()) {
        // The one table of the cache whose names may be unread is that of
        // the folder being searched.
        CachedFolder* folder = found->second.get();
        if (!folder->listed && !ListSearchedFolder()) {
            MarkEntriesMissed();
            return nullptr;
        }
        Pin(folder);
        return folder;
    }
    struct stat status;
    int descriptor = OpenFolder(hostPath, &status);
    if (descriptor < 0) {
        EndIfOutOfMemory();
        if (!NamesNoFolder(errno))
            MarkEntriesMissed();
        return nullptr;
    }
    ++cache.reads;
    ++changes;
    auto folder = std::make_unique<CachedFolder>();
    BeginFolder(folder.get(), hostPath);
    folder->status = status;
    NamesRead read;
    bool listed = ReadNameTable(descriptor, status, &folder->table, &read);
    close(descriptor);
    if (!listed) {
        MarkEntriesMissed();
        return nullptr;
    }
    folder->listed = true;
    folder->mayHoldFolders = read.mayHoldFolders;
    CachedFolder* held = folder.get();
    cache.names += held->table.slots.size();
    cache.folders.emplace(hostPath, std::move(folder));
    Pin(held);
    return held;
}

bool IsOnWalkedPath(dev_t device, ino_t inode)
{
    for (const CachedFolder* folder : cache.pinned)
        if (folder->status.st_dev == device && folder->status.st_ino == inode)
            return true;
    return false;
}

CachedFolder* OpenSearchedFolder(const std::string& hostPath)
{
    if (searched.folder != nullptr && searched.folder->listed && searched.folder->hostPath == hostPath)
        return searched.folder;
    LeaveSearchedFolder();
    ++changes;
    auto found = cache.folders.find(hostPath);
    CachedFolder* folder = found != cache.folders.end() ? found->second.get() : nullptr;
    struct stat status;
    FolderRecords ahead;
    int descriptor;
    if (TakeReadAhead(hostPath, &ahead)) {
        descriptor = ahead.descriptor;
        status = ahead.status;
    } else {
        descriptor = OpenFolder(hostPath, &status);
        if (descriptor < 0)
            return nullptr;
    }
    if (folder == nullptr) {
        std::unique_ptr<CachedFolder> fresh = cache.spare ? std::move(cache.spare) : std::make_unique<CachedFolder>();
        BeginFolder(fresh.get(), hostPath);
        folder = fresh.get();
        cache.folders.emplace(hostPath, std::move(fresh));
    } else if (folder->status.st_dev != status.st_dev || folder->status.st_ino != status.st_ino) {
        folder->listed = false;  // another folder now stands at the path
    }
    folder->status = status;
    folder->lastUse = ++cache.clock;
    searched.folder = folder;
    searched.descriptor = descriptor;
    searched.ahead = ahead;
    return folder;
}

bool ListSearchedFolder()
{
    CachedFolder* folder = searched.folder;
    if (folder->listed)
        return true;
    // A folder that failed part of the way is not read on from there.
    if (searched.spent)
        return false;
    searched.spent = true;
    ++changes;
    cache.names -= folder->table.slots.size();
    NamesRead read;
    bool listed = true;
    if (searched.ahead.records != nullptr) {
        FillNameTable(searched.ahead, &folder->table, &read);
        free(searched.ahead.records);
        searched.ahead.records = nullptr;
        searched.ahead.bytes = 0;
        searched.answersFromAhead = true;
    } else {
        listed = ReadNameTable(searched.descriptor, folder->status, &folder->table, &read);
    }
    folder->listed = listed;
    folder->mayHoldFolders = read.mayHoldFolders;
    cache.names += folder->table.slots.size();
    return listed;
}

const AskedStatus* SearchedEntryAnswers()
{
    if (!searched.answersFromAhead)
        return nullptr;
    return AnswersForSlots(searched.ahead, searched.folder->table.slots.size());
}

int SearchedFolderDescriptor()
{
    return searched.descriptor;
}

bool MayAskSearchedEntries()
{
    if (searched.entriesAskable < 0)
        searched.entriesAskable = faccessat(searched.descriptor, ".", X_OK, AT_EACCESS) == 0;
    return searched.entriesAskable != 0;
}

void EndFolderSearch(bool forOneName)
{
    if (!forOneName && searched.folder->table.slots.size() > CacheMostNames)
        LeaveSearchedFolder();
    else
        TrimCache();
}

void ClearNameTables()
{
    CloseSearched();
    DropReadAhead();
    cache = NameCache();
    ++changes;
}

uint64_t NameCacheChanges()
{
    return changes;
}

size_t PathWalksBegun()
{
    return cache.walks;
}

size_t NameTableReads()
{
    return cache.reads;
}

size_t CachedTableCount()
{
    return cache.folders.size();
}

size_t CachedNameCount()
{
    return cache.names;
}

}  // namespace host_drive
