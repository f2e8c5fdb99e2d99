// The listing of a table in the format the options choose: long, one
// per line, or in columns (output/columns.h).
#ifndef DIRLIST_OUTPUT_LISTING_H
#define DIRLIST_OUTPUT_LISTING_H

#include "table/options.h"

// Prints the table in the format the options choose: long with -l,
// else one per line, else in columns.
void PrintFileTable(const FileTable* table, const ListOptions* options);
void PrintLongListing(const FileTable* table, const ListOptions* options);
void PrintSingleColumn(const FileTable* table, const ListOptions* options);

#endif
