// Allocation that never fails back to its caller, error output, and the
// fatal end of the program.
#ifndef DIRLIST_SUPPORT_SUPPORT_H
#define DIRLIST_SUPPORT_SUPPORT_H

#include "platform/runtime.h"

// Every text the program can end with, raised only through FatalError.
// Defined here, so that each call site sees a literal format.
inline constexpr char MessageMallocFailed[] = "FATAL ERROR: out of memory; failed in myMalloc()\n";
inline constexpr char MessageReallocFailed[] = "FATAL ERROR: out of memory; failed in myRealloc()\n";
inline constexpr char MessageAllocateStringFailed[] = "FATAL ERROR: out of memory; failed in AllocateString()\n";
inline constexpr char MessageNullInDuplicateString[] =
    "FATAL ERROR: something wrong; null pointer deteced in DuplicateString()\n";
inline constexpr char MessageNullInDuplicateFileTable[] =
    "FATAL ERROR: something wrong; null pointer deteced in DuplicateFileTable()\n";
inline constexpr char MessageDriveInfoFailed[] = "FATAL ERROR: cannot read drive informations in GetDriveInfo()\n";
inline constexpr char MessageTreeReadFailed[] = "FATAL ERROR: something wrong in CreateFileTableChain()\n";
inline constexpr char MessageTreeInvalid[] = "FATAL ERROR: invalid file table detected in PrintFileTableChain()\n";

// A block of at least size bytes; never null.
void* myMalloc(size_t size);

// The block resized (possibly moved), or null only after a zero size
// released a present block.
void* myRealloc(void* block, size_t size);

// Gives a block back; null is ignored.
void myFree(void* block);

// Writes the formatted text to standard error, in full, before returning.
void PrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// PrintError, then the normal exit with status 1, which flushes standard
// output first.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
