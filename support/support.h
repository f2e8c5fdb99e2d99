// Allocation that never fails back to its caller, error output, and the
// fatal end of the program.
#ifndef DIRLIST_SUPPORT_SUPPORT_H
#define DIRLIST_SUPPORT_SUPPORT_H

#include "platform/runtime.h"

// Every text the program can end with, raised only through FatalError.
extern const char MessageMallocFailed[];
extern const char MessageReallocFailed[];
extern const char MessageAllocateStringFailed[];
extern const char MessageNullInDuplicateString[];
extern const char MessageNullInDuplicateFileTable[];
extern const char MessageDriveInfoFailed[];
extern const char MessageTreeReadFailed[];
extern const char MessageTreeInvalid[];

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
