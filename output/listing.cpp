#include "output/listing.h"

#include "output/render.h"

bool IsDotName(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

uint16_t CountTableBlocks(const FileTable* table)
{
    uint16_t total = 0;
    for (uint16_t i = 0; i < table->count; ++i)
        total = static_cast<uint16_t>(total + CountBlocks(&table->entries[i]));
    return total;
}

static bool IsShown(const FileEntry* entry, const ListOptions* options)
{
    return options->showAll || !IsDotName(entry->name->text);
}

void PrintLongListing(const FileTable* table, const ListOptions* options)
{
    printf("total %u\n", CountTableBlocks(table));
    for (uint16_t i = 0; i < table->count; ++i) {
        const FileEntry* entry = &table->entries[i];
        if (!IsShown(entry, options))
            continue;
        if (options->showBlocks)
            printf("%4u ", CountBlocks(entry));
        printf("%5s %7lu %3s %2u %4u %02u:%02u %s\n", FormatAttributes(entry->attribute),
               static_cast<unsigned long>(entry->size), MonthName(entry->date), entry->date & 31u,
               (entry->date >> 9) + 1980u, entry->time >> 11u, (entry->time >> 5) & 63u,
               FormatEntryName(entry, 16, options));
    }
}

void PrintSingleColumn(const FileTable* table, const ListOptions* options)
{
    if (options->showBlocks)
        printf("total %u\n", CountTableBlocks(table));
    for (uint16_t i = 0; i < table->count; ++i) {
        const FileEntry* entry = &table->entries[i];
        if (IsShown(entry, options))
            printf("%s\n", FormatEntryName(entry, 16, options));
    }
}

void PrintFileTable(const FileTable* table, const ListOptions* options)
{
    if (options->longFormat)
        PrintLongListing(table, options);
    else if (options->onePerLine)
        PrintSingleColumn(table, options);
    else
        PrintMultiColumn(table, options);
}
