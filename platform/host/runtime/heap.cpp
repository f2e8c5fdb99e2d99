// The host program's heap behind the run-time names malloc, calloc,
// realloc and free (the C library takes them from here: they replace its
// own by name).
//
// A listing holds its entries as many small blocks (each name's record and
// text, the tables of small folders) and gives every one back before a
// normal end. The C library puts a header before each block, keeps a freed
// one in lists that it walks again when a large block comes or goes, and
// so made the release of a listing a sixth of its time. Here a block of up
// to MostSmallBlock bytes comes from a slab that holds blocks of one size
// only, without a header: slabs lie in one region, reserved with the first,
// so whether a block is a small one, and its size, follow from its address.
// A freed block goes on the free list of its size, for the next block of
// that size. Blocks of LeastLargeBlock bytes and more are pages of their
// own, whose pages are kept when they are given back
// (platform/host/runtime/large_blocks.cpp); the blocks between, and every
// block of a thread other than the first, are the C library's. A small or
// large block is given back on the thread that took it. (Memory checkers
// such as valgrind put their own heap in place of this one, as of the
// library's.)
#include <dlfcn.h>
#include <errno.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/host/runtime/large_blocks.h"

// The C library's own allocator, under the names it keeps for it.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

using host_heap::GiveBackKeptPages;
using host_heap::IsLargeBlock;
using host_heap::LeastLargeBlock;

namespace {

// Small blocks come in sizes of multiples of the alignment malloc owes.
const size_t Alignment = 16;
const size_t MostSmallBlock = 256;
const size_t SizeClasses = MostSmallBlock / Alignment;

// The region of slabs: address space only, reserved without access and
// opened a stretch at a time as slabs are taken, so that the system counts
// against the program only what it uses. Past its end (some thirty million
// names' worth) small blocks are the library's as well.
const size_t SlabSize = size_t{64} << 10;
const size_t OpenedStretch = size_t{1} << 20;
const size_t RegionSize = size_t{1} << 30;
const size_t SlabCount = RegionSize / SlabSize;

// A freed small block holds the next one of its free list.
struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* freed;
    char* next;  // the rest of its newest slab
    char* end;
};

enum ThreadKind : uint8_t { UndecidedThread, SmallBlockThread, LibraryThread };

// The heap of small blocks. The first slabsUsed slabs of the region are
// taken, each by the size class slabClass gives it, within the opened
// bytes; every block of a taken slab is in its class's rest of the newest
// slab, in use, or on the class's free list. A plain record, all zeros
// before the program starts: blocks are asked for before any constructor
// runs, so none may run for it.
struct SmallBlockHeap {
    char* region;
    bool reserved;  // tried: region is set, or small blocks are the library's
    size_t slabsUsed;
    size_t opened;  // bytes of the region open to use
    uint8_t slabClass[SlabCount];  // each slab's size class, by its place in the region
    SizeClass classes[SizeClasses];
    bool smallBlockThreadTaken;
    // The library's own malloc_usable_size, looked up at the first need.
    size_t (*libraryUsableSize)(void*);
    bool usableSizeLooked;
};
static_assert(std::is_trivially_default_constructible<SmallBlockHeap>::value, "the heap needs no constructor");
SmallBlockHeap heap;
__thread ThreadKind threadKind = UndecidedThread;

bool IsSmallBlock(const void* block)
{
    return heap.region != nullptr && reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(heap.region) < RegionSize;
}

size_t ClassOf(const void* block)
{
    return heap.slabClass[(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(heap.region)) / SlabSize];
}

size_t BlockSize(size_t sizeClass)
{
    return (sizeClass + 1) * Alignment;
}

// Whether this thread takes small blocks: the first thread that asks for
// a block does, the others take the library's.
bool TakesSmallBlocks()
{
    if (threadKind == UndecidedThread) {
        threadKind = heap.smallBlockThreadTaken ? LibraryThread : SmallBlockThread;
        heap.smallBlockThreadTaken = true;
    }
    return threadKind == SmallBlockThread;
}

