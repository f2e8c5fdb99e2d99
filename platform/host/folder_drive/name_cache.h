// The name tables of host folders, read once a run: every table a walk or
// a search has read stays in the cache while it is on the path walked
// last, while it is the folder searched last, or, within the cache's
// bounds, while it may hold folders that walks come back to.
#ifndef DIRLIST_PLATFORM_HOST_FOLDER_DRIVE_NAME_CACHE_H
#define DIRLIST_PLATFORM_HOST_FOLDER_DRIVE_NAME_CACHE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/folder_drive/entry_status.h"
#include "platform/host/names/name_table.h"

namespace host_drive {

// A host folder's table as the cache holds it. Its names are those of the
// folder of that status when listed is set, and none otherwise.
struct CachedFolder {
    std::string hostPath;         // the folder, absolute
    struct stat status = {};      // the folder's own, as it was opened to be read
    bool listed = false;          // its names have been read into the table
    NameTable table;
    bool mayHoldFolders = false;  // an entry may be a folder (or a link to one)
    uint64_t lastUse = 0;         // cache clock at the last lookup
    size_t depth = 0;             // components of hostPath
    bool pinned = false;          // on the path walked last
    bool walked = false;          // has been on a walked path
};

// The cache holds the tables of the folders on the path walked last, so a
// deep tree is never rescanned from the top, and besides them the most
// recently used others within these bounds: enough for the subfolders of
// a folder to wait, read, until the walk comes down to them.
enum : size_t { CacheMostTables = 512, CacheMostNames = 16384 };

// A path walk: BeginPathWalk, then the table of each folder on the path
// in turn from WalkInto, then EndPathWalk, which trims the cache. A table
// walked into is pinned, and stays cached while it lies on the path walked
// last, however large. Null when the folder cannot be read (the entries
// then count as missed) or is none.
void BeginPathWalk();
CachedFolder* WalkInto(const std::string& hostPath);
void EndPathWalk();

// Whether a folder is one of those on the path walked last (the drive's
// root and the folders below it down to the one being read, not that one).
bool IsOnWalkedPath(dev_t device, ino_t inode);

// The folder a search reads is held open, its table in the cache whatever
// its size, until another folder is searched, so that the names of a
// folder in which many paths are typed are read once. OpenSearchedFolder
// makes the folder at a host path (resolved by a walk) the one searched,
// its status asked when it is opened anew, and gives its table: the one
// this run has read already, when it is of the same folder, whose names
// need not be read again. Null when it cannot be opened, errno telling
// why.
CachedFolder* OpenSearchedFolder(const std::string& hostPath);

// The searched folder's names, read unless they are already; false, and
// none, when they cannot be read.
bool ListSearchedFolder();

// The descriptor of the searched folder, for the status of its entries.
int SearchedFolderDescriptor();

// The status of the searched folder's entries, by slot, when it was read
// ahead with them and its table made from that reading; else null.
const AskedStatus* SearchedEntryAnswers();

// Whether the searched folder lets the status of its entries be asked
// (it may be read but not searched), asked once while it is held.
bool MayAskSearchedEntries();

// A search of the held folder is done. The names of a folder larger than
// the cache holds go back at once unless the search was for one name,
// which others in the same folder may follow, so that the names of a
// folder listed whole are not held while the listing sorts and prints.
void EndFolderSearch(bool forOneName);

// Forgets every cached table.
void ClearNameTables();

// A count that moves on whenever a table enters the cache, leaves it or
// is read again, and whenever a path walk begins: while it stays, the
// tables of the path walked last are as that walk found them, and pinned.
uint64_t NameCacheChanges();

}  // namespace host_drive

#endif
