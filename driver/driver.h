// The command driver: the terminal width, the options record and its scan,
// the usage text and the walk over the path arguments. Above everything
// else of the program; nothing below includes it.
#ifndef DIRLIST_DRIVER_DRIVER_H
#define DIRLIST_DRIVER_DRIVER_H

#include "platform/path.h"
#include "table/options.h"

// The width of standard output's window, else the terminal description's
// "co", else "COLUMN", else 80.
uint16_t FindTerminalColumns();

ListOptions* NewListOptions();
void FreeListOptions(ListOptions* options);
bool IsOptionArgument(const char* text);
void PrintUsage(const char* programPath);

// Applies the option arguments from index 1 on to the options; the index
// of the first path argument (the count when there is none). A letter
// outside the table prints the usage text, releases the options and ends
// the program with status 1.
int ScanOptions(ListOptions* options, int argumentCount, char** argumentVector);

// The parts of the find records besides name and kind that the listing
// the options ask for reads: the size for -l and -s, the time for -l and
// for -t unless -f leaves the order alone, the read-only bit for -l.
uint8_t FindRecordUse(const ListOptions* options);

// Scans the options, hints to the platform what the listing will use of
// the find records, then walks the path arguments. The options with the
// table of every argument in normal mode; null in recursive mode, which
// has listed and released everything itself.
ListOptions* ProcessCommandLine(int argumentCount, char** argumentVector);

// Where a path argument is extended to name the entries inside it: the
// buffer every read's pattern is built in.
extern char (&ArgumentBuffer)[PathLimit];

// Turns slashes into backslashes and extends a bare directory, drive or
// root to the pattern of its entries. False for an argument too long to
// extend, which the walk passes over as one that matches nothing.
bool NormalizeArgument(int index, char** argumentVector);
ListOptions* ListDefaultPattern(ListOptions* options);

// The exit status of a run that ran to its end: 0 for a complete listing,
// 2 when standard output could not be written in full or a read missed
// entries the drive could not read. Flushes standard output.
int ListingStatus();

// The walk over the path arguments from index first on.
ListOptions* WalkArguments(ListOptions* options, char** argumentVector, int argumentCount, int first);

#endif
