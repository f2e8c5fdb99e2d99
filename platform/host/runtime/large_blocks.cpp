// The heap's large blocks and the pages kept of those given back.
//
// A million-entry listing touches its folder's names, the short names'
// work areas, the search's matches and the listing's own table one after
// another, each some tens of megabytes, each given back before the next
// is at its largest. Given back to the system, every page of the next was
// a fault of its own (2 to 3 microseconds each here, the page cleared),
// and unmapping each block was work of its own too. Kept, the pages make
// the next blocks: a block is cut from a kept range that holds it, or is
// fresh address space with kept pages moved onto it (the system moves a
// page by its table entry, without touching it), and a block grows onto
// fresh address space the same way, its own pages moved over its start.
// Fresh pages are touched only when no kept page is left: the program
// never holds more pages than its blocks have needed at once.
//
// Only pages that were touched are kept: the pages of a block past what
// it was filled to (a vector's room) go back at once. A range of pages
// may lie in several of the system's mappings (a block made of pieces),
// which the system moves only one at a time: a move that spans two is
// halved until each half lies in one.
#include "platform/host/runtime/large_blocks.h"

#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace host_heap {

namespace {

// Large blocks held at once, and ranges of pages kept: past the first, a
// block is the C library's; past the second, the smallest range goes back.
const size_t MostLiveBlocks = 64;
const size_t MostKeptRanges = 64;
// Pages whose residency one call of mincore reports.
const size_t ResidencyPages = 4096;

struct PageRange {
    char* start;
    size_t bytes;
};

// The large blocks held (live) and the ranges kept: no page is in two of
// them, and every kept page has been touched. A plain record, all zeros
// before the program starts, like the small blocks' heap that asks for it.
struct LargeBlocks {
    PageRange live[MostLiveBlocks];
    size_t asked[MostLiveBlocks];  // of each live block, the largest size asked since it last shrank
    size_t liveCount;
    PageRange kept[MostKeptRanges];
    size_t keptCount;
    size_t pageBytes;
    unsigned char residency[ResidencyPages];  // work area of TouchedBytes
};
static_assert(std::is_trivially_default_constructible<LargeBlocks>::value, "the heap needs no constructor");
LargeBlocks blocks;

size_t PageBytes()
{
    if (blocks.pageBytes == 0)
        blocks.pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return blocks.pageBytes;
}

// Whole pages for size bytes; false when the count would overflow.
bool WholePages(size_t size, size_t* bytes)
{
    size_t page = PageBytes();
    if (size == 0)
        size = 1;
    if (size > SIZE_MAX - page)
        return false;
    *bytes = (size + page - 1) / page * page;
    return true;
}

long FindLive(const void* block)
{
    for (size_t i = 0; i < blocks.liveCount; ++i)
        if (blocks.live[i].start == block)
            return static_cast<long>(i);
    return -1;
}

// Moves the pages of bytes at from onto to; the bytes moved, from the
// start, all of them unless the system refused a move.
size_t MovePages(char* from, size_t bytes, char* to)
{
    if (mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED)
        return bytes;
    size_t page = PageBytes();
    if (errno != EFAULT || bytes <= page)
        return 0;
    size_t half = bytes / page / 2 * page;
    size_t moved = MovePages(from, half, to);
    return moved < half ? moved : half + MovePages(from + half, bytes - half, to + half);
}

// The bytes of a range up to the end of its last page in memory: a block
// is filled from its start, and the pages past what it was filled to
// were never touched.
size_t TouchedBytes(const PageRange& range)
{
    size_t page = PageBytes();
    size_t pages = range.bytes / page;
    while (pages > 0) {
        size_t stretch = pages < ResidencyPages ? pages : ResidencyPages;
        size_t first = pages - stretch;
        if (mincore(range.start + first * page, stretch * page, blocks.residency) != 0)
            return pages * page;
        for (size_t i = stretch; i > 0; --i)
            if (blocks.residency[i - 1] & 1)
                return (first + i) * page;
        pages = first;
    }
    return 0;
}

void Unkeep(size_t index)
{
    blocks.kept[index] = blocks.kept[--blocks.keptCount];
}

// Keeps the touched pages of a range, the others going back to the
// system; when every place is taken, the smallest of the ranges kept and
// it goes back.
void Keep(PageRange range)
{
    if (range.bytes == 0)
        return;
    size_t touched = TouchedBytes(range);
    if (touched < range.bytes) {
        munmap(range.start + touched, range.bytes - touched);
        range.bytes = touched;
        if (touched == 0)
            return;
    }
    if (blocks.keptCount == MostKeptRanges) {
        size_t smallest = 0;
        for (size_t i = 1; i < blocks.keptCount; ++i)
            if (blocks.kept[i].bytes < blocks.kept[smallest].bytes)
                smallest = i;
        if (blocks.kept[smallest].bytes >= range.bytes) {
            munmap(range.start, range.bytes);
            return;
        }
        munmap(blocks.kept[smallest].start, blocks.kept[smallest].bytes);
        Unkeep(smallest);
    }
    blocks.kept[blocks.keptCount++] = range;
}

// Cuts bytes from the start of the smallest kept range that holds them.
bool CutKept(size_t bytes, PageRange* cut)
{
    long best = -1;
    for (size_t i = 0; i < blocks.keptCount; ++i)
        if (blocks.kept[i].bytes >= bytes && (best < 0 || blocks.kept[i].bytes < blocks.kept[best].bytes))
            best = static_cast<long>(i);
    if (best < 0)
        return false;
    PageRange& range = blocks.kept[best];
    *cut = {range.start, bytes};
    range.start += bytes;
    range.bytes -= bytes;
    if (range.bytes == 0)
        Unkeep(static_cast<size_t>(best));
    return true;
}

// Moves kept pages over bytes at target, from its start, as many as
// there are.
void MoveKeptOnto(char* target, size_t bytes)
{
    size_t moved = 0;
    for (size_t i = 0; i < blocks.keptCount && moved < bytes;) {
        PageRange& range = blocks.kept[i];
        size_t piece = range.bytes < bytes - moved ? range.bytes : bytes - moved;
        size_t done = MovePages(range.start, piece, target + moved);
        moved += done;
        range.start += done;
        range.bytes -= done;
        if (range.bytes == 0)
            Unkeep(i);
        else if (done < piece)
            ++i;
    }
}

// Fresh address space from the system, given back kept pages first when
// it has no room; null when it has none even so.
char* MapFresh(size_t bytes)
{
    for (;;) {
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED)
            return static_cast<char*>(mapped);
        if (!GiveBackKeptPages())
            return nullptr;
    }
}

}  // namespace

