// Find first / find next over host folders: a search reads its folder
// once, keeps the matches, and hands them out in the folder's own order.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "platform/host/host_drive.h"
#include "platform/host/image_drive.h"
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

// What the search record's state holds: the slot and the search's id, so
// that a record of an ended search is never mistaken for a live one.
struct SearchKey {
    uint32_t id;
    uint8_t slot;
};

const uint16_t EarliestDate = 1 << 5 | 1;                 // 1980-01-01
const uint16_t LatestDate = 127 << 9 | 12 << 5 | 31;       // 2107-12-31
const uint16_t LatestTime = 23 << 11 | 59 << 5 | 29;       // 23:59:58

// A date and time packed as DOS packs them, clamped into the years DOS
// can hold.
void PackFields(int64_t year, int month, int day, int hour, int minute, int second, uint16_t* date,
                uint16_t* time)
{
    if (year < 1980) {
        *date = EarliestDate;
        *time = 0;
    } else if (year > 2107) {
        *date = LatestDate;
        *time = LatestTime;
    } else {
        if (second > 59)
            second = 59;
        *date = static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
        *time = static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
    }
}

// The last write in local time, as the time zone gives it.
void PackLocalTime(time_t when, uint16_t* date, uint16_t* time)
{
    struct tm local;
    if (localtime_r(&when, &local) == nullptr) {
        *date = when < 0 ? EarliestDate : LatestDate;
        *time = when < 0 ? 0 : LatestTime;
        return;
    }
    PackFields(local.tm_year + int64_t{1900}, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
               local.tm_sec, date, time);
}

// What the local clock shows, as seconds since its 1970-01-01 00:00:00,
// every day counted as 86,400 seconds.
using Clock = int64_t;
const Clock UnknownClock = INT64_MIN;
const int64_t SecondsPerDay = 86400;

int64_t FloorDivide(int64_t a, int64_t b)
{
    return a / b - (a % b < 0);
}

// Days since 1970-01-01 of a date of the Gregorian calendar, and back
// (the calendar counted in eras of 400 years from 0000-03-01).
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    int64_t era = FloorDivide(year, 400);
    int64_t yearOfEra = year - era * 400;
    int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t* year, int* month, int* day)
{
    days += 719468;
    int64_t era = FloorDivide(days, 146097);
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    *day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    *month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    *year = yearOfEra + era * 400 + (*month <= 2);
}

// The local clock at the start of UTC days. The first moment of a day is
// asked of the time zone; from the second on, the day's start and the
// next day's are asked once, and where the clock runs evenly between them
// (86,400 seconds: no change of offset and no leap second in the day) a
// moment is its day's start and the seconds since. Other days ask the
// time zone for every moment. This rests on a zone changing its offset at
// most once a day: the zones of the time-zone database change theirs
// four days apart at the least, and only a hand-made rule of daylight
// time shorter than a day would be missed.
//
// Kept by day number, in as many slots as the folders read so far have
// entries (at most MostDayStarts): their moments fall on as many days at
// the most, and a walk through many small folders sees as many days as
// one large folder. A slot is eight bytes, the start held as its offset
// from the day's start in UTC, so that the table stays in the cache.
const int32_t UnknownStart = INT32_MIN;     // the time zone gave none
const int32_t UnaskedStart = INT32_MIN + 1;  // not asked, no moment of the day either
const int32_t SeenStart = INT32_MIN + 2;     // not asked, one moment of the day asked
struct DayStart {
    int32_t day;
    int32_t offset;  // local clock at the start minus the start in UTC, or one of the above
};
enum : size_t { MostDayStarts = 16384 };
std::vector<DayStart> dayStarts;
size_t entriesRead = 0;

void ForgetDayStarts()
{
    dayStarts.clear();
    entriesRead = 0;
}

