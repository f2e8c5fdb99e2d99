#include "support/support.h"

const char MessageMallocFailed[] = "FATAL ERROR: out of memory; failed in myMalloc()\n";
const char MessageReallocFailed[] = "FATAL ERROR: out of memory; failed in myRealloc()\n";
const char MessageAllocateStringFailed[] = "FATAL ERROR: out of memory; failed in AllocateString()\n";
const char MessageNullInDuplicateString[] = "FATAL ERROR: something wrong; null pointer deteced in DuplicateString()\n";
const char MessageNullInDuplicateFileTable[] =
    "FATAL ERROR: something wrong; null pointer deteced in DuplicateFileTable()\n";
const char MessageDriveInfoFailed[] = "FATAL ERROR: cannot read drive informations in GetDriveInfo()\n";
const char MessageTreeReadFailed[] = "FATAL ERROR: something wrong in CreateFileTableChain()\n";
const char MessageTreeInvalid[] = "FATAL ERROR: invalid file table detected in PrintFileTableChain()\n";

void* myMalloc(size_t size)
{
    void* block = malloc(size);
    if (block == nullptr)
        FatalError(MessageMallocFailed);
    return block;
}

void* myRealloc(void* block, size_t size)
{
    void* result = realloc(block, size);
    if (block != nullptr && size == 0)
        return result;
    if (result == nullptr)
        FatalError(MessageReallocFailed);
    return result;
}

void myFree(void* block)
{
    free(block);
}

static void WriteError(const char* format, va_list arguments)
{
    vfprintf(stderr, format, arguments);
    fflush(stderr);
}

void PrintError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteError(format, arguments);
    va_end(arguments);
}

void FatalError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteError(format, arguments);
    va_end(arguments);
    exit(1);
}
