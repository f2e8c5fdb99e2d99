// The host program's heap of small blocks, in a program of its own: its
// malloc, calloc, realloc and free take the library's place here too.
#include <errno.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const size_t MostSmallBlock = 256;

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

}  // namespace
