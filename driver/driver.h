// The command driver: the terminal width, the options record and its scan,
// the usage text and the walk over the path arguments.
#ifndef DIRLIST_DRIVER_DRIVER_H
#define DIRLIST_DRIVER_DRIVER_H

#include "table/table.h"

// Columns of the terminal: fixed once at start, never 0 afterwards.
extern uint16_t TerminalColumns;

// The options of one run, in the order of the usage letters. Exactly one
// of multiColumn and onePerLine is set.
struct ListOptions {
    int16_t showAll;     // a
    int16_t multiColumn; // C
    int16_t noSort;      // f
    int16_t markTypes;   // F
    int16_t longFormat;  // l
    int16_t reverse;     // r
    int16_t recursive;   // R
    int16_t showBlocks;  // s
    int16_t sortByTime;  // t
    int16_t across;      // x
    int16_t onePerLine;  // 1
    FileTable* table;    // the entries of the arguments; owned
};

// The width by the terminal description's "co", else "COLUMN", else 80.
uint16_t FindTerminalColumns();

ListOptions* NewListOptions();
void FreeListOptions(ListOptions* options);
bool IsOptionArgument(const char* text);
void PrintUsage(const char* programPath);

// Scans the options, then walks the path arguments. The options with the
// table of every argument in normal mode; null in recursive mode, which
// has listed and released everything itself.
ListOptions* ProcessCommandLine(int argumentCount, char** argumentVector);

// The kinds of entries besides normal files that every read asks for:
// directories, and with -a hidden and system entries and volume labels.
uint16_t AttributeMask(const ListOptions* options);

// Where a path argument is extended to name the entries inside it.
extern char ArgumentBuffer[260];

// Turns slashes into backslashes and extends a bare directory, drive or
// root to the pattern of its entries. False for an argument too long to
// extend, which the walk passes over as one that matches nothing.
bool NormalizeArgument(int index, char** argumentVector);
ListOptions* ListDefaultPattern(ListOptions* options);

// The walk over the path arguments from index first on.
ListOptions* WalkArguments(ListOptions* options, char** argumentVector, int argumentCount, int first);

#endif
