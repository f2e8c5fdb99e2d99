#include "support/support.h"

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
