// Reading a DOS pattern into a file table through find first / find next.
#ifndef DIRLIST_TABLE_READING_H
#define DIRLIST_TABLE_READING_H

#include "table/table.h"

// The directory part a read keeps, terminator included.
enum : size_t { DirectoryPartSize = 248 };

// Drive and directory of the path's full path (C:\DIR\), into a buffer of
// DirectoryPartSize bytes. False, the buffer untouched, when the full path
// cannot be made or its directory part does not fit.
bool GetDirectoryPart(const char* path, char* buffer);

// Base name, without extension, of the path's full path (PROG for
// C:\BIN\PROG.EXE), into a buffer of DirectoryPartSize bytes. False, the
// buffer untouched, when the full path cannot be made.
bool GetProgramName(const char* path, char* buffer);

// Every entry the pattern matches, in the directory's own order; null when
// none can be read.
FileTable* ReadDirectory(const char* pattern, uint16_t attributeMask);

// Whether the pattern's last component holds no wildcard and no extension
// but ".": a name that may name a directory to list.
bool IsPlainName(const char* pattern);

// The pattern of the entries inside a directory entry: its directory, its
// name, "\*.*". False, the buffer untouched, when that does not fit.
bool BuildInnerPattern(const FileEntry* entry, char* pattern, size_t size);

// The contents of the one directory entry a table holds; releases the table.
FileTable* ExpandDirectory(uint16_t attributeMask, FileTable* table);

// The pattern's entries (a lone directory's contents instead), trimmed, or
// appended to the accumulating table when one is given; null when nothing
// was read, the accumulating table then untouched.
FileTable* ListPattern(const char* pattern, uint16_t attributeMask, FileTable* accumulated);

#endif