// Room for the days of a folder of so many entries more.
void MakeRoomForDays(size_t entries)
{
    entriesRead += entries;
    size_t slots = 64;
    while (slots < entriesRead && slots < MostDayStarts)
        slots *= 2;
    if (dayStarts.size() < slots)
        dayStarts.assign(slots, DayStart{INT32_MIN, UnaskedStart});
}

// The slot of a day, taken over from the day it held before.
DayStart& SlotOf(int64_t day)
{
    if (dayStarts.empty())
        MakeRoomForDays(0);
    DayStart& slot = dayStarts[static_cast<uint64_t>(day) & (dayStarts.size() - 1)];
    if (slot.day != day)
        slot = {static_cast<int32_t>(day), UnaskedStart};
    return slot;
}

// The local clock at the start of a day, asked when it is not known yet.
Clock StartOf(DayStart& slot)
{
    if (slot.offset == UnaskedStart || slot.offset == SeenStart) {
        slot.offset = UnknownStart;
        time_t when = slot.day * SecondsPerDay;
        struct tm local;
        // A start in a leap second is none to count from.
        if (localtime_r(&when, &local) != nullptr && local.tm_sec <= 59) {
            Clock clock = DaysFromCivil(local.tm_year + int64_t{1900}, local.tm_mon + 1, local.tm_mday) * SecondsPerDay
                + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
            // A zone's offset is less than a day; one said to be more is none.
            if (clock - when > -SecondsPerDay && clock - when < SecondsPerDay)
                slot.offset = static_cast<int32_t>(clock - when);
        }
    }
    return slot.offset == UnknownStart ? UnknownClock : slot.day * SecondsPerDay + slot.offset;
}

void PackTime(time_t when, uint16_t* date, uint16_t* time)
{
    // Moments some 30,000 years away and more are left to the time zone.
    const int64_t Far = int64_t{1} << 40;
    if (when > -Far && when < Far) {
        int64_t day = FloorDivide(when, SecondsPerDay);
        DayStart& today = SlotOf(day);
        if (today.offset == UnaskedStart) {
            today.offset = SeenStart;
        } else {
            Clock start = StartOf(today);
            Clock next = StartOf(SlotOf(day + 1));
            if (start != UnknownClock && next != UnknownClock && next - start == SecondsPerDay) {
                Clock clock = start + (when - day * SecondsPerDay);
                int64_t localDay = FloorDivide(clock, SecondsPerDay);
                int64_t second = clock - localDay * SecondsPerDay;
                int64_t year;
                int month, dayOfMonth;
                CivilFromDays(localDay, &year, &month, &dayOfMonth);
                PackFields(year, month, dayOfMonth, static_cast<int>(second / 3600),
                           static_cast<int>(second / 60 % 60), static_cast<int>(second % 60), date, time);
                return;
            }
        }
    }
    PackLocalTime(when, date, time);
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
    match->date = EarliestDate;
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
    treeReading = false;
    treeFolders.clear();
    recordParts = FindRecordEveryPart;
    ForgetDayStarts();
    for (auto& search : searches)
        EndSearch(&search);
    lastSearchId = 0;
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

    SearchKey key;
    Search* search = NewSearch(&key);
    // A folder without subfolders is never walked through, so its table is
    // not cached but kept for the next read to fill.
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
    search->matches.reserve(table->slots.size() + 2);
    MakeRoomForDays(table->slots.size() + 1);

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
    auto isHostName = [&](const char* hostName) {
        return hostComponent == hostName || (bytesComponent != nullptr && strcmp(bytesComponent, hostName) == 0);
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
    // type given are asked for their status whatever the listing reads.
    bool statusRead = (recordParts & FindRecordEveryPart) != 0;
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
        search->matches.push_back(match);
    }
    if (folder != nullptr)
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

void SetTreeReading(bool reading)
{
    treeReading = reading;
    treeFolders.clear();
}

int FindNext(FindRecord* record)
{
    if (IsImageSearch(record))
        return FindNextOnImage(record);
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