bool IsLargeBlock(const void* block)
{
    if (blocks.liveCount == 0 || reinterpret_cast<uintptr_t>(block) % PageBytes() != 0)
        return false;
    return FindLive(block) >= 0;
}

void* TakeLargeBlock(size_t size)
{
    size_t bytes;
    if (blocks.liveCount == MostLiveBlocks || !WholePages(size, &bytes))
        return nullptr;
    PageRange range;
    if (!CutKept(bytes, &range)) {
        char* fresh = MapFresh(bytes);
        if (fresh == nullptr)
            return nullptr;
        MoveKeptOnto(fresh, bytes);
        range = {fresh, bytes};
    }
    blocks.asked[blocks.liveCount] = bytes;
    blocks.live[blocks.liveCount++] = range;
    return range.start;
}

void GiveBackLargeBlock(void* block)
{
    size_t index = static_cast<size_t>(FindLive(block));
    PageRange range = blocks.live[index];
    blocks.live[index] = blocks.live[--blocks.liveCount];
    blocks.asked[index] = blocks.asked[blocks.liveCount];
    Keep(range);
}

size_t LargeBlockSize(const void* block)
{
    return blocks.live[FindLive(block)].bytes;
}

void* ResizeLargeBlock(void* block, size_t size)
{
    size_t bytes;
    if (!WholePages(size, &bytes))
        return nullptr;
    size_t index = static_cast<size_t>(FindLive(block));
    PageRange& held = blocks.live[index];
    // A block resized a little at a time (a table grown by an entry, then
    // shrunk to what it holds) moves only now and then: it grows by half
    // at the least, and shrinks only below the largest size asked of it
    // since it last shrank, not to give back what it grew by beyond that
    // at its next, slightly larger size. Kept pages fill all it grew by:
    // they are the program's already, and fresh pages touched past what
    // was asked while kept ones lay idle would add to its peak.
    if (bytes <= held.bytes) {
        if (bytes < blocks.asked[index]) {
            Keep({held.start + bytes, held.bytes - bytes});
            held.bytes = bytes;
        }
        blocks.asked[index] = bytes;
        return block;
    }
    blocks.asked[index] = bytes;
    size_t half = held.bytes / 2 / PageBytes() * PageBytes();
    if (bytes - held.bytes < half && held.bytes + half > held.bytes)
        bytes = held.bytes + half;
    // Without kept pages the system grows the block as one, where it lies
    // in one of its mappings; else it grows onto fresh address space, its
    // pages moved over the start and kept ones after them. What the system
    // would not move is copied, and stays kept where it was.
    if (blocks.keptCount == 0) {
        void* grown = mremap(held.start, held.bytes, bytes, MREMAP_MAYMOVE);
        if (grown != MAP_FAILED) {
            held = {static_cast<char*>(grown), bytes};
            return grown;
        }
    }
    char* fresh = MapFresh(bytes);
    if (fresh == nullptr)
        return nullptr;
    size_t moved = MovePages(held.start, held.bytes, fresh);
    if (moved < held.bytes) {
        memcpy(fresh + moved, held.start + moved, held.bytes - moved);
        Keep({held.start + moved, held.bytes - moved});
    }
    MoveKeptOnto(fresh + held.bytes, bytes - held.bytes);
    held = {fresh, bytes};
    return fresh;
}

void ReuseKeptPages(char* start, size_t bytes)
{
    MoveKeptOnto(start, bytes);
}

bool GiveBackKeptPages()
{
    if (blocks.keptCount == 0)
        return false;
    for (size_t i = 0; i < blocks.keptCount; ++i)
        munmap(blocks.kept[i].start, blocks.kept[i].bytes);
    blocks.keptCount = 0;
    return true;
}

}  // namespace host_heap
