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

static unsigned char Upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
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
            out[at++] = static_cast<char>(Upper(c));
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

// Open hashing over indexes into an array of texts: each bucket holds an
// index + 1, 0 when empty. keyOf gives the text of an index.
template <class KeyOf>
static long FindIndex(const std::vector<uint32_t>& buckets, const char* key, KeyOf keyOf)
{
    if (buckets.empty())
        return -1;
    size_t mask = buckets.size() - 1;
    for (size_t at = HashText(key) & mask;; at = (at + 1) & mask) {
        uint32_t held = buckets[at];
        if (held == 0)
            return -1;
        if (strcmp(keyOf(held - 1), key) == 0)
            return static_cast<long>(held - 1);
    }
}

template <class KeyOf>
static void InsertIndex(std::vector<uint32_t>* buckets, uint32_t index, KeyOf keyOf)
{
    size_t mask = buckets->size() - 1;
    size_t at = HashText(keyOf(index)) & mask;
    while ((*buckets)[at] != 0)
        at = (at + 1) & mask;
    (*buckets)[at] = index + 1;
}

// A bucket count that keeps the table at most half full.
static size_t BucketCount(size_t entries)
{
    size_t count = 16;
    while (count < entries * 2)
        count *= 2;
    return count;
}

void AddName(NameTable* table, const char* hostName, size_t length)
{
    NameSlot slot;
    slot.nameOffset = static_cast<uint32_t>(table->names.size());
    slot.shortName[0] = 0;
    slot.ascii = AsciiLength(reinterpret_cast<const unsigned char*>(hostName), length) == length;
    table->slots.push_back(slot);
    table->names.insert(table->names.end(), hostName, hostName + length);
    table->names.push_back(0);
}

// Puts slot indexes in byte order of their host names. Most comparisons
// are settled by the first eight bytes, compared as one number.
static void SortByHostName(const NameTable& table, std::vector<uint32_t>* slots)
{
    struct Key {
        uint64_t prefix;  // the first eight bytes, big-endian, zero after the name's end
        uint32_t slot;
    };
    static std::vector<Key> keys;
    keys.resize(slots->size());
    for (size_t i = 0; i < slots->size(); ++i) {
        const unsigned char* name = reinterpret_cast<const unsigned char*>(table.HostName((*slots)[i]));
        uint64_t prefix = 0;
        size_t at = 0;
        for (; at < 8 && name[at] != 0; ++at)
            prefix = prefix << 8 | name[at];
        keys[i] = {prefix << (8 * (8 - at)), (*slots)[i]};
    }
    std::sort(keys.begin(), keys.end(), [&table](const Key& a, const Key& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        // Equal prefixes with a zero in them are equal names.
        return (a.prefix & 0xFF) != 0 && strcmp(table.HostName(a.slot) + 8, table.HostName(b.slot) + 8) < 0;
    });
    for (size_t i = 0; i < slots->size(); ++i)
        (*slots)[i] = keys[i].slot;
}

