#include "order/sort.h"

#include "platform/sjis.h"

static const FileEntry* Entry(const void* record)
{
    return static_cast<const FileEntry*>(record);
}

// Older sorts after newer.
static int CompareNewerFirst(uint16_t first, uint16_t second)
{
    return first < second ? 1 : first > second ? -1 : 0;
}

int CompareDate(const FileEntry* first, const FileEntry* second)
{
    return CompareNewerFirst(first->date, second->date);
}

int CompareTime(const FileEntry* first, const FileEntry* second)
{
    return CompareNewerFirst(first->time, second->time);
}

int CompareByName(const void* first, const void* second)
{
    const FileEntry* a = Entry(first);
    const FileEntry* b = Entry(second);
    int result = CompareMultibyte(a->name->text, b->name->text);
    return result != 0 ? result : CompareMultibyte(a->directory->text, b->directory->text);
}

int CompareByNameReversed(const void* first, const void* second)
{
    return -CompareByName(first, second);
}

int CompareByTime(const void* first, const void* second)
{
    const FileEntry* a = Entry(first);
    const FileEntry* b = Entry(second);
    int result = CompareDate(a, b);
    if (result == 0)
        result = CompareTime(a, b);
    return result != 0 ? result : CompareByName(a, b);
}

int CompareByTimeReversed(const void* first, const void* second)
{
    return -CompareByTime(first, second);
}

// Sorting by the entries themselves reaches every name through two
// references, a cache miss or more per comparison on a large table.
// Instead each entry gets a small key: its leading characters (after the
// moment for the time order) packed so that keys compare as the texts do.
// The keys are sorted, and only keys that tie fall back on the comparison
// of the entries; then the entries are put in the keys' order.
struct SortKey {
    uint32_t words[4];  // compared in turn, as unsigned numbers
    EntryCount index;   // the entry's slot before the sort
};

// The table being sorted and the comparison that settles equal keys.
static const FileEntry* keyedEntries;
static int (*keyedTieBreak)(const void*, const void*);

// Writes the leading characters of a text into bytes, in a form whose
// byte order is the order of CompareMultibyte: a single byte below 0xFF as
// itself, 0xFF as 0xFF 0x00, a double-byte character as 0xFF, lead,
// second. Every double-byte character thus follows every single byte, and
// no form is the start of another. The rest is filled with zero bytes,
// which come before every character, as the end of a text does.
static void EncodeName(const char* text, unsigned char* bytes, size_t size)
{
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    // Bytes below 0x80, most names' every byte, stand for themselves.
    while (at < size && *c != 0 && *c < 0x80)
        bytes[at++] = *c++;
    while (at < size && *c != 0) {
        unsigned char form[3];
        size_t length;
        if (IsLeadByte(c[0])) {
            if (c[1] == 0)
                break;
            form[0] = 0xFF;
            form[1] = c[0];
            form[2] = c[1];
            length = 3;
            c += 2;
        } else if (c[0] == 0xFF) {
            form[0] = 0xFF;
            form[1] = 0;
            length = 2;
            ++c;
        } else {
            form[0] = c[0];
            length = 1;
            ++c;
        }
        for (size_t i = 0; i < length && at < size; ++i)
            bytes[at++] = form[i];
    }
    while (at < size)
        bytes[at++] = 0;
}

