// Short names for host folders: every host name gets one 8.3 name, the
// same on every run, unique in its folder without regard to case.
#include <algorithm>
#include <cstring>

#include "platform/host/host_drive.h"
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

// FNV-1a over a zero-terminated text.
static uint32_t HashText(const char* text)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

// Open hashing over indexes into an array of texts, each text hashed once
// by its caller: a bucket's own hash settles most mismatches without the
// text being read. keyOf gives the text of an index.
template <class KeyOf>
static long FindIndex(const std::vector<HashBucket>& buckets, uint32_t hash, const char* key, KeyOf keyOf)
{
    if (buckets.empty())
        return -1;
    size_t mask = buckets.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const HashBucket& held = buckets[at];
        if (held.index == 0)
            return -1;
        if (held.hash == hash && strcmp(keyOf(held.index - 1), key) == 0)
            return static_cast<long>(held.index - 1);
    }
}

static void InsertIndex(std::vector<HashBucket>* buckets, uint32_t hash, uint32_t index)
{
    size_t mask = buckets->size() - 1;
    size_t at = hash & mask;
    while ((*buckets)[at].index != 0)
        at = (at + 1) & mask;
    (*buckets)[at] = {hash, index + 1};
}

// A bucket count that keeps the table at most half full.
static size_t BucketCount(size_t entries)
{
    size_t count = 16;
    while (count < entries * 2)
        count *= 2;
    return count;
}

void AddName(NameTable* table, const char* hostName, size_t length, uint8_t type)
{
    NameSlot slot;
    slot.type = type;
    slot.nameOffset = static_cast<uint32_t>(table->names.size());
    slot.shortName[0] = 0;
    slot.ascii = AsciiLength(reinterpret_cast<const unsigned char*>(hostName), length) == length;
    slot.mayBeLink = false;
    table->slots.push_back(slot);
    table->names.insert(table->names.end(), hostName, hostName + length);
    table->names.push_back(0);
}

namespace {

// A host name's place in the sort by host name: eight of its bytes, its
// slot, and the caller's own index of it.
struct NameKey {
    uint64_t chunk;
    uint32_t slot;
    uint32_t item;
};

}  // namespace

// The first eight bytes of a text as one number, big-endian, zero after
// the text's end: numbers compare as the texts' bytes do.
static uint64_t Chunk(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    uint64_t chunk = 0;
    bool ended = false;
    for (size_t at = 0; at < 8; ++at) {
        ended = ended || p[at] == 0;
        chunk = chunk << 8 | (ended ? 0 : p[at]);
    }
    return chunk;
}

// Sorts keys whose names agree on their first depth bytes by the eight
// bytes after those, then each run that ties on them by the next eight:
// each name is read a chunk at a time, never compared as a whole.
static void SortByChunks(const NameTable& table, NameKey* begin, NameKey* end, size_t depth)
{
    for (NameKey* key = begin; key != end; ++key)
        key->chunk = Chunk(table.HostName(key->slot) + depth);
    std::sort(begin, end, [](const NameKey& a, const NameKey& b) { return a.chunk < b.chunk; });
    for (NameKey* run = begin; run != end;) {
        NameKey* runEnd = run + 1;
        while (runEnd != end && runEnd->chunk == run->chunk)
            ++runEnd;
        // Names that tie on a chunk with their end in it are the same name.
        if (runEnd - run > 1 && (run->chunk & 0xFF) != 0)
            SortByChunks(table, run, runEnd, depth + 8);
        run = runEnd;
    }
}

// Puts keys, their slots set, in byte order of their host names.
static void SortByHostName(const NameTable& table, std::vector<NameKey>* keys)
{
    SortByChunks(table, keys->data(), keys->data() + keys->size(), 0);
}

// Upper-cases a text of at most ShortNameLength bytes into out, double-byte
// characters unchanged; false when it is longer.
static bool CopyUpper(char* out, const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t length = 0;
    while (*p != 0) {
        size_t step = CharacterLength(p);
        if (length + step > ShortNameLength)
            return false;
        out[length] = static_cast<char>(step == 1 ? UpperCaseLetter(*p) : *p);
        if (step == 2)
            out[length + 1] = static_cast<char>(p[1]);
        length += step;
        p += step;
    }
    out[length] = 0;
    return true;
}

