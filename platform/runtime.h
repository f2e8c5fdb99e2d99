// The run-time library as the lister uses it: the C library subset below,
// and the termcap pair that reads the terminal width. The host build takes
// them from the system; the DOS build from its own small run-time, which
// provides exactly these names. The memory model of the build comes with
// them.
//
//   stdio:   printf, snprintf, vsnprintf, vfprintf(stderr), fflush, ferror,
//            fputs, stdout, stderr
//   stdlib:  malloc, realloc, free, qsort, getenv, exit
//   string:  strlen, strcmp, strcpy, memcpy, memmove, memset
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

#include "platform/memory_model.h"

#endif
