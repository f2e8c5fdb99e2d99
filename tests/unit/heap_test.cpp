// The host program's heap of small and large blocks, in a program of its
// own: its malloc, calloc, realloc and free take the library's place here
// too.
#include <errno.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace {

const size_t MostSmallBlock = 256;
const size_t LeastLargeBlock = size_t{64} << 10;
const size_t PageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// Where a block lay, to compare after it is given back.
uintptr_t Place(const void* block)
{
    return reinterpret_cast<uintptr_t>(block);
}

size_t RoundedUp(size_t size)
{
    return size == 0 ? 16 : (size + 15) / 16 * 16;
}

TEST(Heap, BlocksOfEverySizeAreAlignedAndKeepWhatIsWritten)
{
    std::vector<unsigned char*> blocks;
    for (size_t size = 0; size <= MostSmallBlock + 64; ++size) {
        auto* block = static_cast<unsigned char*>(malloc(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        if (size <= MostSmallBlock)
            EXPECT_EQ(malloc_usable_size(block), RoundedUp(size)) << size;
        else
            EXPECT_GE(malloc_usable_size(block), size) << size;
        memset(block, static_cast<int>(size & 0xFF), size);
        blocks.push_back(block);
    }
    for (size_t size = 0; size < blocks.size(); ++size) {
        for (size_t at = 0; at < size; ++at)
            ASSERT_EQ(blocks[size][at], size & 0xFF) << size;
        free(blocks[size]);
    }
}

TEST(Heap, FreedBlockServesTheNextOfItsSizeOnly)
{
    void* block = malloc(40);
    uintptr_t freed = Place(block);
    free(block);
    void* larger = malloc(60);
    EXPECT_NE(Place(larger), freed);
    void* again = malloc(33);
    EXPECT_EQ(Place(again), freed);
    free(again);
    free(larger);
}

TEST(Heap, ReallocKeepsTheContents)
{
    char* block = static_cast<char*>(realloc(nullptr, 20));
    strcpy(block, "nineteen characters");
    // Within its size: the block stays.
    uintptr_t held = Place(block);
    block = static_cast<char*>(realloc(block, 30));
    EXPECT_EQ(Place(block), held);
    // Past it: moved, the contents with it, small or large.
    for (size_t size : {100u, 256u, 4000u, 50u, 20u}) {
        block = static_cast<char*>(realloc(block, size));
        ASSERT_NE(block, nullptr);
        EXPECT_STREQ(block, "nineteen characters") << size;
        EXPECT_GE(malloc_usable_size(block), size);
    }
    EXPECT_EQ(realloc(block, 0), nullptr);
}

TEST(Heap, CallocClearsAReusedBlock)
{
    void* dirty = malloc(64);
    memset(dirty, 0xAB, 64);
    uintptr_t freed = Place(dirty);
    free(dirty);
    auto* cleared = static_cast<unsigned char*>(calloc(4, 16));
    EXPECT_EQ(Place(cleared), freed);
    for (size_t at = 0; at < 64; ++at)
        ASSERT_EQ(cleared[at], 0) << at;
    free(cleared);

    // A count whose product with the size overflows.
    volatile size_t many = SIZE_MAX / 2;
    errno = 0;
    EXPECT_EQ(calloc(many, 3), nullptr);
    EXPECT_EQ(errno, ENOMEM);
    errno = 0;
    EXPECT_EQ(reallocarray(nullptr, many, 3), nullptr);
    EXPECT_EQ(errno, ENOMEM);
}

TEST(Heap, OtherThreadsTakeTheLibrarysBlocks)
{
    // The library gives a block room beyond the size asked for, the small
    // blocks none.
    size_t usable = 0;
    std::thread other([&usable] {
        void* block = malloc(32);
        usable = malloc_usable_size(block);
        free(block);
    });
    other.join();
    EXPECT_NE(usable, 32u);
    void* block = malloc(32);
    EXPECT_EQ(malloc_usable_size(block), 32u);
    free(block);
}

// The faults the process has taken so far: each is a page touched for
// the first time.
long Faults()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Writes every page of a block.
void Touch(void* block, size_t size)
{
    for (size_t at = 0; at < size; at += PageBytes)
        static_cast<volatile char*>(block)[at] = 1;
}

TEST(Heap, LargeBlocksArePagesOfTheirOwn)
{
    for (size_t size : {LeastLargeBlock, LeastLargeBlock + 1, size_t{3} << 20}) {
        void* block = malloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % PageBytes, 0u) << size;
        EXPECT_EQ(malloc_usable_size(block), (size + PageBytes - 1) / PageBytes * PageBytes) << size;
        free(block);
    }
    // Below the least, the library's, with its header before it.
    void* library = malloc(LeastLargeBlock - 1024);
    EXPECT_NE(reinterpret_cast<uintptr_t>(library) % PageBytes, 0u);
    free(library);
}

TEST(Heap, ALargeBlockGivenBackMakesTheNextWithoutFaults)
{
    const size_t size = size_t{8} << 20;
    void* first = malloc(size);
    Touch(first, size);
    free(first);
    // A smaller one is cut from its pages; a larger one is made of them
    // and as many fresh ones as it lacks.
    long before = Faults();
    void* smaller = malloc(size / 2);
    Touch(smaller, size / 2);
    EXPECT_LT(Faults() - before, 16);
    free(smaller);
    before = Faults();
    void* larger = malloc(size * 2);
    Touch(larger, size * 2);
    long fresh = static_cast<long>(size / PageBytes);
    EXPECT_LT(Faults() - before, fresh + 16);
    EXPECT_GT(Faults() - before, fresh - 16);
    free(larger);
}

TEST(Heap, SmallBlocksTakeThePagesOfLargeOnes)
{
    const size_t size = size_t{4} << 20;
    void* large = malloc(size);
    Touch(large, size);
    free(large);
    // Blocks of a size no slab holds yet, filling new slabs.
    std::vector<void*> small;
    long before = Faults();
    for (size_t taken = 0; taken < size / 2; taken += 240)
        small.push_back(malloc(240));
    for (void* block : small)
        Touch(block, 240);
    EXPECT_LT(Faults() - before, 64);
    for (void* block : small)
        free(block);
}

TEST(Heap, ALargeBlockResizedKeepsItsContents)
{
    const size_t size = size_t{1} << 20;
    auto* block = static_cast<unsigned char*>(malloc(size));
    for (size_t at = 0; at < size; ++at)
        block[at] = static_cast<unsigned char>(at * 7);
    // Grown with kept pages and without, shrunk, and grown again; a small
    // block grown large and a large one shrunk small.
    void* kept = malloc(size * 3);
    Touch(kept, size * 3);
    free(kept);
    for (size_t grown : {size * 2, size * 5, size + 1, size * 3, size * 9}) {
        block = static_cast<unsigned char*>(realloc(block, grown));
        ASSERT_NE(block, nullptr);
        ASSERT_GE(malloc_usable_size(block), grown);
        for (size_t at = 0; at < size; ++at)
            ASSERT_EQ(block[at], static_cast<unsigned char>(at * 7)) << grown << " " << at;
    }
    block = static_cast<unsigned char*>(realloc(block, 100));
    ASSERT_NE(block, nullptr);
    for (size_t at = 0; at < 100; ++at)
        ASSERT_EQ(block[at], static_cast<unsigned char>(at * 7)) << at;
    block = static_cast<unsigned char*>(realloc(block, size * 2));
    ASSERT_NE(block, nullptr);
    for (size_t at = 0; at < 100; ++at)
        ASSERT_EQ(block[at], static_cast<unsigned char>(at * 7)) << at;
    EXPECT_EQ(realloc(block, 0), nullptr);
}

TEST(Heap, ALargeBlockGrownAPageAtATimeMovesOnlyNowAndThen)
{
    // A table grown by an entry at a time, pages kept meanwhile: each move
    // is a call of the system, so it grows by half at the least and does
    // not shrink back at its next, slightly larger size.
    void* kept = malloc(size_t{8} << 20);
    Touch(kept, size_t{8} << 20);
    free(kept);
    size_t size = LeastLargeBlock;
    auto* block = static_cast<unsigned char*>(malloc(size));
    ASSERT_NE(block, nullptr);
    int moves = 0;
    for (; size < (size_t{4} << 20); size += PageBytes) {
        auto* grown = static_cast<unsigned char*>(realloc(block, size));
        ASSERT_NE(grown, nullptr);
        moves += grown != block;
        block = grown;
        block[size - 1] = 1;
    }
    EXPECT_LT(moves, 16);
    free(block);
}

TEST(Heap, OtherThreadsTakeTheLibrarysLargeBlocks)
{
    uintptr_t place = 0;
    std::thread other([&place] {
        void* block = malloc(size_t{1} << 20);
        place = reinterpret_cast<uintptr_t>(block);
        free(block);
    });
    other.join();
    EXPECT_NE(place % PageBytes, 0u);
}

TEST(Heap, KeptPagesGoBackWhenTheSystemHasNoRoom)
{
    // Kept pages count against the process: with too little room left
    // for a block they cannot make, they go back for it.
    EXPECT_EXIT(
        {
            const size_t kept = size_t{48} << 20;
            void* block = malloc(kept);
            Touch(block, kept);
            free(block);
            size_t pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            struct rlimit limit;
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = static_cast<rlim_t>(pages * PageBytes + (size_t{32} << 20));
            setrlimit(RLIMIT_AS, &limit);
            void* larger = malloc(size_t{64} << 20);
            exit(larger != nullptr ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