// Upper-cases a text of at most ShortNameLength bytes into out, double-byte
// characters unchanged; false when it is longer.
static bool CopyUpper(char* out, const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t length = 0;
    while (*p != 0) {
        size_t step = shortNameCharacters.kind[*p] == LeadByte && p[1] != 0 ? 2 : 1;
        if (length + step > ShortNameLength)
            return false;
        out[length] = static_cast<char>(step == 1 ? Upper(*p) : *p);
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
struct Counter {
    char key[ShortNameSize];
    uint32_t next;
};

// Work areas of the assignment, kept from folder to folder.
struct Work {
    std::vector<uint8_t> state;
    std::vector<uint32_t> aliased;  // the slots that need an alias
    std::vector<Counter> counters;
    std::vector<uint32_t> counterBuckets;
    std::string dosName;
    std::vector<char> dosNames;      // the code-page forms of the names that are not ASCII
    std::vector<uint32_t> dosOffset;  // where each such name's form lies in dosNames
    size_t candidates;  // aliases tried for the last folder
};

enum : uint8_t { NeedsAlias = 0, Kept = 1 };

Work work;


// The counter of a key, made at 0 when it is new.
Counter* CounterFor(const char* key)
{
    auto keyOf = [](uint32_t index) { return static_cast<const char*>(work.counters[index].key); };
    long found = FindIndex(work.counterBuckets, key, keyOf);
    if (found >= 0)
        return &work.counters[static_cast<size_t>(found)];
    if ((work.counters.size() + 1) * 2 > work.counterBuckets.size()) {
        work.counterBuckets.assign(BucketCount(work.counters.size() + 1), 0);
        for (uint32_t i = 0; i < work.counters.size(); ++i)
            InsertIndex(&work.counterBuckets, i, keyOf);
    }
    Counter counter;
    strcpy(counter.key, key);
    counter.next = 0;
    work.counters.push_back(counter);
    InsertIndex(&work.counterBuckets, static_cast<uint32_t>(work.counters.size() - 1), keyOf);
    return &work.counters.back();
}

// Writes stem (cut to length), tail and, when there is one, a dot and the
// extension: at most 12 characters by the callers' cuts.
void Compose(char* out, const char* stem, size_t length, const char* tail, const char* extension)
{
    memcpy(out, stem, length);
    char* at = out + length;
    for (; *tail != 0; ++tail)
        *at++ = *tail;
    if (*extension != 0) {
        *at++ = '.';
        for (; *extension != 0; ++extension)
            *at++ = *extension;
    }
    *at = 0;
}

// Makes the numbered alias of one name: the base's allowed characters in
// upper case (others '_', blanks and dots dropped), cut to leave room for
// "~N", and the first three bytes of allowed characters after the last
// dot. Leading dots do not start an extension; a double-byte character is
// never cut in two. False when the numbers run out.
bool MakeAlias(NameTable* table, size_t slot, const char* dosName)
{
    auto shortOf = [table](uint32_t index) { return static_cast<const char*>(table->slots[index].shortName); };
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

    char stem[6];
    bool startsCharacter[7] = {};  // at each byte of the stem, and at its end
    size_t stemLength = 0;
    for (const unsigned char* q = p; q < baseEnd;) {
        size_t step = TakeCharacter(q, &allowed);
        if (*q == ' ' || *q == '.') {
            q += step;
            continue;
        }
        size_t width = allowed ? step : 1;
        if (stemLength + width > sizeof stem)
            break;
        startsCharacter[stemLength] = true;
        if (!allowed)
            stem[stemLength] = '_';
        else if (step == 1)
            stem[stemLength] = static_cast<char>(Upper(*q));
        else
            memcpy(stem + stemLength, q, 2);
        stemLength += width;
        q += step;
    }
    startsCharacter[stemLength] = true;
    char extension[4];
    size_t extensionLength = 0;
    if (dot != nullptr)
        for (const unsigned char* q = dot + 1; *q != 0 && extensionLength < 3;) {
            size_t step = TakeCharacter(q, &allowed);
            if (allowed && extensionLength + step > 3)
                break;
            if (allowed)
                for (size_t i = 0; i < step; ++i)
                    extension[extensionLength++] = static_cast<char>(step == 1 ? Upper(q[i]) : q[i]);
            q += step;
        }
    extension[extensionLength] = 0;

    uint32_t low = 1;
    for (int digits = 1; digits <= 7; ++digits, low *= 10) {
        uint32_t high = low * 10;
        size_t cut = std::min(stemLength, static_cast<size_t>(7 - digits));
        if (!startsCharacter[cut])
            --cut;
        // One counter per stem, width and extension: "LONGFI~1.TXT" stands
        // for every "LONGFI~N.TXT" with a one-digit N.
        char key[ShortNameSize];
        char tail[9] = {'~', static_cast<char>('0' + digits), 0};
        Compose(key, stem, cut, tail, extension);
        Counter* counter = CounterFor(key);
        char* out = table->slots[slot].shortName;
        for (uint32_t number = std::max(counter->next, low); number < high; ++number) {
            size_t at = 1 + static_cast<size_t>(digits);
            tail[at] = 0;
            for (uint32_t rest = number; at > 1; rest /= 10)
                tail[--at] = static_cast<char>('0' + rest % 10);
            Compose(out, stem, cut, tail, extension);
            ++work.candidates;
            if (FindIndex(table->byShort, out, shortOf) < 0) {
                InsertIndex(&table->byShort, static_cast<uint32_t>(slot), shortOf);
                counter->next = number + 1;
                return true;
            }
        }
        counter->next = high;
    }
    table->slots[slot].shortName[0] = 0;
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

    // A valid 8.3 name is kept unless another one equals it without regard
    // to case; then both are numbered. The short-name index finds the
    // clashes first, and is then made again of the names kept.
    work.state.assign(count, NeedsAlias);
    table->byShort.assign(BucketCount(count), 0);
    for (size_t i = 0; i < count; ++i) {
        const char* dosName = dosOf(i);
        if (!UpperShortName(table->slots[i].shortName, dosName)) {
            table->slots[i].shortName[0] = 0;
            continue;
        }
        long other = FindIndex(table->byShort, table->slots[i].shortName, shortOf);
        if (other >= 0) {
            work.state[static_cast<size_t>(other)] = NeedsAlias;
            continue;
        }
        InsertIndex(&table->byShort, static_cast<uint32_t>(i), shortOf);
        work.state[i] = Kept;
    }

    std::fill(table->byShort.begin(), table->byShort.end(), 0);
    work.aliased.clear();
    for (size_t i = 0; i < count; ++i) {
        if (work.state[i] == Kept)
            InsertIndex(&table->byShort, static_cast<uint32_t>(i), shortOf);
        else
            work.aliased.push_back(static_cast<uint32_t>(i));
    }

    work.counters.clear();
    work.counterBuckets.assign(BucketCount(16), 0);
    work.candidates = 0;
    SortByHostName(*table, &work.aliased);
    for (uint32_t slot : work.aliased)
        MakeAlias(table, slot, dosOf(slot));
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
    auto shortOf = [&table](uint32_t index) { return static_cast<const char*>(table.slots[index].shortName); };
    return FindIndex(table.byShort, key, shortOf);
}

long FindHostName(const NameTable& table, const char* hostName)
{
    // The byte-order index is made at the first look-up: most folders are
    // only ever looked up by short name.
    if (table.byHost.size() != table.slots.size()) {
        table.byHost.resize(table.slots.size());
        for (size_t i = 0; i < table.slots.size(); ++i)
            table.byHost[i] = static_cast<uint32_t>(i);
        SortByHostName(table, &table.byHost);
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
