// The lister's memory of a directory: use-counted shared texts, each in
// one block with its count, and the growable table of entries, header and
// slots in one block.
#ifndef DIRLIST_TABLE_TABLE_H
#define DIRLIST_TABLE_TABLE_H

#include "platform/runtime.h"

struct SharedString {
    UseCount useCount;  // holders; the record is freed with the last
    char text[];        // its own copy; empty for a record made from no text
};

struct FileTable;

struct FileEntry {
    uint8_t attribute;       // DOS attribute bits
    uint16_t time;           // DOS packed time of the last write
    uint16_t date;           // DOS packed date of the last write
    uint32_t size;           // bytes
    Reference<SharedString> name;      // 8.3 name as the find service gave it
    Reference<SharedString> directory; // absolute, with trailing backslash: C:\DIR\ .
    Reference<FileTable> child;        // the subdirectory's table in recursive mode
};

struct FileTable {
    EntryCount capacity;
    EntryCount count;
    FileEntry entries[];  // capacity slots; 0 to count - 1 in use
};

// Most entries a table can hold: as many as its count can count.
constexpr EntryCount MostTableEntries = static_cast<EntryCount>(-1);

// A sorted table reaches its names in no order the cache can foresee:
// loops over every entry ask for the record of the entry FetchAhead
// places on, and for the text of the one half as far, while they work.
// Always inlined: a call of it writes nothing, so the compiler may take it
// for a call whose answer goes unused and drop it with its prefetches.
enum : EntryCount { FetchAhead = 16 };
__attribute__((always_inline)) inline void FetchNameAhead(const FileTable* table, EntryCount index)
{
    EntryCount further = table->count - index;  // index is one in use
    if (further > FetchAhead)
        __builtin_prefetch(table->entries[index + FetchAhead].name);
    if (further > FetchAhead / 2 && table->entries[index + FetchAhead / 2].name != nullptr)
        __builtin_prefetch(table->entries[index + FetchAhead / 2].name->text);
}

SharedString* AllocateString(const char* text);
SharedString* DuplicateString(const SharedString* string);
void ReleaseString(SharedString* string);

FileTable* NewFileTable(EntryCount capacity);
// Resizes a table's block to capacity slots; the table may move. A
// capacity past MostTableEntries ends the program as a heap that cannot
// give the block does.
FileTable* ResizeFileTable(FileTable* table, size_t capacity);
void ClearFileTable(FileTable* table);
void FreeFileTable(FileTable* table);
FileTable* ShrinkFileTable(FileTable* table);
FileTable* DuplicateFileTable(const FileTable* table);
FileTable* AppendFileTable(FileTable* target, const FileTable* source);
void RemoveFileEntry(FileTable* table, EntryCount index);
void RemoveNamedEntry(FileTable* table, const char* name);
void FreeFileTableChain(FileTable* table);

#endif
