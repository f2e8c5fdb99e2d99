// The three listing formats of a table: long, one per line, in columns.
#ifndef DIRLIST_OUTPUT_LISTING_H
#define DIRLIST_OUTPUT_LISTING_H

#include "driver/driver.h"

// Prints the table in the format the options choose: long with -l,
// else one per line, else in columns.
void PrintFileTable(const FileTable* table, const ListOptions* options);
void PrintLongListing(const FileTable* table, const ListOptions* options);
void PrintSingleColumn(const FileTable* table, const ListOptions* options);

// Columns without "." and ".." unless -a; the table itself is not changed.
void PrintMultiColumn(const FileTable* table, const ListOptions* options);
// Columns of every entry of the table, down or across.
void LayOutColumns(const FileTable* table, const ListOptions* options);

// The 16-bit sum of the block counts of a table's entries.
uint16_t CountTableBlocks(const FileTable* table);

#endif