static uint32_t BigEndianWord(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16
        | static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

static void MakeKey(const FileEntry* entry, bool byTime, SortKey* key)
{
    unsigned char name[16];
    size_t words = 0;
    if (byTime) {
        // Newer first: the larger moment gives the smaller word.
        key->words[words++] = ~(static_cast<uint32_t>(entry->date) << 16 | entry->time);
    }
    EncodeName(entry->name->text, name, (4 - words) * 4);
    for (size_t i = 0; words < 4; ++i)
        key->words[words++] = BigEndianWord(name + i * 4);
}

// Whether key a orders before key b: the words in turn, the entries
// themselves only when all four agree.
static inline bool KeyBefore(const SortKey* a, const SortKey* b)
{
    for (int i = 0; i < 4; ++i)
        if (a->words[i] != b->words[i])
            return a->words[i] < b->words[i];
    return keyedTieBreak(&keyedEntries[a->index], &keyedEntries[b->index]) < 0;
}

// The same for the library's sort.
static int CompareKeyRecords(const void* first, const void* second)
{
    const SortKey* a = static_cast<const SortKey*>(first);
    const SortKey* b = static_cast<const SortKey*>(second);
    return KeyBefore(a, b) ? -1 : KeyBefore(b, a) ? 1 : 0;
}

// With room for a second array of keys they are merge sorted, the
// comparison in line rather than called through the library's sort: runs
// of SortRun keys by insertion, then merges of neighbouring runs from one
// array into the other. Stable, though nothing needs it to be: only
// entries alike in every field compare equal.
enum : size_t { SortRun = 16 };

static void InsertKeys(SortKey* keys, size_t count)
{
    for (size_t i = 1; i < count; ++i) {
        SortKey key = keys[i];
        size_t at = i;
        for (; at > 0 && KeyBefore(&key, &keys[at - 1]); --at)
            keys[at] = keys[at - 1];
        keys[at] = key;
    }
}

// Merges from[begin, middle) and from[middle, end) into to[begin, end),
// a key of the first run before an equal one of the second. Which run
// gives the next key is as likely one as the other: it is chosen by
// arithmetic, not by a jump the processor would guess wrong half the time.
static void MergeKeys(const SortKey* from, SortKey* to, size_t begin, size_t middle, size_t end)
{
    size_t left = begin;
    size_t right = middle;
    size_t at = begin;
    while (left < middle && right < end) {
        size_t takesRight = KeyBefore(&from[right], &from[left]);
        to[at++] = from[takesRight ? right : left];
        right += takesRight;
        left += 1 - takesRight;
    }
    while (left < middle)
        to[at++] = from[left++];
    while (right < end)
        to[at++] = from[right++];
}

// Sorts keys, spare as large: the sorted keys end in keys.
static void MergeSortKeys(SortKey* keys, SortKey* spare, size_t count)
{
    for (size_t begin = 0; begin < count; begin += SortRun)
        InsertKeys(keys + begin, count - begin < SortRun ? count - begin : SortRun);
    SortKey* from = keys;
    SortKey* to = spare;
    for (size_t width = SortRun; width < count; width *= 2) {
        for (size_t begin = 0; begin < count; begin += 2 * width) {
            size_t middle = count - begin < width ? count : begin + width;
            size_t end = count - begin < 2 * width ? count : begin + 2 * width;
            MergeKeys(from, to, begin, middle, end);
        }
        SortKey* sorted = to;
        to = from;
        from = sorted;
    }
    if (from != keys)
        memcpy(keys, from, count * sizeof(SortKey));
}

// Puts every entry where the sorted keys say: position p takes the entry
// that key p was made from. With room for a copy of the entries they are
// gathered into it in the keys' order, the entry GatherAhead places on
// asked for while one is copied, and copied back: of a large table, whose
// entries the cache cannot hold, each entry is then read where it lies
// but written in turn. Without that room each cycle of the permutation is
// followed in place, one entry held aside, every read waiting on the one
// before; a key whose entry is in place is marked by its own position.
enum : size_t { GatherAhead = 8 };

static void PlaceEntries(FileTable* table, SortKey* keys)
{
    size_t count = table->count;
    FileEntry* gathered = static_cast<FileEntry*>(malloc(count * sizeof(FileEntry)));
    if (gathered != nullptr) {
        for (size_t i = 0; i < count; ++i) {
            if (i + GatherAhead < count)
                __builtin_prefetch(&table->entries[keys[i + GatherAhead].index]);
            gathered[i] = table->entries[keys[i].index];
        }
        memcpy(table->entries, gathered, count * sizeof(FileEntry));
        free(gathered);
        return;
    }
    for (EntryCount start = 0; start < table->count; ++start) {
        if (keys[start].index == start)
            continue;
        FileEntry held = table->entries[start];
        EntryCount at = start;
        for (;;) {
            EntryCount from = keys[at].index;
            keys[at].index = at;
            if (from == start) {
                table->entries[at] = held;
                break;
            }
            table->entries[at] = table->entries[from];
            at = from;
        }
    }
}

// Sorts by keys; false when there is no room for them, the table then
// unchanged.
static bool SortByKeys(FileTable* table, bool byTime, bool forward)
{
    size_t count = table->count;
    SortKey* keys = static_cast<SortKey*>(malloc(count * sizeof(SortKey)));
    if (keys == nullptr)
        return false;
    for (size_t i = 0; i < count; ++i) {
        MakeKey(&table->entries[i], byTime, &keys[i]);
        keys[i].index = static_cast<EntryCount>(i);
    }
    keyedEntries = table->entries;
    keyedTieBreak = byTime ? CompareByTime : CompareByName;
    SortKey* spare = static_cast<SortKey*>(malloc(count * sizeof(SortKey)));
    if (spare != nullptr) {
        MergeSortKeys(keys, spare, count);
        free(spare);
    } else {
        qsort(keys, count, sizeof(SortKey), CompareKeyRecords);
    }
    // The reversed order is the forward one read backwards: only entries
    // alike in every field compare equal, so their order shows nowhere.
    if (!forward)
        for (size_t low = 0, high = count - 1; low < high; ++low, --high) {
            SortKey held = keys[low];
            keys[low] = keys[high];
            keys[high] = held;
        }
    PlaceEntries(table, keys);
    free(keys);
    return true;
}

static void SortEntries(FileTable* table, bool byTime, bool forward)
{
    if (table->count <= 1 || SortByKeys(table, byTime, forward))
        return;
    // Without room for the keys the entries are sorted as they stand.
    int (*compare)(const void*, const void*) = byTime ? (forward ? CompareByTime : CompareByTimeReversed)
                                                      : (forward ? CompareByName : CompareByNameReversed);
    qsort(table->entries, table->count, sizeof(FileEntry), compare);
}

void SortByName(FileTable* table, bool forward)
{
    SortEntries(table, false, forward);
}

void SortByTime(FileTable* table, bool forward)
{
    SortEntries(table, true, forward);
}

void SortFileTable(FileTable* table, const ListOptions* options)
{
    if (options->noSort)
        return;
    if (options->sortByTime)
        SortByTime(table, !options->reverse);
    else
        SortByName(table, !options->reverse);
}
