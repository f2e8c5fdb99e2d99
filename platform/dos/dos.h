// What the DOS run-time's parts share: the DOS calls they make and the
// far-memory helpers that reach outside the program's data segment.
#ifndef DIRLIST_PLATFORM_DOS_DOS_H
#define DIRLIST_PLATFORM_DOS_DOS_H

#include "platform/dos/libc.h"

namespace dos {

// The segment of the program's PSP, kept by the start-up.
extern uint16_t pspSegment;

// A data address as the 16-bit offset DOS takes in DX, SI or DI.
inline uint16_t Offset(const void* address)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(address));
}

// Whether the count bytes at a and at b are the same.
inline bool SameBytes(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Copies count bytes from segment:offset into the data segment.
inline void FarCopy(uint16_t segment, uint16_t offset, void* target, uint16_t count)
{
    uint32_t source = offset;
    uint32_t to = Offset(target);
    uint32_t n = count;
    asm volatile("pushw %%ds\n\t"
                 "mov %w[segment], %%ds\n\t"
                 "rep movsb\n\t"
                 "popw %%ds"
                 : "+S"(source), "+D"(to), "+c"(n)
                 : [segment] "r"(segment)
                 : "memory");
}

// One byte at segment:offset.
inline uint8_t FarByte(uint16_t segment, uint16_t offset)
{
    uint8_t value;
    asm volatile("mov %w[segment], %%fs\n\t"
                 "movb %%fs:(%w[offset]), %[value]"
                 : [value] "=q"(value)
                 : [segment] "r"(segment), [offset] "b"(offset));
    return value;
}

// One word at segment:offset.
inline uint16_t FarWord(uint16_t segment, uint16_t offset)
{
    return static_cast<uint16_t>(FarByte(segment, offset) | FarByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

// Reads (INT 21h 3Fh) or writes (40h) up to count bytes through a
// handle; the bytes moved, or -1.
inline int Transfer(uint16_t function, uint16_t handle, const void* data, uint16_t count)
{
    uint16_t result;
    bool failed;
    asm volatile("int $0x21"
                 : "=a"(result), "=@ccc"(failed)
                 : "a"(function), "b"(handle), "c"(count), "d"(Offset(data))
                 : "memory");
    return failed ? -1 : result;
}

inline int Write(uint16_t handle, const void* data, uint16_t count)
{
    return Transfer(0x4000, handle, data, count);
}

inline int Read(uint16_t handle, void* data, uint16_t count)
{
    return Transfer(0x3F00, handle, data, count);
}

// Opens a file for reading (INT 21h 3D00h); the handle, or -1.
inline int OpenForReading(const char* path)
{
    uint16_t result;
    bool failed;
    asm volatile("int $0x21"
                 : "=a"(result), "=@ccc"(failed)
                 : "a"(uint16_t{0x3D00}), "d"(Offset(path))
                 : "memory");
    return failed ? -1 : result;
}

// Closes a handle (INT 21h 3Eh).
inline void Close(uint16_t handle)
{
    uint16_t ignored;
    asm volatile("int $0x21" : "=a"(ignored) : "a"(uint16_t{0x3E00}), "b"(handle) : "cc", "memory");
}

// Ends the program with a status (INT 21h 4Ch).
[[noreturn]] inline void Terminate(uint8_t status)
{
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)));
    __builtin_unreachable();
}

// Flushes standard output's buffer; the exit calls it.
void FlushStandardOutput();

// Gives the heap the memory from the end of the program's data to the
// stack's reserve.
void StartHeap();

}  // namespace dos

#endif
