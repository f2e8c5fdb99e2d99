// The numbers of a folder's aliases. Each alias takes the first number
// that is free for its stem, width and extension, and a counter per stem,
// width and extension hands the numbers out in turn, so that a folder of
// names that all clash (a camera's) is numbered in linear time, where
// trying the numbers from 1 for each name would take time in the square of
// their count.
#include "platform/host/names/alias_numbers.h"

#include <algorithm>
#include <cstring>

namespace host_drive {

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

std::vector<Counter> counters;
std::vector<HashBucket> counterBuckets;  // open hash over the counters' keys
size_t candidates = 0;                   // aliases tried for the last folder

// The work areas of the order of a folder's aliases, their room kept from
// folder to folder. A group is the aliases of one one-digit key, known by
// its counter; the open groups are those whose numbers of the width
// reached may run out.
struct AliasClasses {
    std::vector<uint32_t> aliasesOf;   // by counter: the aliases of its group
    std::vector<uint32_t> keptTaking;  // by counter: kept names spelled as one of its numbers
    std::vector<uint32_t> reaching;    // by counter: aliases of the open groups of its key
    std::vector<uint32_t> firstGroup;  // by counter: the first open group of its key, + 1
    std::vector<uint32_t> joined;      // by group: the group it was joined to, or itself
    std::vector<uint32_t> member;      // by group: one alias of it
    std::vector<uint32_t> open;        // the open groups
    std::vector<uint32_t> stillOpen;
    std::vector<uint32_t> keyOf;       // of each open group, its key of the width reached
    std::vector<uint32_t> place;       // by group: where its class's aliases go in the order
};
AliasClasses classes;

// The counter of a key, made at 0 when it is new, as its index in
// counters.
size_t CounterFor(const char* key)
{
    auto keyOf = [](uint32_t index) { return static_cast<const char*>(counters[index].key); };
    uint32_t hash = HashText(key);
    long found = FindIndex(counterBuckets, hash, key, keyOf);
    if (found >= 0)
        return static_cast<size_t>(found);
    if ((counters.size() + 1) * 2 > counterBuckets.size()) {
        std::vector<HashBucket> grown(BucketCount(counters.size() + 1));
        for (const HashBucket& bucket : counterBuckets)
            if (bucket.index != 0)
                InsertIndex(&grown, bucket.hash, bucket.index - 1);
        counterBuckets.swap(grown);
    }
    Counter counter;
    strcpy(counter.key, key);
    counter.width = 1;
    counter.next = 0;
    counter.ofWidth = static_cast<uint32_t>(counters.size());
    counters.push_back(counter);
    InsertIndex(&counterBuckets, hash, counter.ofWidth);
    return counter.ofWidth;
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

// The numbers of a width: 9 of one digit, 90 of two, ...
uint32_t NumbersOfWidth(int digits)
{
    uint32_t numbers = 9;
    for (int width = 1; width < digits; ++width)
        numbers *= 10;
    return numbers;
}

// Every counter, new ones included, has its place in the work areas.
void RoomForCounters()
{
    size_t count = counters.size();
    for (std::vector<uint32_t>* byCounter :
         {&classes.aliasesOf, &classes.keptTaking, &classes.reaching, &classes.firstGroup})
        if (byCounter->size() < count)
            byCounter->resize(count, 0);
}

// The counter whose numbers a kept name is spelled as, or -1 when it is
// spelled as no alias: its base's text up to the last '~' and the number
// of digits after it, then its extension.
long CounterOfKeptName(const char* shortName)
{
    const char* dot = strchr(shortName, '.');
    const char* baseEnd = dot != nullptr ? dot : shortName + strlen(shortName);
    const char* tilde = nullptr;
    for (const char* c = shortName; c < baseEnd; ++c)
        if (*c == '~')
            tilde = c;
    if (tilde == nullptr)
        return -1;
    int digits = static_cast<int>(baseEnd - tilde - 1);
    if (digits < 1 || digits > 7)
        return -1;
    for (const char* c = tilde + 1; c < baseEnd; ++c)
        if (*c < '0' || *c > '9')
            return -1;
    char key[ShortNameSize];
    size_t stem = static_cast<size_t>(tilde + 1 - shortName);
    memcpy(key, shortName, stem);
    key[stem] = static_cast<char>('0' + digits);
    strcpy(key + stem + 1, baseEnd);
    return static_cast<long>(CounterFor(key));
}

uint32_t GroupOf(uint32_t group)
{
    while (classes.joined[group] != group)
        group = classes.joined[group] = classes.joined[classes.joined[group]];
    return group;
}

// Aliases never equal one another: the text after an alias's last '~'
// is its number, which gives back its stem, width and extension, and the
// counter of those hands out each number once. So a number is checked
// against the kept names only, and only when one of them holds a '~'.
}  // namespace

bool NumberAlias(const NameTable& table, const KeptNames& kept, AliasParts* parts)
{
    auto shortOf = [&table](uint32_t index) { return static_cast<const char*>(table.slots[index].shortName); };
    Counter* stem = &counters[parts->counter];
    uint32_t low = 1;
    for (int digits = 1; digits < stem->width; ++digits)
        low *= 10;
    for (; stem->width <= 7; low *= 10) {
        uint32_t high = low * 10;
        Counter& counter = counters[stem->ofWidth];
        for (uint32_t number = std::max(counter.next, low); number < high; ++number) {
            ++candidates;
            bool taken = false;
            if (!kept.tildes.empty()) {
                char tail[9];
                char alias[ShortNameSize];
                SpellAlias(alias, *parts, NumberTail(tail, number), tail);
                taken = FindIndex(kept.buckets, HashText(alias), alias, shortOf) >= 0;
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
            stem = &counters[parts->counter];
            stem->ofWidth = ofWidth;
        }
    }
    parts->number = 0;
    return false;
}

void OrderAliasClasses(const NameTable& table, const KeptNames& kept, const std::vector<AliasParts>& parts,
                       std::vector<uint32_t>* order, std::vector<uint32_t>* classEnds)
{
    // The groups, and the kept names that take numbers of each counter.
    size_t groups = counters.size();
    for (std::vector<uint32_t>* byCounter :
         {&classes.aliasesOf, &classes.keptTaking, &classes.reaching, &classes.firstGroup})
        byCounter->assign(groups, 0);
    classes.joined.resize(groups);
    classes.member.resize(groups);
    for (uint32_t group = 0; group < groups; ++group)
        classes.joined[group] = group;
    for (uint32_t alias = 0; alias < parts.size(); ++alias) {
        ++classes.aliasesOf[parts[alias].counter];
        classes.member[parts[alias].counter] = alias;
    }
    for (uint32_t slot : kept.tildes) {
        long counter = CounterOfKeptName(table.slots[slot].shortName);
        RoomForCounters();
        if (counter >= 0)
            ++classes.keptTaking[static_cast<size_t>(counter)];
    }

    // A group whose numbers of a width may run out goes on to the next
    // width, where it joins every other group there of the same key: the
    // aliases of a class draw on one counter there, in turn.
    classes.open.clear();
    for (uint32_t group = 0; group < groups; ++group)
        if (classes.aliasesOf[group] + classes.keptTaking[group] > NumbersOfWidth(1))
            classes.open.push_back(group);
    for (int digits = 2; digits <= 7 && !classes.open.empty(); ++digits) {
        classes.keyOf.clear();
        for (uint32_t group : classes.open) {
            uint32_t key = static_cast<uint32_t>(CounterOfWidth(parts[classes.member[group]], digits));
            RoomForCounters();
            classes.keyOf.push_back(key);
            if (classes.firstGroup[key] == 0)
                classes.firstGroup[key] = group + 1;
            else
                classes.joined[GroupOf(group)] = GroupOf(classes.firstGroup[key] - 1);
            classes.reaching[key] += classes.aliasesOf[group];
        }
        classes.stillOpen.clear();
        for (size_t i = 0; i < classes.open.size(); ++i) {
            uint32_t key = classes.keyOf[i];
            if (classes.reaching[key] + classes.keptTaking[key] > NumbersOfWidth(digits))
                classes.stillOpen.push_back(classes.open[i]);
        }
        classes.open.swap(classes.stillOpen);
    }

    // The aliases class by class, each class in the folder's order.
    classes.place.assign(groups, 0);
    for (uint32_t alias = 0; alias < parts.size(); ++alias)
        ++classes.place[GroupOf(parts[alias].counter)];
    classEnds->clear();
    uint32_t end = 0;
    for (uint32_t group = 0; group < groups; ++group) {
        uint32_t count = classes.place[group];
        classes.place[group] = end;
        end += count;
        if (count != 0)
            classEnds->push_back(end);
    }
    order->resize(parts.size());
    for (uint32_t alias = 0; alias < parts.size(); ++alias)
        (*order)[classes.place[GroupOf(parts[alias].counter)]++] = alias;
}

void BeginAliasNumbers()
{
    counters.clear();
    counterBuckets.assign(BucketCount(16), HashBucket{0, 0});
    candidates = 0;
}

void CountAlias(AliasParts* parts)
{
    parts->counter = static_cast<uint32_t>(CounterOfWidth(*parts, 1));
}

void SpellNumberedAlias(char* out, const AliasParts& parts)
{
    char tail[9];
    int digits = NumberTail(tail, parts.number);
    SpellAlias(out, parts, digits, tail);
}

size_t AliasesTried()
{
    return candidates;
}

}  // namespace host_drive
