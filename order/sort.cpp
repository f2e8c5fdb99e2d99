#include "order/sort.h"

#include "platform/sjis.h"

static const FileEntry* Entry(const void* record)
{
    return static_cast<const FileEntry*>(record);
}

// Older sorts after newer.
static int CompareNewerFirst(uint16_t first, uint16_t second)
{
    return first < second ? 1 : first > second ? -1 : 0;
}

int CompareDate(const FileEntry* first, const FileEntry* second)
{
    return CompareNewerFirst(first->date, second->date);
}

int CompareTime(const FileEntry* first, const FileEntry* second)
{
    return CompareNewerFirst(first->time, second->time);
}

int CompareByName(const void* first, const void* second)
{
    const FileEntry* a = Entry(first);
    const FileEntry* b = Entry(second);
    int result = CompareMultibyte(a->name->text, b->name->text);
    return result != 0 ? result : CompareMultibyte(a->directory->text, b->directory->text);
}

int CompareByNameReversed(const void* first, const void* second)
{
    return -CompareByName(first, second);
}

int CompareByTime(const void* first, const void* second)
{
    const FileEntry* a = Entry(first);
    const FileEntry* b = Entry(second);
    int result = CompareDate(a, b);
    if (result == 0)
        result = CompareTime(a, b);
    return result != 0 ? result : CompareByName(a, b);
}

int CompareByTimeReversed(const void* first, const void* second)
{
    return -CompareByTime(first, second);
}

static void SortEntries(FileTable* table, int (*compare)(const void*, const void*))
{
    if (table->count > 1)
        qsort(table->entries, table->count, sizeof(FileEntry), compare);
}

void SortByName(FileTable* table, bool forward)
{
    SortEntries(table, forward ? CompareByName : CompareByNameReversed);
}

void SortByTime(FileTable* table, bool forward)
{
    SortEntries(table, forward ? CompareByTime : CompareByTimeReversed);
}

void SortFileTable(FileTable* table, const ListOptions* options)
{
    if (options->noSort)
        return;
    if (options->sortByTime)
        SortByTime(table, !options->reverse);
    else
        SortByName(table, !options->reverse);
}
