// The host drive's own pieces, shared by its files: the code page of names,
// arguments and output, the drive map, and the short-name tables of host
// folders with their cache.
#ifndef DIRLIST_PLATFORM_HOST_HOST_DRIVE_H
#define DIRLIST_PLATFORM_HOST_HOST_DRIVE_H

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/text_hash.h"

namespace host_drive {

// ---- Code page -----------------------------------------------------------

// Where a host character stood that code page 932 lacks: a byte that is
// neither a character of the code page nor one a short name may hold, so
// such a name gets an alias ('_' in its place) and a typed name holding it
// names nothing.
enum : unsigned char { MissingCharacter = 0xFF };

// iconv's name of code page 932, and what iconv_open gives for a
// conversion it cannot open.
constexpr char DosCharset[] = "CP932";
inline const iconv_t NoConversion = reinterpret_cast<iconv_t>(-1);

// How the opening of a conversion went. iconv_open says a conversion whose
// module it had no room to load is one it does not know; it is told apart
// by the room left.
enum class Opening { Opened, Unknown, NoRoom };
Opening OpenConversion(const char* to, const char* from, iconv_t* conversion);

// Closes a conversion that is open: it is NoConversion afterwards.
void CloseConversion(iconv_t* conversion);

// The character set host names, arguments and standard output are in: the
// locale's, or none when DIRLIST_CODEPAGE is "off" or the locale's set is
// code page 932 already (bytes then pass through unchanged). Sets the
// locale's character set, from the environment, as the program's.
const char* HostCharset();

// Converts names between code page 932 and a host character set from now
// on; none (null, or a name of code page 932) for no conversion. The
// conversion is opened at the first name that needs it; a set iconv does
// not know leaves names unconverted from then on.
void UseHostCharset(const char* charset);

// Whether names are being converted.
bool ConvertsNames();

// The bytes below 0x80 at the start of a text of length bytes.
size_t AsciiLength(const unsigned char* text, size_t length);

// The code-page form of a host name, that its short name is made from:
// the name itself when it needs no conversion (ASCII, or no conversion in
// use), else its conversion, left in converted. Each character the code
// page lacks is a MissingCharacter.
const char* HostToDosName(const char* hostName, std::string* converted);

// The host name that code-page text (a typed path component) stands for;
// the reverse of HostToDosName. Empty, which names nothing, when the text
// has a character the host's set lacks.
void DosToHostName(const char* dosName, std::string* hostName);

// Whether code-page text (a typed path component) should also be looked
// up as the very bytes of a host name, besides as the host name it
// converts to (hostName, from DosToHostName): a host name that is no text
// of the host's set is found as it was typed. Not for text holding a
// MissingCharacter, which stands for something else.
bool MayNameByBytes(const char* dosName, const std::string& hostName);

// Replaces the arguments by their code-page forms (copies for those that
// change) when names are converted. An argument that is no text of the
// host's set is kept as typed, its bytes taken for code-page text.
void ConvertArguments(int* argumentCount, char*** argumentVector);

// The host names, typed as path components of the arguments, whose
// code-page form is dosName and holds a MissingCharacter: no host name
// converts back from such text, yet the shell hands over café.txt for an
// entry that is there. Null when no argument had such a component. Two
// typed names that differ only where the code page lacks a character
// share one code-page form, and each stands for both.
const std::vector<std::string>* TypedHostNames(const char* dosName);

// A stream that writes code-page text to a descriptor in a host character
// set. Each byte of a character the set cannot show comes out as '?', so
// lines keep their widths; a set iconv does not know gets the bytes as
// they are. Null when no stream can be made.
FILE* OpenConvertingStream(int descriptor, const char* charset);

// Has standard output converted into a host character set from now on,
// through OpenConvertingStream, until the program's end closes it; ends
// the program without room for the stream.
void ConvertStandardOutput(const char* charset);

// At start: chooses the host character set; with arguments given, converts
// them and has standard output converted (the tests pass none).
void StartCodePage(int* argumentCount, char*** argumentVector);

// ---- Names -------------------------------------------------------------

// Longest short name, 8.3 with its dot, and its buffer with the terminator.
enum : size_t { ShortNameLength = 12, ShortNameSize = 13 };

// Whether a byte may follow a lead byte in code page 932.
inline bool IsTrailByte(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Whether a name already is a short name: 1 to 8 bytes of allowed
// characters (a double-byte character counts two), optionally a dot and 1
// to 3 bytes more, nothing else.
bool IsValidShortName(const char* name);

// ---- Folder tables ------------------------------------------------------

// One entry of a host folder: where its host name lies in the table's name
// block, and the DOS name it is shown under.
struct NameSlot {
    uint32_t nameOffset;
    char shortName[ShortNameSize];
    bool ascii;      // the host name is ASCII: its own code-page form
    bool mayBeLink;  // the folder gave it as a symbolic link, or gave no type
    uint8_t type;    // the entry's type as the folder read gave it (DT_REG, ...; DT_UNKNOWN)
};

// The names of one host folder, in the order the folder gives them, each
// with its short name, and the two indexes that look names up.
struct NameTable {
    std::string hostPath;            // the folder, absolute
    struct stat status = {};         // the folder's own, as it was opened to be read
    bool listed = false;             // its names have been read from the folder
    std::vector<char> names;         // host names, each zero-terminated
    std::vector<NameSlot> slots;     // the folder's own order
    mutable std::vector<uint32_t> byHost;  // slot indexes in byte order of host names, made when first needed
    mutable std::vector<HashBucket> byShort;  // open hash over short names, by slot, made when first needed
    uint64_t lastUse = 0;            // cache clock at the last lookup
    size_t depth = 0;                // components of hostPath
    bool pinned = false;             // on the path walked last
    bool walked = false;             // has been on a walked path
    bool mayHoldFolders = false;     // an entry may be a folder (or a link to one)

    const char* HostName(size_t slot) const { return names.data() + slots[slot].nameOffset; }
};

// Adds a host name, and the type the folder read gave its entry, to a
// table being filled.
void AddName(NameTable* table, const char* hostName, size_t length, uint8_t type = DT_UNKNOWN);

// A host name's place in the sort by host name: eight of its bytes (the
// sort's own), its slot, and the caller's own index of it.
struct NameKey {
    uint64_t chunk;
    uint32_t slot;
    uint32_t item;
};

// Puts keys, their slots set, in byte order of their host names.
void SortByHostName(const NameTable& table, std::vector<NameKey>* keys);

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
// hash over their short names by slot, and whether one of them holds a
// '~' (every alias does).
struct KeptNames {
    std::vector<HashBucket> buckets;
    bool holdTilde = false;
};

// The numbering of one folder's aliases: begun afresh for each folder,
// each alias counted under its stem, then numbered in byte order of the
// host names. NumberAlias gives an alias the first number that no kept
// name takes, of the narrowest width whose numbers have not run out;
// false when they run out. SpellNumberedAlias writes a numbered alias
// (ShortNameSize bytes).
void BeginAliasNumbers();
void CountAlias(AliasParts* parts);
bool NumberAlias(const NameTable& table, const KeptNames& kept, AliasParts* parts);
void SpellNumberedAlias(char* out, const AliasParts& parts);

// Gives every name of a filled table its short name and builds the
// indexes: kept 8.3 names upper-cased, generated ones numbered in byte
// order of the host names. O(n log n) in the number of names.
void AssignShortNames(NameTable* table);

// How many numbered aliases the last assignment tried before it found
// free ones (for tests: about one per alias made).
size_t AliasesTried();

// The slot whose short name equals a DOS component without regard to
// case, or -1.
long FindShortName(const NameTable& table, const char* component);

// The slot whose host name is exactly this one, or -1.
long FindHostName(const NameTable& table, const char* hostName);

// Opens a host folder to be read, its status into status: the
// descriptor, or -1 with errno telling why.
int OpenFolder(const std::string& hostPath, struct stat* status);

// Reads the names of an open host folder, whose status the table holds,
// into the table (one pass over its directory records, "." and ".." left
// out) and assigns their short names. False, the table empty, when the
// reading failed before its end.
bool ReadNameTable(int folder, NameTable* table);

// Whether opening a folder failed because the path names no folder (nothing there,
// a file, a dangling link) rather than one that cannot be read.
bool NamesNoFolder(int error);

// The table of a host folder, from the cache or read into it, for a path
// walk: it is pinned, and stays cached while it lies on the path walked
// last, however large. Null when the folder cannot be read (the entries
// then count as missed) or is none.
NameTable* GetNameTable(const std::string& hostPath);

// The cache holds the tables of the folders on the path walked last, so a
// deep tree is never rescanned from the top, and besides them the most
// recently used others within these bounds: enough for the subfolders of
// a folder to wait, read, until the walk comes down to them.
enum : size_t { CacheMostTables = 512, CacheMostNames = 16384 };

// Whether a folder is one of those on the path walked last (the drive's
// root and the folders below it down to the one being read, not that one).
bool IsOnWalkedPath(dev_t device, ino_t inode);

// The folder a search reads is held open, its table in the cache whatever
// its size, until another folder is searched, so that the names of a
// folder in which many paths are typed are read once. OpenSearchedFolder
// makes the folder at a host path (resolved by ResolveFolder) the one
// searched, its status asked when it is opened anew, and gives its table:
// the one this run has read already, when it is of the same folder, whose
// names need not be read again. Null when it cannot be opened, errno
// telling why.
NameTable* OpenSearchedFolder(const std::string& hostPath);

// The searched folder's names, read unless they are already; false, and
// none, when they cannot be read.
bool ListSearchedFolder();

// The descriptor of the searched folder, for the status of its entries.
int SearchedFolderDescriptor();

// The status of the searched folder's entries, by slot, when it was read
// ahead with them and its table made from that reading; else null.
struct AskedStatus;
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

// How many tables the cache holds and their names in all, and how often a
// walk had to read a folder that was not cached (for tests).
size_t CachedTableCount();
size_t CachedNameCount();
size_t NameTableReads();

// ---- Drives -------------------------------------------------------------

// The host folder a drive (1 A:, 2 B:, ...) stands for, or null when the
// letter is not mapped.
const std::string* DriveRoot(uint8_t drive);

// Appends a host name to a host folder path, with the one '/' between.
void AppendHostName(std::string* hostPath, const char* name);

// The host folder of a full DOS folder path (C:\DIR\SUB), resolved a
// component at a time by short name or exact host name; throughLink tells
// whether a component may have been a symbolic link. False when a
// component names nothing or the drive is not mapped.
bool ResolveFolder(const char* dosFolder, std::string* hostPath, bool* isRoot, bool* throughLink);

// The DOS form (short names joined by '\', no leading or trailing one) of
// a host path relative to a drive's root folder ("a/b", "" for the root).
// False when a folder on the way cannot be read.
bool HostToDosPath(const std::string& root, const std::string& relative, std::string* dosPath);

// ---- Failures -------------------------------------------------------------

// Ends the program with the allocation wrappers' out-of-memory text, the
// output produced so far written out.
[[noreturn]] void OutOfMemory();

// The same when the call that has just failed did so for want of memory.
void EndIfOutOfMemory();

// Whether the address space is too short to load a conversion module: the
// one way to tell that iconv_open failed for want of room, as it then says
// that it does not know the conversion.
bool IsMemoryShort();

// Has a failed allocation of the C++ library, and any exception it throws
// for a size no heap can give, end the program with OutOfMemory.
void EndWhenMemoryRunsOut();

// Notes that a read could not see everything it should have: a folder that
// could not be read, an entry whose status could not be had.
void MarkEntriesMissed();

// Forgets that any were, for a new start.
void ForgetMissedEntries();

// ---- Local time ----------------------------------------------------------

// 1980-01-01, the earliest date DOS holds.
const uint16_t EarliestDosDate = 1 << 5 | 1;

// The DOS date and time of a moment of the host's clock, in local time to
// the even second, clamped into DOS's years (1980-01-01 00:00:00 to
// 2107-12-31 23:59:58). PackLocalTime counts from the start of the
// moment's day, which it asks of the time zone once; AskLocalTime asks
// the time zone for the moment itself.
void PackLocalTime(time_t when, uint16_t* date, uint16_t* time);
void AskLocalTime(time_t when, uint16_t* date, uint16_t* time);

// Room for the day starts of a folder of so many entries more; forgetting
// every day start kept (when the drives are asked afresh).
void MakeRoomForDays(size_t entries);
void ForgetDayStarts();

// ---- Searches -------------------------------------------------------------

// Ends every search that is still open; searches fill every part of
// their records again.
void ResetSearches();

// The parts of the find records (FindRecordSize, ...) that the listing
// reads, as its hint gave them: a search leaves out what it can.
void UseFindRecordParts(uint8_t parts);

}  // namespace host_drive

#endif