namespace {

// The next number to try for one stem, extension and number width, so
// that a folder of names that all clash is numbered in linear time.
// Numbers of a width, once run out, stay run out: the counter of a stem's
// one-digit key also keeps the width its numbering has reached, and the
// counter of that width.
struct Counter {
    char key[ShortNameSize];
    uint8_t width;
    uint32_t next;
    uint32_t ofWidth;
};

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

// Work areas of the assignment, kept from folder to folder.
struct Work {
    std::vector<uint8_t> state;
    std::vector<HashBucket> kept;   // open hash over the valid 8.3 names, by slot
    bool keptTilde;                 // whether a kept name holds a '~'
    std::vector<uint32_t> aliased;  // the slots that need an alias
    std::vector<AliasParts> parts;  // of each of those
    std::vector<NameKey> keys;      // the sort by host name
    std::vector<Counter> counters;
    std::vector<HashBucket> counterBuckets;
    std::string dosName;
    std::vector<char> dosNames;      // the code-page forms of the names that are not ASCII
    std::vector<uint32_t> dosOffset;  // where each such name's form lies in dosNames
    size_t candidates;  // aliases tried for the last folder
};

enum : uint8_t { NeedsAlias = 0, Kept = 1 };

Work work;

// The counter of a key, made at 0 when it is new, as its index in
// work.counters.
size_t CounterFor(const char* key)
{
    auto keyOf = [](uint32_t index) { return static_cast<const char*>(work.counters[index].key); };
    uint32_t hash = HashText(key);
    long found = FindIndex(work.counterBuckets, hash, key, keyOf);
    if (found >= 0)
        return static_cast<size_t>(found);
    if ((work.counters.size() + 1) * 2 > work.counterBuckets.size()) {
        std::vector<HashBucket> grown(BucketCount(work.counters.size() + 1));
        for (const HashBucket& bucket : work.counterBuckets)
            if (bucket.index != 0)
                InsertIndex(&grown, bucket.hash, bucket.index - 1);
        work.counterBuckets.swap(grown);
    }
    Counter counter;
    strcpy(counter.key, key);
    counter.width = 1;
    counter.next = 0;
    counter.ofWidth = static_cast<uint32_t>(work.counters.size());
    work.counters.push_back(counter);
    InsertIndex(&work.counterBuckets, hash, counter.ofWidth);
    return counter.ofWidth;
}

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

// Writes an alias: the stem, cut to leave room for a number of so many
// digits, then tail, then, when there is one, a dot and the extension: at
// most 12 characters.
void SpellAlias(char* out, const AliasParts& parts, int digits, const char* tail)
{
    size_t cut = std::min(static_cast<size_t>(parts.stemLength), static_cast<size_t>(7 - digits));
    if ((parts.starts >> cut & 1) == 0)
        --cut;
    memcpy(out, parts.stem, cut);
    char* at = out + cut;
    for (; *tail != 0; ++tail)
        *at++ = *tail;
    if (parts.extension[0] != 0) {
        *at++ = '.';
        for (const char* c = parts.extension; *c != 0; ++c)
            *at++ = *c;
    }
    *at = 0;
}

// Writes '~' and the digits of a number (1 to 9,999,999) into tail; gives
// how many digits there are.
int NumberTail(char* tail, uint32_t number)
{
    int digits = 1;
    for (uint32_t rest = number; rest >= 10; rest /= 10)
        ++digits;
    tail[0] = '~';
    tail[1 + digits] = 0;
    for (int at = digits; at >= 1; --at, number /= 10)
        tail[at] = static_cast<char>('0' + number % 10);
    return digits;
}

// One counter per stem, width and extension: "LONGFI~1.TXT" stands for
// every "LONGFI~N.TXT" with a one-digit N.
size_t CounterOfWidth(const AliasParts& parts, int digits)
{
    char key[ShortNameSize];
    char tail[3] = {'~', static_cast<char>('0' + digits), 0};
    SpellAlias(key, parts, digits, tail);
    return CounterFor(key);
}

// Gives an alias the first number that no kept name takes, of the
// narrowest width whose numbers have not run out. False when the numbers
// run out.
//
// Aliases never equal one another: the text after an alias's last '~'
// is its number, which gives back its stem, width and extension, and the
// counter of those hands out each number once. So a number is checked
// against the kept names only, and only when one of them holds a '~'.
bool NumberAlias(const NameTable& table, AliasParts* parts)
{
    auto shortOf = [&table](uint32_t index) { return static_cast<const char*>(table.slots[index].shortName); };
    Counter* stem = &work.counters[parts->counter];
    uint32_t low = 1;
    for (int digits = 1; digits < stem->width; ++digits)
        low *= 10;
    for (; stem->width <= 7; low *= 10) {
        uint32_t high = low * 10;
        Counter& counter = work.counters[stem->ofWidth];
        for (uint32_t number = std::max(counter.next, low); number < high; ++number) {
            ++work.candidates;
            bool taken = false;
            if (work.keptTilde) {
                char tail[9];
                char alias[ShortNameSize];
                SpellAlias(alias, *parts, NumberTail(tail, number), tail);
                taken = FindIndex(work.kept, HashText(alias), alias, shortOf) >= 0;
            }
            if (!taken) {
                counter.next = number + 1;
                parts->number = number;
                return true;
            }
        }
        counter.next = high;
        // The counter of the next width may be new: the counters may move.
        int wider = ++stem->width;
        if (wider <= 7) {
            uint32_t ofWidth = static_cast<uint32_t>(CounterOfWidth(*parts, wider));
            stem = &work.counters[parts->counter];
            stem->ofWidth = ofWidth;
        }
    }
    parts->number = 0;
    return false;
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
    work.kept.assign(BucketCount(valid), HashBucket{0, 0});
    work.keptTilde = false;
    for (size_t i = 0; i < count; ++i) {
        const char* shortName = table->slots[i].shortName;
        if (shortName[0] == 0)
            continue;
        uint32_t hash = HashText(shortName);
        long other = FindIndex(work.kept, hash, shortName, shortOf);
        if (other >= 0) {
            work.state[static_cast<size_t>(other)] = NeedsAlias;
            continue;
        }
        InsertIndex(&work.kept, hash, static_cast<uint32_t>(i));
        work.state[i] = Kept;
        work.keptTilde = work.keptTilde || strchr(shortName, '~') != nullptr;
    }

    // A kept name that clashes keeps its bucket with its short name
    // cleared: it matches nothing.
    work.aliased.clear();
    for (size_t i = 0; i < count; ++i) {
        if (work.state[i] == NeedsAlias) {
            table->slots[i].shortName[0] = 0;
            work.aliased.push_back(static_cast<uint32_t>(i));
        }
    }

    // The names that need aliases are taken apart in the folder's order,
    // numbered in byte order of their host names, and given their aliases
    // in the folder's order again.
    size_t aliases = work.aliased.size();
    work.counters.clear();
    work.counterBuckets.assign(BucketCount(16), HashBucket{0, 0});
    work.candidates = 0;
    work.parts.resize(aliases);
    work.keys.resize(aliases);
    for (uint32_t item = 0; item < aliases; ++item) {
        uint32_t slot = work.aliased[item];
        AliasParts& parts = work.parts[item];
        TakeAliasParts(dosOf(slot), &parts);
        parts.counter = static_cast<uint32_t>(CounterOfWidth(parts, 1));
        work.keys[item] = {0, slot, item};
    }
    SortByHostName(*table, &work.keys);
    for (const NameKey& key : work.keys)
        NumberAlias(*table, &work.parts[key.item]);
    for (size_t item = 0; item < aliases; ++item) {
        const AliasParts& parts = work.parts[item];
        if (parts.number == 0)
            continue;
        char tail[9];
        int digits = NumberTail(tail, parts.number);
        SpellAlias(table->slots[work.aliased[item]].shortName, parts, digits, tail);
    }
}

size_t AliasesTried()
{
    return work.candidates;
}

long FindShortName(const NameTable& table, const char* component)
{
    char key[ShortNameSize];
    if (!CopyUpper(key, component) || key[0] == 0)
        return -1;
    // The index is made at the first look-up: a folder that is only listed
    // is never looked up by short name.
    if (table.byShort.empty()) {
        table.byShort.assign(BucketCount(table.slots.size()), HashBucket{0, 0});
        for (size_t i = 0; i < table.slots.size(); ++i)
            if (table.slots[i].shortName[0] != 0)
                InsertIndex(&table.byShort, HashText(table.slots[i].shortName), static_cast<uint32_t>(i));
    }
    auto shortOf = [&table](uint32_t index) { return static_cast<const char*>(table.slots[index].shortName); };
    return FindIndex(table.byShort, HashText(key), key, shortOf);
}

long FindHostName(const NameTable& table, const char* hostName)
{
    // The byte-order index is made at the first look-up: most folders are
    // only ever looked up by short name.
    if (table.byHost.size() != table.slots.size()) {
        work.keys.resize(table.slots.size());
        for (uint32_t i = 0; i < table.slots.size(); ++i)
            work.keys[i] = {0, i, i};
        SortByHostName(table, &work.keys);
        table.byHost.resize(table.slots.size());
        for (size_t i = 0; i < table.slots.size(); ++i)
            table.byHost[i] = work.keys[i].slot;
    }
    const char* names = table.names.data();
    const NameSlot* slots = table.slots.data();
    auto found = std::lower_bound(table.byHost.begin(), table.byHost.end(), hostName,
                                  [names, slots](uint32_t slot, const char* name) {
                                      return strcmp(names + slots[slot].nameOffset, name) < 0;
                                  });
    if (found == table.byHost.end() || strcmp(names + slots[*found].nameOffset, hostName) != 0)
        return -1;
    return static_cast<long>(*found);
}

}  // namespace host_drive