bool Reserve()
{
    heap.reserved = true;
    // The library maps its blocks from the size where large blocks start,
    // and gives them back when they are freed: it would otherwise raise
    // that size as blocks come and go, and hold on to pages of its own
    // that the large blocks, taking fresh ones, could not use.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(LeastLargeBlock));
    // One slab more, so that the region can start on a slab boundary.
    void* space = mmap(nullptr, RegionSize + SlabSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (space == MAP_FAILED)
        return false;
    uintptr_t start = (reinterpret_cast<uintptr_t>(space) + SlabSize - 1) & ~(SlabSize - 1);
    heap.region = reinterpret_cast<char*>(start);
    return true;
}

// Opens the stretch of the region at start for use; without room, the
// kept pages of large blocks go back first.
bool OpenStretch(char* start)
{
    if (mprotect(start, OpenedStretch, PROT_READ | PROT_WRITE) == 0)
        return true;
    return GiveBackKeptPages() && mprotect(start, OpenedStretch, PROT_READ | PROT_WRITE) == 0;
}

// Whether the next slab is open to use, opening the stretch it starts. A
// stretch opens without a page of its own (each is touched as it is
// used); a slab, when taken, takes the pages that large blocks gave back,
// where there are some.
bool OpenNextSlab()
{
    size_t end = (heap.slabsUsed + 1) * SlabSize;
    if (end <= heap.opened)
        return true;
    if (!OpenStretch(heap.region + heap.opened))
        return false;
    heap.opened += OpenedStretch;
    return true;
}

// A small block of a size class, or null when the region is used up.
void* TakeSmallBlock(size_t sizeClass)
{
    SizeClass& blocks = heap.classes[sizeClass];
    size_t size = BlockSize(sizeClass);
    void* block;
    if (blocks.freed != nullptr) {
        block = blocks.freed;
        blocks.freed = blocks.freed->next;
    } else {
        if (blocks.next == blocks.end) {
            if (!heap.reserved && !Reserve())
                return nullptr;
            if (heap.region == nullptr || heap.slabsUsed == SlabCount || !OpenNextSlab())
                return nullptr;
            heap.slabClass[heap.slabsUsed] = static_cast<uint8_t>(sizeClass);
            blocks.next = heap.region + heap.slabsUsed * SlabSize;
            host_heap::ReuseKeptPages(blocks.next, SlabSize);
            // A slab holds whole blocks only.
            blocks.end = blocks.next + SlabSize / size * size;
            ++heap.slabsUsed;
        }
        block = blocks.next;
        blocks.next += size;
    }
    return block;
}

void GiveBackSmallBlock(void* block)
{
    SizeClass& blocks = heap.classes[ClassOf(block)];
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = blocks.freed;
    blocks.freed = freed;
}

// The class of a size, when a small block can hold it.
bool SmallClass(size_t size, size_t* sizeClass)
{
    if (size > MostSmallBlock || !TakesSmallBlocks())
        return false;
    *sizeClass = size == 0 ? 0 : (size - 1) / Alignment;
    return true;
}

// Whether a block of that size is a large one of this heap's.
bool IsLargeSize(size_t size)
{
    return size >= LeastLargeBlock && TakesSmallBlocks();
}

// Whether a block this thread gives back is a large one of its own: only
// the thread of the small blocks holds any.
bool HoldsLargeBlock(const void* block)
{
    return threadKind == SmallBlockThread && IsLargeBlock(block);
}

// The library's block of that size, asked again with the kept pages given
// back when it has no room.
void* LibraryBlock(size_t size)
{
    void* block = __libc_malloc(size);
    if (block == nullptr && threadKind == SmallBlockThread && GiveBackKeptPages())
        block = __libc_malloc(size);
    return block;
}

// The library's own malloc_usable_size, looked up at the first need.
size_t LibraryUsableSize(void* block)
{
    if (!heap.usableSizeLooked) {
        heap.usableSizeLooked = true;
        heap.libraryUsableSize = reinterpret_cast<size_t (*)(void*)>(dlsym(RTLD_NEXT, "malloc_usable_size"));
    }
    return heap.libraryUsableSize != nullptr ? heap.libraryUsableSize(block) : 0;
}

}  // namespace

extern "C" {

void* malloc(size_t size)
{
    size_t sizeClass;
    if (SmallClass(size, &sizeClass)) {
        if (void* block = TakeSmallBlock(sizeClass))
            return block;
    } else if (IsLargeSize(size)) {
        if (void* block = host_heap::TakeLargeBlock(size))
            return block;
    }
    return LibraryBlock(size);
}

void free(void* block)
{
    if (block == nullptr)
        return;
    if (IsSmallBlock(block))
        GiveBackSmallBlock(block);
    else if (HoldsLargeBlock(block))
        host_heap::GiveBackLargeBlock(block);
    else
        __libc_free(block);
}

void* calloc(size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    size_t sizeClass;
    if (SmallClass(total, &sizeClass))
        if (void* block = TakeSmallBlock(sizeClass)) {
            memset(block, 0, total);
            return block;
        }
    // A large block cleared: the library's, whose fresh pages come clear.
    void* block = __libc_calloc(count, size);
    if (block == nullptr && threadKind == SmallBlockThread && GiveBackKeptPages())
        block = __libc_calloc(count, size);
    return block;
}

void* realloc(void* block, size_t size)
{
    if (block == nullptr)
        return malloc(size);
    if (size == 0 && (IsSmallBlock(block) || HoldsLargeBlock(block))) {
        free(block);
        return nullptr;
    }
    if (HoldsLargeBlock(block)) {
        void* resized = host_heap::ResizeLargeBlock(block, size);
        if (resized == nullptr)
            errno = ENOMEM;
        return resized;
    }
    size_t held;
    if (IsSmallBlock(block)) {
        size_t sizeClass;
        if (SmallClass(size, &sizeClass) && sizeClass == ClassOf(block))
            return block;
        held = BlockSize(ClassOf(block));
    } else if (IsLargeSize(size)) {
        // A library block grown large becomes a large block.
        held = LibraryUsableSize(block);
    } else {
        void* resized = __libc_realloc(block, size);
        if (resized == nullptr && threadKind == SmallBlockThread && GiveBackKeptPages())
            resized = __libc_realloc(block, size);
        return resized;
    }
    void* moved = malloc(size);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, block, held < size ? held : size);
    free(block);
    return moved;
}

void* reallocarray(void* block, size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

size_t malloc_usable_size(void* block)
{
    if (block == nullptr)
        return 0;
    if (IsSmallBlock(block))
        return BlockSize(ClassOf(block));
    if (HoldsLargeBlock(block))
        return host_heap::LargeBlockSize(block);
    return LibraryUsableSize(block);
}

}  // extern "C"
