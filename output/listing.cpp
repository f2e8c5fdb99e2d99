#include "output/listing.h"

#include "output/columns.h"
#include "output/render.h"
#include "platform/path.h"

// "." and ".." are hidden without -a.
static bool IsShown(const FileEntry* entry, const ListOptions* options)
{
    return options->showAll || !IsDotName(entry->name->text);
}

void PrintLongListing(const FileTable* table, const ListOptions* options)
{
    printf("total %u\n", CountTableBlocks(table));
    for (EntryCount i = 0; i < table->count; ++i) {
        FetchNameAhead(table, i);
        const FileEntry* entry = &table->entries[i];
        if (!IsShown(entry, options))
            continue;
        // "%4u " with -s, then "%5s %7lu %3s %2u %4u %02u:%02u %s\n",
        // composed here and written at once.
        char* at = LineBuffer;
        if (options->showBlocks) {
            at = AppendNumber(at, CountBlocks(entry), 4, ' ');
            *at++ = ' ';
        }
        at = AppendText(at, FormatAttributes(entry->attribute), 5);
        *at++ = ' ';
        at = AppendNumber(at, entry->size, 7, ' ');
        *at++ = ' ';
        at = AppendText(at, MonthName(entry->date), 3);
        *at++ = ' ';
        at = AppendNumber(at, entry->date & 31u, 2, ' ');
        *at++ = ' ';
        at = AppendNumber(at, (entry->date >> 9) + 1980u, 4, ' ');
        *at++ = ' ';
        at = AppendNumber(at, entry->time >> 11u, 2, '0');
        *at++ = ':';
        at = AppendNumber(at, (entry->time >> 5) & 63u, 2, '0');
        *at++ = ' ';
        at = AppendText(at, FormatEntryName(entry, NameCellWidth, options), 0);
        *at++ = '\n';
        *at = 0;
        fputs(LineBuffer, stdout);
    }
}

void PrintSingleColumn(const FileTable* table, const ListOptions* options)
{
    if (options->showBlocks)
        printf("total %u\n", CountTableBlocks(table));
    for (EntryCount i = 0; i < table->count; ++i) {
        FetchNameAhead(table, i);
        const FileEntry* entry = &table->entries[i];
        if (!IsShown(entry, options))
            continue;
        char* at = AppendText(LineBuffer, FormatEntryName(entry, NameCellWidth, options), 0);
        *at++ = '\n';
        *at = 0;
        fputs(LineBuffer, stdout);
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
