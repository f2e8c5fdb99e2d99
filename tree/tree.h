// The recursive listing: every subdirectory's table read and hung from its
// entry, then the whole tree printed directory by directory.
#ifndef DIRLIST_TREE_TREE_H
#define DIRLIST_TREE_TREE_H

#include "table/options.h"

// Reads and sorts every subdirectory below the table, all of a directory's
// subdirectories before the first is descended into.
void CreateFileTableChain(FileTable* table, const ListOptions* options);

// Prints the table under its heading, then its subdirectories depth first.
void PrintFileTableChain(FileTable* table, const ListOptions* options);

#endif
