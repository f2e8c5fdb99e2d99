// Find first / find next over host folders: a search reads its folder
// once, keeps the matches, and hands them out in the folder's own order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "platform/host/host_drive.h"
#include "platform/match.h"
#include "platform/platform.h"

namespace host_drive {

namespace {

struct Match {
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[ShortNameSize];
};

// Open searches. A search that is never run to its end is overwritten
// once all slots are taken, oldest first.
enum : size_t { SearchSlots = 8 };

struct Search {
    uint32_t id = 0;  // 0 when the slot is free
    std::vector<Match> matches;
    size_t next = 0;
};

Search searches[SearchSlots];
uint32_t lastSearchId = 0;

// What the search record's state holds: the slot and the search's id, so
// that a record of an ended search is never mistaken for a live one.
struct SearchKey {
    uint32_t id;
    uint8_t slot;
};

const uint16_t EarliestDate = 1 << 5 | 1;                 // 1980-01-01
const uint16_t LatestDate = 127 << 9 | 12 << 5 | 31;       // 2107-12-31
const uint16_t LatestTime = 23 << 11 | 59 << 5 | 29;       // 23:59:58

// The last write in local time, packed as DOS packs it and clamped into
// the years DOS can hold.
void PackLocalTime(time_t when, uint16_t* date, uint16_t* time)
{
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) {
        *date = when < 0 ? EarliestDate : LatestDate;
        *time = when < 0 ? 0 : LatestTime;
        return;
    }
    int year = local.tm_year + 1900;
    if (year < 1980) {
        *date = EarliestDate;
        *time = 0;
    } else if (year > 2107) {
        *date = LatestDate;
        *time = LatestTime;
    } else {
        int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
        *date = static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
        *time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | seconds / 2);
    }
}

// Entries of a folder often share their moment of last write; the time
// zone is not asked twice in a row for the same one.
struct LastMoment {
    bool known = false;
    time_t when = 0;
    uint16_t date = 0;
    uint16_t time = 0;
};
LastMoment lastMoment;

