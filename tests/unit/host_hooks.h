// What the tests read of the host drive's inner state, which the program
// itself never asks for: declared here, not in the drive's own headers.
#ifndef DIRLIST_TESTS_UNIT_HOST_HOOKS_H
#define DIRLIST_TESTS_UNIT_HOST_HOOKS_H

#include <cstddef>

namespace host_drive {

// How many numbered aliases the last assignment of short names tried
// before it found free ones: about one per alias made.
size_t AliasesTried();

// How many tables the cache of host folders holds and their names in all,
// and how often a walk had to read a folder that was not cached.
size_t CachedTableCount();
size_t CachedNameCount();
size_t NameTableReads();

// How many path walks over the cache have begun since it was cleared.
size_t PathWalksBegun();

// Keeps the threads of the reading ahead from taking folders from their
// queue while held, so that a folder can be taken back still queued.
void HoldReadingAhead(bool held);

// Waits until every folder asked to be read ahead has been read (or its
// reading failed); not while they are held.
void AwaitReadingAhead();

}  // namespace host_drive

#endif
