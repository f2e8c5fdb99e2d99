// Short names for host folders: every host name gets one 8.3 name, the
// same on every run, unique in its folder without regard to case.
#include "platform/host/names/short_names.h"

#include <cstring>
#include <string>

#include "platform/host/code_page/code_page.h"
#include "platform/host/names/alias_numbers.h"
#include "platform/host/names/host_name_order.h"
#include "platform/sjis.h"

namespace host_drive {

// What each byte is to a short name, as a table: the test runs for every
// byte of every name read.
enum : uint8_t { OtherByte, AllowedByte, LeadByte };
struct ShortNameCharacters {
    uint8_t kind[256] = {};
    constexpr ShortNameCharacters()
    {
        for (int c = '0'; c <= '9'; ++c)
            kind[c] = AllowedByte;
        for (int c = 'A'; c <= 'Z'; ++c)
            kind[c] = kind[c + 32] = AllowedByte;
        for (const char* p = "!#$%&'()-@^_`{}~"; *p != 0; ++p)
            kind[static_cast<unsigned char>(*p)] = AllowedByte;
        for (int c = 0xA1; c <= 0xDF; ++c)
            kind[c] = AllowedByte;
        for (int c = 0x80; c <= 0xFF; ++c)
            if (IsLeadByte(static_cast<unsigned char>(c)))
                kind[c] = LeadByte;
    }
};
constexpr ShortNameCharacters shortNameCharacters;

// The length of the character at p, 2 for a double-byte character, and
// whether a short name may hold it.
static inline size_t TakeCharacter(const unsigned char* p, bool* allowed)
{
    uint8_t kind = shortNameCharacters.kind[p[0]];
    if (kind == LeadByte && p[1] != 0) {
        *allowed = IsTrailByte(p[1]);
        return 2;
    }
    *allowed = kind == AllowedByte;
    return 1;
}

// Upper-cases a name into out (ShortNameSize bytes) when it already is a
// short name: 1 to 8 bytes of allowed characters, optionally a dot and 1 to
// 3 bytes more. False, with out unfinished, when it is not. One pass over
// the name, as it is asked of every name read.
static bool UpperShortName(char* out, const char* name)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
    size_t at = 0;
    size_t part = 0;  // bytes of the base, then of the extension
    size_t limit = 8;
    for (;;) {
        unsigned char c = p[at];
        uint8_t kind = shortNameCharacters.kind[c];
        if (kind == AllowedByte) {
            if (++part > limit)
                return false;
            out[at++] = static_cast<char>(UpperCaseLetter(c));
        } else if (kind == LeadByte && p[at + 1] != 0) {
            part += 2;
            if (part > limit || !IsTrailByte(p[at + 1]))
                return false;
            out[at] = static_cast<char>(c);
            out[at + 1] = static_cast<char>(p[at + 1]);
            at += 2;
        } else if (c == '.' && limit == 8 && part > 0) {
            out[at++] = '.';
            part = 0;
            limit = 3;
        } else {
            out[at] = 0;
            return c == 0 && part > 0;
        }
    }
}

bool IsValidShortName(const char* name)
{
    char upper[ShortNameSize];
    return UpperShortName(upper, name);
}

namespace {

// Work areas of the assignment, kept from folder to folder.
struct Work {
    std::vector<uint8_t> state;
    std::vector<uint32_t> hashes;  // of each short name, looked up in turn
    KeptNames kept;
    std::vector<uint32_t> aliased;     // the slots that need an alias
    std::vector<AliasParts> parts;     // of each of those
    std::vector<uint32_t> order;       // the aliases in the order of their numbering, class by class
    std::vector<uint32_t> classEnds;   // where each class ends in order
    std::vector<AliasParts> ordered;   // the parts in that order
    std::vector<NameKey> keys;         // the sort of each class by host name
    std::string dosName;
    std::vector<char> dosNames;      // the code-page forms of the names that are not ASCII
    std::vector<uint32_t> dosOffset;  // where each such name's form lies in dosNames
};

enum : uint8_t { NeedsAlias = 0, Kept = 1 };

// How many names ahead of its look-up a short name's bucket is fetched.
const size_t BucketFetchAhead = 16;

Work work;

// Takes the parts of a name's alias. Leading dots do not start an
// extension; a double-byte character is never cut in two.
void TakeAliasParts(const char* dosName, AliasParts* parts)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(dosName);
    while (*p == '.')
        ++p;
    // The last dot, a character at a time: the second byte of a double-byte
    // character is none.
    const unsigned char* dot = nullptr;
    const unsigned char* end = p;
    bool allowed;
    for (; *end != 0; end += TakeCharacter(end, &allowed))
        if (*end == '.')
            dot = end;
    const unsigned char* baseEnd = dot != nullptr ? dot : end;

    size_t stemLength = 0;
    parts->starts = 0;
    for (const unsigned char* q = p; q < baseEnd;) {
        size_t step = TakeCharacter(q, &allowed);
        if (*q == ' ' || *q == '.') {
            q += step;
            continue;
        }
        size_t width = allowed ? step : 1;
        if (stemLength + width > sizeof parts->stem)
            break;
        parts->starts |= static_cast<uint8_t>(1 << stemLength);
        if (!allowed)
            parts->stem[stemLength] = '_';
        else if (step == 1)
            parts->stem[stemLength] = static_cast<char>(UpperCaseLetter(*q));
        else
            memcpy(parts->stem + stemLength, q, 2);
        stemLength += width;
        q += step;
    }
    parts->starts |= static_cast<uint8_t>(1 << stemLength);
    parts->stemLength = static_cast<uint8_t>(stemLength);

