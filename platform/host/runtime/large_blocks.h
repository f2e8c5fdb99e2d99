// The heap's large blocks: each of whole pages of its own, and the pages
// of those given back kept for the next ones (and for the small blocks'
// slabs) rather than returned to the system piece by piece, to be touched
// afresh by the next block; the end of the run returns them whole. A page
// kept is one the program already counts against itself: keeping it never
// makes the program larger than it has been, and a request the system
// cannot meet gives every kept page back before it fails. Only the thread
// that takes small blocks takes large ones, and gives them back.
#ifndef DIRLIST_PLATFORM_HOST_RUNTIME_LARGE_BLOCKS_H
#define DIRLIST_PLATFORM_HOST_RUNTIME_LARGE_BLOCKS_H

#include <cstddef>

namespace host_heap {

// The least size a large block is taken for: smaller blocks are the small
// blocks' or the C library's.
enum : size_t { LeastLargeBlock = size_t{64} << 10 };

// Whether a block is a large block of this heap.
bool IsLargeBlock(const void* block);

// A large block of at least size bytes, page aligned; null when none can
// be had (too many at once, or no room).
void* TakeLargeBlock(size_t size);

// Gives a large block back: its pages are kept.
void GiveBackLargeBlock(void* block);

// The bytes a large block holds.
size_t LargeBlockSize(const void* block);

// A large block resized to hold size bytes (at least one), its contents
// kept up to the smaller size; null, the block as it was, when there is
// no room.
void* ResizeLargeBlock(void* block, size_t size);

// Moves kept pages, as many as there are, over bytes (whole pages) at
// start, which are open for reading and writing and have not been used:
// the pages a new slab of small blocks takes.
void ReuseKeptPages(char* start, size_t bytes);

// Gives every kept page back to the system; whether there were any.
bool GiveBackKeptPages();

}  // namespace host_heap

#endif
