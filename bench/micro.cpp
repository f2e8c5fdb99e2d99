// Microbenchmarks of the lister's hot paths, on the host drive the real
// program uses: short names of a host folder, wildcard matching, sorting a
// large table, rendering long lines.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "driver/driver.h"
#include "order/sort.h"
#include "output/listing.h"
#include "output/render.h"
#include "platform/host/code_page/code_page.h"
#include "platform/host/code_page/code_table.h"
#include "platform/host/code_page/output_stream.h"
#include "platform/host/names/host_name_order.h"
#include "platform/host/names/name_table.h"
#include "platform/host/names/short_names.h"
#include "platform/host/names/text_hash.h"
#include "platform/host/runtime/local_time.h"
#include "platform/match.h"
#include "platform/platform.h"
#include "support/support.h"
#include "table/table.h"

namespace {

// Names as the host drive hands them out: upper-case 8.3 names, and
// generated short names of long names that share their first characters.
std::vector<std::string> DosNames(size_t count)
{
    static const char* const bases[] = {"FILE", "DATA", "SRC", "NOTE", "A", "LOG", "X_"};
    static const char* const stems[] = {"IMG_20", "QUARTE", "INVOIC", "VERY_L", "SCREEN", "MEETIN"};
    static const char* const extensions[] = {"TXT", "C", "H", "EXE", "COM", "BAT", "DOC", "", "JPG", "ZIP"};
    std::mt19937 random(1994);
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t serial = 1; names.size() < count; ++serial) {
        char name[32];
        const char* extension = extensions[random() % 10];
        if (random() % 2 == 0) {
            snprintf(name, sizeof name, "%.8s", (bases[random() % 7] + std::to_string(serial)).c_str());
        } else {
            std::string tail = "~" + std::to_string(serial / 6 + 1);
            snprintf(name, sizeof name, "%.*s%s", static_cast<int>(8 - tail.size()), stems[serial % 6],
                     tail.c_str());
        }
        std::string text = name;
        if (*extension != 0)
            text += std::string(".") + extension;
        names.push_back(text);
    }
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

// A table of count entries read from one folder of drive C:, in the
// folder's own (unsorted) order, with varied sizes and moments.
FileTable* MakeTable(size_t count)
{
    std::mt19937 random(7);
    SharedString* directory = AllocateString("C:\\BENCH\\");
    FileTable* table = NewFileTable(static_cast<EntryCount>(count));
    for (const std::string& name : DosNames(count)) {
        FileEntry* entry = &table->entries[table->count++];
        entry->attribute = random() % 10 == 0 ? AttributeDirectory : AttributeArchive;
        // Few distinct moments, so that the time order falls back on names.
        entry->date = static_cast<uint16_t>((random() % 40) << 9 | (random() % 12 + 1) << 5 | (random() % 28 + 1));
        entry->time = static_cast<uint16_t>((random() % 24) << 11 | (random() % 60) << 5);
        entry->size = random() % 3 == 0 ? random() : random() % 100000;
        entry->name = AllocateString(name.c_str());
        entry->directory = directory;
        ++directory->useCount;
        entry->child = nullptr;
    }
    ReleaseString(directory);
    return table;
}

ListOptions Options()
{
    ListOptions options{};
    options.onePerLine = 1;
    return options;
}

void BM_MatchesPattern(benchmark::State& state, const char* pattern)
{
    std::vector<std::string> names = DosNames(4096);
    size_t matches = 0;
    // As a search does: the pattern made ready once, then every name.
    for (auto _ : state) {
        CompiledPattern compiled;
        CompilePattern(pattern, &compiled);
        for (const std::string& name : names)
            matches += MatchesCompiled(&compiled, name.c_str());
    }
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK_CAPTURE(BM_MatchesPattern, all, "*.*");
BENCHMARK_CAPTURE(BM_MatchesPattern, extension, "*.TXT");
BENCHMARK_CAPTURE(BM_MatchesPattern, mixed, "IMG?2*.J*");

// SortFileTable on a fresh copy of the unsorted table each time.
void SortBenchmark(benchmark::State& state, ListOptions options)
{
    size_t count = static_cast<size_t>(state.range(0));
    FileTable* unsorted = MakeTable(count);
    FileTable* table = NewFileTable(static_cast<EntryCount>(count));
    table->count = unsorted->count;
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(table->entries, unsorted->entries, count * sizeof(FileEntry));
        state.ResumeTiming();
        SortFileTable(table, &options);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
    myFree(table);
    FreeFileTable(unsorted);
}

void BM_SortByName(benchmark::State& state)
{
    SortBenchmark(state, Options());
}
BENCHMARK(BM_SortByName)->Arg(10000)->Arg(60000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SortByTime(benchmark::State& state)
{
    ListOptions options = Options();
    options.sortByTime = 1;
    SortBenchmark(state, options);
}
BENCHMARK(BM_SortByTime)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_FormatEntryName(benchmark::State& state)
{
    FileTable* table = MakeTable(1000);
    ListOptions options = Options();
    options.markTypes = 1;
    for (auto _ : state)
        for (EntryCount i = 0; i < table->count; ++i)
            benchmark::DoNotOptimize(FormatEntryName(&table->entries[i], 16, &options));
    state.SetItemsProcessed(state.iterations() * table->count);
    FreeFileTable(table);
}
BENCHMARK(BM_FormatEntryName);

// The whole of a long listing, line by line, into /dev/null: attribute
// text, month, name, the block counts with -s, and the formatted output.
void LongListingBenchmark(benchmark::State& state, bool showBlocks)
{
    DriveInfo info;
    if (GetDiskFreeSpace(3, &info) != 0) {
        state.SkipWithError("drive C: cannot be asked for its geometry");
        return;
    }
    FileTable* table = MakeTable(1000);
    ListOptions options = Options();
    options.longFormat = 1;
    options.showBlocks = showBlocks;
    FILE* sink = fopen("/dev/null", "w");
    FILE* console = stdout;
    stdout = sink;
    for (auto _ : state)
        PrintLongListing(table, &options);
    fflush(sink);
    stdout = console;
    fclose(sink);
    state.SetItemsProcessed(state.iterations() * table->count);
    FreeFileTable(table);
}

void BM_PrintLongListing(benchmark::State& state)
{
    LongListingBenchmark(state, false);
}
BENCHMARK(BM_PrintLongListing);

void BM_PrintLongListingWithBlocks(benchmark::State& state)
{
    LongListingBenchmark(state, true);
}
BENCHMARK(BM_PrintLongListingWithBlocks);

// Host names as the fixtures hold them: half valid 8.3 names, a third long
// names sharing their first characters, the rest groups that differ only
// in case; in no particular order.
std::vector<std::string> HostNames(size_t count)
{
    static const char* const stems[] = {"IMG_2023", "Quarterly report", "invoice-", "very_long_source_file_",
                                        "Screenshot from 2024-", "meeting notes "};
    static const char* const endings[] = {".jpeg", ".docx", ".cpp", ".txt", ".png", ""};
    std::mt19937 random(1994);
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t serial = 1; names.size() < count; ++serial) {
        char name[64];
        unsigned kind = random() % 20;
        if (kind < 10) {
            snprintf(name, sizeof name, "F%07zx.TXT", serial);
            names.push_back(name);
        } else if (kind < 17) {
            snprintf(name, sizeof name, "%s%06zu%s", stems[random() % 6], serial, endings[random() % 6]);
            names.push_back(name);
        } else {
            snprintf(name, sizeof name, "Ca%06zx.Txt", serial);
            std::string clash = name;
            names.push_back(clash);
            for (char& c : clash)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            if (names.size() < count)
                names.push_back(clash);
        }
    }
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

// The short names of a folder of the given names, made afresh each time.
void AssignEveryTime(benchmark::State& state, const std::vector<std::string>& names)
{
    for (auto _ : state) {
        host_drive::NameTable table;
        for (const std::string& name : names)
            host_drive::AddName(&table, name.c_str(), name.size());
        host_drive::AssignShortNames(&table);
        benchmark::DoNotOptimize(table.slots.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}

void BM_AssignShortNames(benchmark::State& state)
{
    AssignEveryTime(state, HostNames(static_cast<size_t>(state.range(0))));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AssignShortNames)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Complexity();

// ---- The host drive's speed pieces against their plain forms --------------

// A folder's short names indexed, then each looked up, and as many names
// that are not there: the host drive's open hash (text_hash.h) ...
void BM_ShortNameIndexHash(benchmark::State& state)
{
    std::vector<std::string> names = DosNames(static_cast<size_t>(state.range(0)));
    std::vector<std::string> absent = names;
    for (std::string& name : absent)
        name[0] = '#';
    auto keyOf = [&names](uint32_t index) { return names[index].c_str(); };
    size_t found = 0;
    for (auto _ : state) {
        std::vector<host_drive::HashBucket> buckets(host_drive::BucketCount(names.size()));
        for (uint32_t i = 0; i < names.size(); ++i)
            host_drive::InsertIndex(&buckets, host_drive::HashText(names[i].c_str()), i);
        for (const std::vector<std::string>* asked : {&names, &absent})
            for (const std::string& name : *asked)
                found += host_drive::FindIndex(buckets, host_drive::HashText(name.c_str()), name.c_str(), keyOf) >= 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_ShortNameIndexHash)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// ... and the standard library's hash map over the same texts.
void BM_ShortNameIndexMap(benchmark::State& state)
{
    std::vector<std::string> names = DosNames(static_cast<size_t>(state.range(0)));
    std::vector<std::string> absent = names;
    for (std::string& name : absent)
        name[0] = '#';
    size_t found = 0;
    for (auto _ : state) {
        std::unordered_map<std::string_view, uint32_t> index;
        index.reserve(names.size());
        for (uint32_t i = 0; i < names.size(); ++i)
            index.emplace(names[i], i);
        for (const std::vector<std::string>* asked : {&names, &absent})
            for (const std::string& name : *asked)
                found += index.count(name);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_ShortNameIndexMap)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// A folder's host names put in byte order: eight bytes at a time
// (host_name_order.cpp) ...
host_drive::NameTable HostNameTable(size_t count)
{
    host_drive::NameTable table;
    for (const std::string& name : HostNames(count))
        host_drive::AddName(&table, name.c_str(), name.size());
    return table;
}

std::vector<host_drive::NameKey> NameKeys(const host_drive::NameTable& table)
{
    std::vector<host_drive::NameKey> keys(table.slots.size());
    for (uint32_t i = 0; i < keys.size(); ++i)
        keys[i] = {0, table.slots[i].nameOffset, i};
    return keys;
}

void BM_HostNameOrderChunks(benchmark::State& state)
{
    host_drive::NameTable table = HostNameTable(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<host_drive::NameKey> keys = NameKeys(table);
        host_drive::SortByHostName(table, &keys);
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HostNameOrderChunks)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// ... and by the library's sort with strcmp.
void BM_HostNameOrderCompare(benchmark::State& state)
{
    host_drive::NameTable table = HostNameTable(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<host_drive::NameKey> keys = NameKeys(table);
        std::sort(keys.begin(), keys.end(), [&table](const host_drive::NameKey& a, const host_drive::NameKey& b) {
            return strcmp(table.names.data() + a.name, table.names.data() + b.name) < 0;
        });
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HostNameOrderCompare)->Arg(1000)->Arg(60000)->Unit(benchmark::kMillisecond);

// Long names that all share one stem, as a camera's folder holds, given
// their numbered aliases: by the counters of each stem and width
// (AssignShortNames) ...
std::vector<std::string> CameraNames(size_t count)
{
    std::vector<std::string> names;
    for (size_t serial = 1; serial <= count; ++serial)
        names.push_back("IMG_2023" + std::to_string(100000 + serial) + ".jpeg");
    std::shuffle(names.begin(), names.end(), std::mt19937(3));
    return names;
}

void BM_AliasNumbersCounters(benchmark::State& state)
{
    AssignEveryTime(state, CameraNames(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_AliasNumbersCounters)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// ... and, the plain way, each alias trying the numbers from 1 on until
// one is free, in a set of the aliases given so far (the stem cut to leave
// room for the number, the extension as it is: nothing else of the rules).
void BM_AliasNumbersTrying(benchmark::State& state)
{
    std::vector<std::string> names = CameraNames(static_cast<size_t>(state.range(0)));
    std::sort(names.begin(), names.end());
    const std::string stem = "IMG_2023";
    for (auto _ : state) {
        std::unordered_set<std::string> given;
        for (size_t i = 0; i < names.size(); ++i) {
            for (uint32_t number = 1;; ++number) {
                std::string tail = "~" + std::to_string(number);
                std::string alias = stem.substr(0, 8 - tail.size()) + tail + ".JPE";
                if (given.insert(alias).second)
                    break;
            }
        }
        benchmark::DoNotOptimize(given.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AliasNumbersTrying)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// What iconv said of each character a run's names hold, kept by code:
// looked up for each of so many characters of Japanese names (kana and a
// few hundred kanji), in a table made afresh as at every run. Made a row
// at a time (code_table.h) ...
std::vector<uint16_t> JapaneseCodes(size_t count)
{
    std::mt19937 random(11);
    std::vector<uint16_t> kanji(300);
    for (uint16_t& code : kanji)
        code = static_cast<uint16_t>(0x4E00 + random() % 0x5000);
    std::vector<uint16_t> codes(count);
    for (uint16_t& code : codes)
        code = random() % 2 == 0 ? static_cast<uint16_t>(0x3041 + random() % 86) : kanji[random() % kanji.size()];
    return codes;
}

uint16_t& EntryOf(host_drive::LazyTable<uint16_t>& table, uint16_t code)
{
    return *table.Find(code);
}

uint16_t& EntryOf(std::unordered_map<uint32_t, uint16_t>& table, uint16_t code)
{
    return table[code];
}

template <class Table>
void CodeTableBenchmark(benchmark::State& state)
{
    std::vector<uint16_t> codes = JapaneseCodes(static_cast<size_t>(state.range(0)));
    uint32_t sum = 0;
    for (auto _ : state) {
        Table table;
        for (uint16_t code : codes) {
            uint16_t& entry = EntryOf(table, code);
            if (entry == 0)
                entry = static_cast<uint16_t>(code ^ 0x8000);  // as iconv's answer is kept
            sum += entry;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CodeTableByRows(benchmark::State& state)
{
    CodeTableBenchmark<host_drive::LazyTable<uint16_t>>(state);
}
BENCHMARK(BM_CodeTableByRows)->Arg(40)->Arg(240000);

// ... and the standard hash map from code to entry.
void BM_CodeTableMap(benchmark::State& state)
{
    CodeTableBenchmark<std::unordered_map<uint32_t, uint16_t>>(state);
}
BENCHMARK(BM_CodeTableMap)->Arg(40)->Arg(240000);

// A listing of 1,000 lines written through the converting standard output
// into /dev/null, its names ASCII or Japanese (code page 932 shown in
// UTF-8): the host drive's stream, which passes ASCII on as it is and
// keeps what iconv said of each character (code_page.cpp) ...
std::vector<std::string> ListingLines(bool japanese)
{
    std::vector<std::string> lines;
    iconv_t toDos = iconv_open("CP932", "UTF-8");
    for (int serial = 0; serial < 1000; ++serial) {
        std::string name = japanese ? "日本語のファイル" + std::to_string(serial) + ".txt"
                                    : "longfi~" + std::to_string(serial) + ".txt";
        std::string line = "-a--w    1234 Mar  7 1994 14:05 " + name + "\n";
        if (japanese) {
            std::string converted(line.size() * 2, '\0');
            char* in = &line[0];
            size_t inLeft = line.size();
            char* out = &converted[0];
            size_t outLeft = converted.size();
            iconv(toDos, &in, &inLeft, &out, &outLeft);
            converted.resize(converted.size() - outLeft);
            line = converted;
        }
        lines.push_back(line);
    }
    iconv_close(toDos);
    return lines;
}

void WriteListing(benchmark::State& state, FILE* (*open)(int), bool japanese)
{
    std::vector<std::string> lines = ListingLines(japanese);
    int sink = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        FILE* stream = open(dup(sink));
        for (const std::string& line : lines)
            fputs(line.c_str(), stream);
        fclose(stream);
    }
    close(sink);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}

FILE* OpenHostStream(int descriptor)
{
    return host_drive::OpenConvertingStream(descriptor, "UTF-8");
}

void BM_OutputStream(benchmark::State& state, bool japanese)
{
    WriteListing(state, OpenHostStream, japanese);
}
BENCHMARK_CAPTURE(BM_OutputStream, ascii, false);
BENCHMARK_CAPTURE(BM_OutputStream, japanese, true);

// ... and, the plain way, a stream that hands everything it is given to
// iconv, a byte it cannot convert written as '?', a lead byte at the end
// of a write kept for the next.
struct PlainStream {
    int descriptor;
    iconv_t toHost;
    char held[2];
    size_t heldLength;
};

ssize_t WritePlain(void* cookie, const char* data, size_t size)
{
    PlainStream* stream = static_cast<PlainStream*>(cookie);
    std::string text(stream->held, stream->heldLength);
    text.append(data, size);
    stream->heldLength = 0;
    std::string converted(text.size() * 4 + 16, '\0');
    char* in = &text[0];
    size_t inLeft = text.size();
    char* out = &converted[0];
    size_t outLeft = converted.size();
    while (inLeft > 0 && iconv(stream->toHost, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
        if (errno == EINVAL) {
            memcpy(stream->held, in, inLeft);
            stream->heldLength = inLeft;
            break;
        }
        *out++ = '?';
        --outLeft;
        ++in;
        --inLeft;
    }
    size_t length = converted.size() - outLeft;
    return write(stream->descriptor, converted.data(), length) == static_cast<ssize_t>(length)
               ? static_cast<ssize_t>(size)
               : -1;
}

int ClosePlain(void* cookie)
{
    PlainStream* stream = static_cast<PlainStream*>(cookie);
    iconv_close(stream->toHost);
    close(stream->descriptor);
    delete stream;
    return 0;
}

FILE* OpenPlainStream(int descriptor)
{
    PlainStream* stream = new PlainStream{descriptor, iconv_open("UTF-8", "CP932"), {}, 0};
    cookie_io_functions_t functions = {};
    functions.write = WritePlain;
    functions.close = ClosePlain;
    return fopencookie(stream, "w", functions);
}

void BM_PlainOutputStream(benchmark::State& state, bool japanese)
{
    WriteListing(state, OpenPlainStream, japanese);
}
BENCHMARK_CAPTURE(BM_PlainOutputStream, ascii, false);
BENCHMARK_CAPTURE(BM_PlainOutputStream, japanese, true);

// The last writes of a folder's entries: spread over forty years, as the
// fixtures' are, or over one month, as a camera's folder.
std::vector<time_t> Moments(size_t count, int64_t span)
{
    std::mt19937_64 random(9);
    const int64_t start = 473385600;  // 1985-01-01
    std::vector<time_t> moments(count);
    for (time_t& moment : moments)
        moment = static_cast<time_t>(start + static_cast<int64_t>(random() % static_cast<uint64_t>(span)));
    return moments;
}
const int64_t FortyYears = int64_t{40} * 365 * 86400;
const int64_t OneMonth = int64_t{30} * 86400;

// The local time of every entry of a 60,000-entry folder, in a zone with
// daylight time; the day starts forgotten before each folder, as a read
// of the folder begins.
template <void (*Pack)(time_t, uint16_t*, uint16_t*)>
void LocalTimeBenchmark(benchmark::State& state, int64_t span)
{
    std::vector<time_t> moments = Moments(60000, span);
    const char* zone = getenv("TZ");
    std::string kept = zone != nullptr ? zone : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    uint32_t sum = 0;
    for (auto _ : state) {
        host_drive::ForgetDayStarts();
        host_drive::MakeRoomForDays(moments.size());
        for (time_t moment : moments) {
            uint16_t date, time;
            Pack(moment, &date, &time);
            sum += date ^ time;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(moments.size()));
    if (zone != nullptr)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// From the day's start (the host search's way), and the time zone asked
// for every moment (the plain way).
void BM_PackLocalTime(benchmark::State& state, int64_t span)
{
    LocalTimeBenchmark<host_drive::PackLocalTime>(state, span);
}
BENCHMARK_CAPTURE(BM_PackLocalTime, forty_years, FortyYears)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PackLocalTime, one_month, OneMonth)->Unit(benchmark::kMillisecond);

void BM_AskLocalTime(benchmark::State& state, int64_t span)
{
    LocalTimeBenchmark<host_drive::AskLocalTime>(state, span);
}
BENCHMARK_CAPTURE(BM_AskLocalTime, forty_years, FortyYears)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AskLocalTime, one_month, OneMonth)->Unit(benchmark::kMillisecond);

// The C library's own allocator, beside the host program's heap that
// stands in its place (platform/host/heap.cpp).
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);

// A listing's small blocks: each entry's name record and its text, taken
// in the folder's order and given back in the sorted one (a random one).
template <void* (*Take)(size_t), void (*GiveBack)(void*)>
void SmallBlocks(benchmark::State& state)
{
    size_t count = static_cast<size_t>(state.range(0));
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    std::vector<void*> records(count);
    std::vector<void*> texts(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            records[i] = Take(sizeof(SharedString));
            texts[i] = Take(13);
            memcpy(texts[i], "LONGFI~1.TXT", 13);
        }
        for (size_t i : order) {
            GiveBack(texts[i]);
            GiveBack(records[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

void BM_SmallBlocksHeap(benchmark::State& state)
{
    SmallBlocks<malloc, free>(state);
}
BENCHMARK(BM_SmallBlocksHeap)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_SmallBlocksLibrary(benchmark::State& state)
{
    SmallBlocks<__libc_malloc, __libc_free>(state);
}
BENCHMARK(BM_SmallBlocksLibrary)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argumentCount, char** argumentVector)
{
    // The host drive's own start, as the lister makes it: drive C: and the
    // code page of the output. It leaves the benchmark's options alone.
    int platformCount = 1;
    char** platformVector = argumentVector;
    StartPlatform(&platformCount, &platformVector);
    benchmark::Initialize(&argumentCount, argumentVector);
    if (benchmark::ReportUnrecognizedArguments(argumentCount, argumentVector))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
