#include "table/table.h"

#include "support/support.h"

// A sum of two counts, or a count and a step, is worked out in size_t.
static_assert(sizeof(size_t) > sizeof(EntryCount), "a size holds the sum of two counts");

static size_t TableBytes(EntryCount capacity)
{
    return offsetof(FileTable, entries) + static_cast<size_t>(capacity) * sizeof(FileEntry);
}

SharedString* AllocateString(const char* text)
{
    if (text == nullptr)
        text = "";
    // Record and copy are one block, taken from the heap directly: a heap
    // that cannot give it fails the copy of the text.
    size_t length = strlen(text);
    SharedString* string = static_cast<SharedString*>(malloc(offsetof(SharedString, text) + length + 1));
    if (string == nullptr)
        FatalError(MessageAllocateStringFailed);
    memcpy(string->text, text, length + 1);
    string->useCount = 1;
    return string;
}

SharedString* DuplicateString(const SharedString* string)
{
    if (string == nullptr)
        FatalError(MessageNullInDuplicateString);
    return AllocateString(string->text);
}

void ReleaseString(SharedString* string)
{
    if (string->useCount == 1) {
        myFree(string);
    } else {
        --string->useCount;
    }
}

FileTable* NewFileTable(EntryCount capacity)
{
    FileTable* table = static_cast<FileTable*>(myMalloc(TableBytes(capacity)));
    table->capacity = capacity;
    table->count = 0;
    return table;
}

FileTable* ResizeFileTable(FileTable* table, size_t capacity)
{
    // A table its count cannot count cannot be held: the same end as a
    // heap that cannot give the block.
    if (capacity > MostTableEntries)
        FatalError(MessageReallocFailed);
    table = static_cast<FileTable*>(myRealloc(table, TableBytes(static_cast<EntryCount>(capacity))));
    table->capacity = static_cast<EntryCount>(capacity);
    return table;
}

void ClearFileTable(FileTable* table)
{
    if (table->capacity == 0 || table->count == 0)
        return;
    for (EntryCount i = 0; i < table->count; ++i) {
        FetchNameAhead(table, i);
        FileEntry* entry = &table->entries[i];
        if (entry->name != nullptr)
            ReleaseString(entry->name);
        if (entry->directory != nullptr)
            ReleaseString(entry->directory);
    }
    table->count = 0;
}

void FreeFileTable(FileTable* table)
{
    ClearFileTable(table);
    myFree(table);
}

FileTable* ShrinkFileTable(FileTable* table)
{
    if (table->capacity == 0 || table->count == 0 || table->capacity == table->count)
        return table;
    return ResizeFileTable(table, table->count);
}

FileTable* DuplicateFileTable(const FileTable* table)
{
    if (table == nullptr)
        FatalError(MessageNullInDuplicateFileTable);
    FileTable* copy = NewFileTable(table->capacity);
    copy->count = table->count;
    for (EntryCount i = 0; i < table->count; ++i) {
        const FileEntry* source = &table->entries[i];
        FileEntry* entry = &copy->entries[i];
        *entry = *source;
        if (source->name != nullptr)
            entry->name = DuplicateString(source->name);
        if (source->directory != nullptr)
            entry->directory = DuplicateString(source->directory);
    }
    return copy;
}

FileTable* AppendFileTable(FileTable* target, const FileTable* source)
{
    if (source->capacity == 0 || source->count == 0)
        return target;
    size_t total = static_cast<size_t>(target->count) + source->count;
    if (total > target->capacity)
        target = ResizeFileTable(target, total);
    for (EntryCount i = 0; i < source->count; ++i) {
        FileEntry* entry = &target->entries[target->count + i];
        *entry = source->entries[i];
        ++entry->name->useCount;
        ++entry->directory->useCount;
    }
    target->count = static_cast<EntryCount>(total);
    return target;
}

void RemoveFileEntry(FileTable* table, EntryCount index)
{
    if (table->capacity == 0 || table->count == 0 || index >= table->count)
        return;
    FileEntry* entry = &table->entries[index];
    if (entry->directory != nullptr)
        ReleaseString(entry->directory);
    if (entry->name != nullptr)
        ReleaseString(entry->name);
    memmove(entry, entry + 1, static_cast<size_t>(table->count - index - 1) * sizeof(FileEntry));
    --table->count;
}

void RemoveNamedEntry(FileTable* table, const char* name)
{
    for (EntryCount i = 0; i < table->count; ++i) {
        const SharedString* entryName = table->entries[i].name;
        if (entryName == nullptr)
            continue;
        if (strcmp(entryName->text, name) == 0) {
            RemoveFileEntry(table, i);
            return;
        }
    }
}

void FreeFileTableChain(FileTable* table)
{
    if (table->capacity != 0 && table->count != 0)
        for (EntryCount i = 0; i < table->count; ++i)
            if (table->entries[i].child != nullptr)
                FreeFileTableChain(table->entries[i].child);
    FreeFileTable(table);
}
