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
#include "platform/host/read_ahead.h"
#include "platform/host/search_slots.h"
#include "platform/host/status_pool.h"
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
    return (status.st_dev == folder.status.st_dev && status.st_ino == folder.status.st_ino)
        || IsOnWalkedPath(status.st_dev, status.st_ino);
}

// The status of an entry, links followed, from fstatat's answer (0 and
// the status, or its error). A link that leads nowhere, or back to a
// folder on its own path, is described by itself, as neither file nor
// folder. An entry whose status cannot be had at all (in a folder that may
// be read but not searched) shows as a bare system entry, and is an entry
// missed. False when the entry has gone.
bool DescribeAnswer(int folder, const char* hostName, const NameTable& table, int answer,
                    const struct stat& followed, Match* match)
{
    struct stat status;
    bool hidden = hostName[0] == '.';
    errno = answer;
    if (answer == 0) {
        if (!S_ISDIR(followed.st_mode) || !LeadsBack(followed, table)) {
            Describe(followed, hidden, match);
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

// The subfolders a tree's walk reads next, the folder's own ones that
// the mask lets through, read ahead meanwhile. A link, which may lead to
// a folder the tree has read already, is left to the walk.
void ReadAheadSubfolders(const NameTable& table, const std::string& hostPath, uint16_t attributeMask, bool withStatus)
{
    static std::string subfolder;
    for (size_t i = 0; i < table.slots.size(); ++i) {
        const char* hostName = table.HostName(i);
        if (table.slots[i].type != DT_DIR || table.slots[i].shortName[0] == 0
            || (hostName[0] == '.' && (attributeMask & AttributeHidden) == 0))
            continue;
        subfolder = hostPath;
        AppendHostName(&subfolder, hostName);
        ReadAhead(subfolder, withStatus);
    }
}

bool HasWildcard(const char* component)
{
    return strpbrk(component, "?*") != nullptr;
}

// The one short name a last component without wildcards can match: its
// base and extension as the match pads them, the padding taken off.
void SpellPadded(const CompiledPattern& compiled, char* name)
{
    const unsigned char* fields = compiled.fields;
    size_t base = 8;
    while (base > 0 && fields[base - 1] == ' ')
        --base;
    size_t extension = 3;
    while (extension > 0 && fields[8 + extension - 1] == ' ')
        --extension;
    memcpy(name, fields, base);
    size_t length = base;
    if (extension > 0) {
        name[length++] = '.';
        memcpy(name + length, fields + 8, extension);
        length += extension;
    }
    name[length] = 0;
}

// The slots of a folder's entries that a last component names, in the
// folder's order: those whose short names match it, and those whose host
// names it is, converted or as its very bytes. A component without
// wildcards that is an entry's host name, byte for byte, names that entry
// alone (the DOS rules would cut it to eight characters and find others
// too); else it names at most the one entry whose short name is its
// padded form, which the indexes find without a pass over the folder.
void ChooseEntries(const NameTable& table, const char* component, std::vector<uint32_t>* chosen)
{
    static std::string hostComponent;
    DosToHostName(component, &hostComponent);
    const char* bytesComponent = MayNameByBytes(component, hostComponent) ? component : nullptr;
    CompiledPattern compiled;
    CompilePattern(component, &compiled);
    const std::vector<std::string>* typed = TypedHostNames(component);
    if (!HasWildcard(component)) {
        long exact = -1;
        auto takeExact = [&table, &exact](const char* name) {
            long slot = FindHostName(table, name);
            if (slot >= 0 && table.slots[static_cast<size_t>(slot)].shortName[0] != 0 && (exact < 0 || slot < exact))
                exact = slot;
        };
        takeExact(hostComponent.c_str());
        if (bytesComponent != nullptr)
            takeExact(bytesComponent);
        if (typed != nullptr)
            for (const std::string& name : *typed)
                takeExact(name.c_str());
        if (exact < 0) {
            char padded[ShortNameSize];
            SpellPadded(compiled, padded);
            exact = FindShortName(table, padded);
            if (exact >= 0 && !MatchesCompiled(&compiled, table.slots[static_cast<size_t>(exact)].shortName))
                exact = -1;
        }
        if (exact >= 0)
            chosen->push_back(static_cast<uint32_t>(exact));
        return;
    }
    // A pattern whose every place is '?', as "*.*" is, matches every name:
    // it must match both a name that fills each place and one that fills none.
    bool matchesAll = MatchesPattern(component, "AAAAAAAA.AAA") && MatchesPattern(component, "");
    if (matchesAll)
        chosen->reserve(table.slots.size());
    for (size_t i = 0; i < table.slots.size(); ++i) {
        const char* shortName = table.slots[i].shortName;
        if (shortName[0] == 0)
            continue;
        const char* hostName = table.HostName(i);
        if (matchesAll || MatchesCompiled(&compiled, shortName) || hostComponent == hostName
            || (bytesComponent != nullptr && strcmp(bytesComponent, hostName) == 0)
            || (typed != nullptr && std::find(typed->begin(), typed->end(), hostName) != typed->end()))
            chosen->push_back(static_cast<uint32_t>(i));
    }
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
    if (!SplitSearchPattern(pattern, folderPath, sizeof folderPath, component, sizeof component))
        return DosPathNotFound;
    bool isRoot = false;
    bool throughLink = false;
    bool resolved = ResolveFolder(folderPath, &hostPath, &isRoot, &throughLink);
    NameTable* table = resolved ? OpenSearchedFolder(hostPath) : nullptr;
    struct stat status;
    if (table == nullptr) {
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
    } else {
        status = table->status;
    }

    bool toRead = table != nullptr && (!treeReading || IsTreeFolderToRead(status, throughLink));
    bool listed = toRead && ListSearchedFolder();
    if (toRead && !listed)
        MarkEntriesMissed();
    static std::vector<uint32_t> chosen;
    static std::vector<AskedStatus> answers;
    chosen.clear();
    if (listed)
        ChooseEntries(*table, component, &chosen);
    MakeRoomForDays(chosen.size() + 1);

    std::vector<Match>* matches = searches.Begin();
    matches->reserve(chosen.size() + 2);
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

    if (listed && treeReading && !throughLink)
        ReadAheadSubfolders(*table, hostPath, attributeMask, (recordParts & FindRecordEveryPart) != 0);
    if (listed) {
        int descriptor = SearchedFolderDescriptor();
        // A link, a folder (it may lead back up the path) and an entry of
        // no type given are asked for their status whatever the listing
        // reads; so is every entry of a folder that does not let its
        // entries' status be asked, each then described as the status it
        // cannot have.
        bool statusRead = (recordParts & FindRecordEveryPart) != 0 || !MayAskSearchedEntries();
        // Many entries' status is asked side by side, or was asked with the
        // folder read ahead, then described here in the folder's order as
        // if asked one by one.
        const AskedStatus* ahead = statusRead ? SearchedEntryAnswers() : nullptr;
        size_t asked = 0;
        if (statusRead && ahead == nullptr && chosen.size() >= FewestPooledEntries) {
            answers.resize(chosen.size());
            if (AskStatusTogether(descriptor, *table, chosen.data(), chosen.size(), answers.data()))
                asked = chosen.size();
        }
        for (size_t i = 0; i < chosen.size(); ++i) {
            uint32_t slot = chosen[i];
            const char* hostName = table->HostName(slot);
            if (!statusRead && table->slots[slot].type == DT_REG) {
                DescribeRegularFile(hostName, &match);
            } else {
                struct stat followed;
                int answer = ahead != nullptr ? AnswerOf(ahead[slot], &followed)
                           : i < asked        ? AnswerOf(answers[i], &followed)
                                              : fstatat(descriptor, hostName, &followed, 0) == 0 ? 0 : errno;
                if (!DescribeAnswer(descriptor, hostName, *table, answer, followed, &match))
                    continue;
            }
            if (!PassesMask(match.attribute, attributeMask))
                continue;
            memcpy(match.name, table->slots[slot].shortName, sizeof match.name);
            matches->push_back(match);
        }
    }
    if (table != nullptr)
        EndFolderSearch(!HasWildcard(component));
    // The choice of a large folder and its answers go back, as its names do.
    if (chosen.capacity() > CacheMostNames) {
        std::vector<uint32_t>().swap(chosen);
        std::vector<AskedStatus>().swap(answers);
    }
    return searches.First(record);
}

void SetTreeReading(bool reading)
{
    treeReading = reading;
    treeFolders.clear();
    DropReadAhead();
}

int FindNext(FindRecord* record)
{
    if (IsImageSearch(record))
        return FindNextOnImage(record);
    return searches.Next(record);
}
