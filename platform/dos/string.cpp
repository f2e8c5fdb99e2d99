// Text and memory functions. The string instructions work on DS:SI and
// ES:DI, which are the one data segment.
#include "platform/dos/dos.h"

void* memcpy(void* target, const void* source, size_t count)
{
    uint32_t to = dos::Offset(target);
    uint32_t from = dos::Offset(source);
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return target;
}

void* memmove(void* target, const void* source, size_t count)
{
    if (target <= source || static_cast<const char*>(source) + count <= target)
        return memcpy(target, source, count);
    // Overlapping with the target above: copy from the last byte down.
    uint32_t to = dos::Offset(target) + count - 1;
    uint32_t from = dos::Offset(source) + count - 1;
    asm volatile("std\n\t"
                 "rep movsb\n\t"
                 "cld"
                 : "+D"(to), "+S"(from), "+c"(count)
                 :
                 : "memory");
    return target;
}

void* memset(void* target, int value, size_t count)
{
    uint32_t to = dos::Offset(target);
    asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return target;
}

size_t strlen(const char* text)
{
    const char* end = text;
    while (*end != 0)
        ++end;
    return static_cast<size_t>(end - text);
}

int strcmp(const char* first, const char* second)
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(first);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(second);
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a - *b;
}

char* strcpy(char* target, const char* source)
{
    return static_cast<char*>(memcpy(target, source, strlen(source) + 1));
}