void PackTime(time_t when, uint16_t* date, uint16_t* time)
{
    if (!lastMoment.known || when != lastMoment.when) {
        PackLocalTime(when, &lastMoment.date, &lastMoment.time);
        lastMoment.known = true;
        lastMoment.when = when;
    }
    *date = lastMoment.date;
    *time = lastMoment.time;
}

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
    PackTime(status.st_mtim.tv_sec, &match->date, &match->time);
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
// file nor folder. An entry that cannot be asked about at all (in a folder
// that may be read but not searched) shows as a bare system entry. False
// when the entry has gone.
bool DescribeEntry(int folder, const char* hostName, const NameTable& table, Match* match)
{
    struct stat status;
    bool hidden = hostName[0] == '.';
    if (fstatat(folder, hostName, &status, 0) == 0) {
        if (!S_ISDIR(status.st_mode) || !LeadsBack(status, table)) {
            Describe(status, hidden, match);
            return true;
        }
        if (fstatat(folder, hostName, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        Describe(status, hidden, match);
        if (match->attribute & AttributeDirectory)
            match->attribute = static_cast<uint8_t>((match->attribute & ~AttributeDirectory) | AttributeSystem);
        return true;
    }
    if ((errno == ENOENT || errno == ELOOP) && fstatat(folder, hostName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        Describe(status, hidden, match);
        return true;
    }
    if (errno == ENOENT)
        return false;
    match->attribute = static_cast<uint8_t>(AttributeSystem | (hidden ? AttributeHidden : 0));
    match->size = 0;
    match->date = EarliestDate;
    match->time = 0;
    return true;
}

void Fill(FindRecord* record, const Match& match)
{
    record->attribute = match.attribute;
    record->time = match.time;
    record->date = match.date;
    record->size = match.size;
    memcpy(record->name, match.name, sizeof record->name);
}

Search* NewSearch(SearchKey* key)
{
    size_t chosen = 0;
    for (size_t i = 0; i < SearchSlots; ++i) {
        if (searches[i].id == 0) {
            chosen = i;
            break;
        }
        if (searches[i].id < searches[chosen].id)
            chosen = i;
    }
    Search& search = searches[chosen];
    search.id = ++lastSearchId;
    search.matches.clear();
    search.next = 0;
    key->id = search.id;
    key->slot = static_cast<uint8_t>(chosen);
    return &search;
}

void EndSearch(Search* search)
{
    search->id = 0;
    search->matches.clear();
}

}  // namespace

void ResetSearches()
{
    lastMoment = LastMoment();
    for (auto& search : searches)
        EndSearch(&search);
    lastSearchId = 0;
}

}  // namespace host_drive

using namespace host_drive;

int FindFirst(const char* pattern, uint16_t attributeMask, FindRecord* record)
{
    static char folderPath[PathLimit];
    static char component[PathLimit];
    static std::string hostPath;
    static std::string hostComponent;
    bool isRoot = false;
    if (!SplitSearchPattern(pattern, folderPath, sizeof folderPath, component, sizeof component)
        || !ResolveFolder(folderPath, &hostPath, &isRoot))
        return DosPathNotFound;
    DIR* folder = opendir(hostPath.c_str());
    if (folder == nullptr)
        return DosPathNotFound;
    int descriptor = dirfd(folder);

    SearchKey key;
    Search* search = NewSearch(&key);
    // A folder without subfolders is never walked through, so its table is
    // not cached but kept for the next read to fill.
    static std::unique_ptr<NameTable> spare;
    std::unique_ptr<NameTable> table = spare ? std::move(spare) : std::make_unique<NameTable>();
    table->hostPath = hostPath;
    struct stat status;
    ReadNameTable(folder, table.get(), &status);
    search->matches.reserve(table->slots.size() + 2);

    Match match;
    if (!isRoot) {
        Describe(status, false, &match);
        match.attribute = AttributeDirectory;
        for (const char* dots : {".", ".."}) {
            strcpy(match.name, dots);
            if (PassesMask(match.attribute, attributeMask) && MatchesPattern(component, dots))
                search->matches.push_back(match);
        }
    }

    DosToHostName(component, &hostComponent);
    const char* bytesComponent = MayNameByBytes(component, hostComponent) ? component : nullptr;
    // A pattern whose every place is '?', as "*.*" is, matches every name:
    // it must match both a name that fills each place and one that fills none.
    bool matchesAll = MatchesPattern(component, "AAAAAAAA.AAA") && MatchesPattern(component, "");
    CompiledPattern compiled;
    CompilePattern(component, &compiled);
    for (size_t i = 0; i < table->slots.size(); ++i) {
        const char* shortName = table->slots[i].shortName;
        const char* hostName = table->HostName(i);
        if (shortName[0] == 0
            || !(matchesAll || MatchesCompiled(&compiled, shortName) || hostComponent == hostName
                 || (bytesComponent != nullptr && strcmp(bytesComponent, hostName) == 0)))
            continue;
        if (!DescribeEntry(descriptor, hostName, *table, &match) || !PassesMask(match.attribute, attributeMask))
            continue;
        memcpy(match.name, shortName, sizeof match.name);
        search->matches.push_back(match);
    }
    closedir(folder);
    if (table->mayHoldFolders)
        CacheNameTable(std::move(table));
    else
        spare = std::move(table);

    if (search->matches.empty()) {
        EndSearch(search);
        return DosNoMoreFiles;
    }
    Fill(record, search->matches[0]);
    search->next = 1;
    memcpy(record->searchState, &key, sizeof key);
    return 0;
}

int FindNext(FindRecord* record)
{
    SearchKey key;
    memcpy(&key, record->searchState, sizeof key);
    if (key.slot >= SearchSlots || key.id == 0 || searches[key.slot].id != key.id)
        return DosNoMoreFiles;
    Search& search = searches[key.slot];
    if (search.next >= search.matches.size()) {
        EndSearch(&search);
        return DosNoMoreFiles;
    }
    Fill(record, search.matches[search.next++]);
    return 0;
}