    size_t extensionLength = 0;
    if (dot != nullptr)
        for (const unsigned char* q = dot + 1; *q != 0 && extensionLength < 3;) {
            size_t step = TakeCharacter(q, &allowed);
            if (allowed && extensionLength + step > 3)
                break;
            if (allowed)
                for (size_t i = 0; i < step; ++i)
                    parts->extension[extensionLength++] = static_cast<char>(step == 1 ? UpperCaseLetter(q[i]) : q[i]);
            q += step;
        }
    parts->extension[extensionLength] = 0;
}

}  // namespace

void AssignShortNames(NameTable* table)
{
    size_t count = table->slots.size();
    // The code-page form of a name: ASCII names, most of them, are their
    // own; the others are converted once, for both passes below.
    work.dosNames.clear();
    for (size_t i = 0; i < count; ++i) {
        if (table->slots[i].ascii)
            continue;
        if (work.dosOffset.size() < count)
            work.dosOffset.resize(count);
        const char* dosName = HostToDosName(table->HostName(i), &work.dosName);
        size_t at = work.dosNames.size();
        size_t size = strlen(dosName) + 1;
        work.dosOffset[i] = static_cast<uint32_t>(at);
        work.dosNames.resize(at + size);
        memcpy(&work.dosNames[at], dosName, size);
    }
    auto dosOf = [table](size_t i) {
        return table->slots[i].ascii ? table->HostName(i) : work.dosNames.data() + work.dosOffset[i];
    };
    auto shortOf = [table](uint32_t index) { return static_cast<const char*>(table->slots[index].shortName); };

    table->byHost.clear();
    table->byShort.clear();

    // A valid 8.3 name is kept unless another one equals it without regard
    // to case; then both are numbered.
    size_t valid = 0;
    for (size_t i = 0; i < count; ++i) {
        char* shortName = table->slots[i].shortName;
        if (UpperShortName(shortName, dosOf(i)))
            ++valid;
        else
            shortName[0] = 0;
    }
    work.state.assign(count, NeedsAlias);
    table->everyValidNameKept = true;
    work.kept.buckets.assign(BucketCount(valid), HashBucket{0, 0});
    work.kept.tildes.clear();
    work.hashes.resize(count);
    for (size_t i = 0; i < count; ++i)
        work.hashes[i] = HashText(table->slots[i].shortName);
    for (size_t i = 0; i < count; ++i) {
        if (i + BucketFetchAhead < count)
            FetchBucket(work.kept.buckets, work.hashes[i + BucketFetchAhead]);
        const char* shortName = table->slots[i].shortName;
        if (shortName[0] == 0)
            continue;
        uint32_t hash = work.hashes[i];
        long other = FindIndex(work.kept.buckets, hash, shortName, shortOf);
        if (other >= 0) {
            work.state[static_cast<size_t>(other)] = NeedsAlias;
            table->everyValidNameKept = false;
            continue;
        }
        InsertIndex(&work.kept.buckets, hash, static_cast<uint32_t>(i));
        work.state[i] = Kept;
        if (strchr(shortName, '~') != nullptr)
            work.kept.tildes.push_back(static_cast<uint32_t>(i));
    }
    // Of those, the ones kept to the end.
    size_t tildes = 0;
    for (uint32_t slot : work.kept.tildes)
        if (work.state[slot] == Kept)
            work.kept.tildes[tildes++] = slot;
    work.kept.tildes.resize(tildes);

    // A kept name that clashes keeps its bucket with its short name
    // cleared: it matches nothing.
    work.aliased.clear();
    for (size_t i = 0; i < count; ++i) {
        if (work.state[i] == NeedsAlias) {
            table->slots[i].shortName[0] = 0;
            work.aliased.push_back(static_cast<uint32_t>(i));
        }
    }

    // The names that need aliases are taken apart and counted in the
    // folder's order, then numbered class by class, each class in byte
    // order of its host names, as if all of them were numbered in that
    // order: only names whose aliases may draw on one counter are sorted
    // among themselves, not the whole folder. Each class's parts are read
    // from a stretch of their own.
    size_t aliases = work.aliased.size();
    BeginAliasNumbers();
    work.parts.resize(aliases);
    for (uint32_t item = 0; item < aliases; ++item) {
        AliasParts& parts = work.parts[item];
        TakeAliasParts(dosOf(work.aliased[item]), &parts);
        CountAlias(&parts);
    }
    OrderAliasClasses(*table, work.kept, work.parts, &work.order, &work.classEnds);
    work.ordered.resize(aliases);
    work.keys.resize(aliases);
    for (uint32_t at = 0; at < aliases; ++at) {
        work.ordered[at] = work.parts[work.order[at]];
        work.keys[at] = {0, table->slots[work.aliased[work.order[at]]].nameOffset, at};
    }
    uint32_t begin = 0;
    for (uint32_t end : work.classEnds) {
        if (end - begin > 1)
            SortByHostName(*table, work.keys.data() + begin, work.keys.data() + end);
        for (uint32_t at = begin; at < end; ++at)
            NumberAlias(*table, work.kept, &work.ordered[work.keys[at].item]);
        begin = end;
    }
    for (uint32_t at = 0; at < aliases; ++at)
        if (work.ordered[at].number != 0)
            SpellNumberedAlias(table->slots[work.aliased[work.order[at]]].shortName, work.ordered[at]);
    // The work areas of a large folder go back at once, not to be held
    // while the listing sorts and prints; a small one's serve the next.
    if (count > KeptWorkNames)
        work = Work();
}

}  // namespace host_drive
