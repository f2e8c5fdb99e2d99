// The run-time library as the lister uses it: the C library subset below,
// and the termcap pair that reads the terminal width. The host build takes
// them from the system; the DOS build from its own small run-time, which
// provides exactly these names.
//
//   stdio:   printf, snprintf, vsnprintf, vfprintf(stderr), fflush, ferror,
//            fputs, stdout, stderr
//   stdlib:  malloc, realloc, free, qsort, getenv, exit
//   string:  strlen, strcmp, strcpy, strdup, memcpy, memmove, memset
//   termcap: tgetent, tgetnum
#ifndef DIRLIST_PLATFORM_RUNTIME_H
#define DIRLIST_PLATFORM_RUNTIME_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#if defined(DIRLIST_DOS)
#include "platform/dos/libc.h"
#else
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termcap.h>
#endif

// How many entries a table holds, and where one stands in it: as many as
// the build's heap can give. A DOS table is one block of the 64 KB data
// segment, which 16 bits count; a host table grows as far as memory does.
// A shared text has a use for every entry slot that holds it, and while a
// merge copies a read's entries from table to table each text has two:
// its use count is wider than a table's.
#if defined(DIRLIST_DOS)
typedef uint16_t EntryCount;
typedef uint32_t UseCount;
#else
typedef uint32_t EntryCount;
typedef uint64_t UseCount;
#endif

#endif
