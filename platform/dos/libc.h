// The DOS build's own C library: the names runtime.h lists, and only
// those. Real mode, small model: code in one segment, data, heap and stack
// in another; int, long and pointers are 32 bits but every data address is
// an offset below 64 KB.
#ifndef DIRLIST_PLATFORM_DOS_LIBC_H
#define DIRLIST_PLATFORM_DOS_LIBC_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#define EOF (-1)

extern "C" {

// A DOS file handle with its buffer. Standard output is buffered and
// written in text mode ("\n" goes out as CR LF); standard error is written
// at once, in text mode too.
struct FILE;
extern FILE* const stdout;
extern FILE* const stderr;

int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int snprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vsnprintf(char* buffer, size_t size, const char* format, va_list arguments);
int vfprintf(FILE* stream, const char* format, va_list arguments);
int fputs(const char* text, FILE* stream);
int fflush(FILE* stream);
int ferror(FILE* stream);

void* malloc(size_t size);
void* realloc(void* block, size_t size);
void free(void* block);
void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*));
char* getenv(const char* name);
[[noreturn]] void exit(int status);

size_t strlen(const char* text);
int strcmp(const char* first, const char* second);
char* strcpy(char* target, const char* source);
void* memcpy(void* target, const void* source, size_t count);
void* memmove(void* target, const void* source, size_t count);
void* memset(void* target, int value, size_t count);

// The terminal's description from the termcap file: the file named by
// TERMCAP, else \ETC\TERMCAP on the current drive. tgetent gives 1 when
// the entry was found, 0 when the file or the entry is missing; tgetnum
// gives a numeric capability of that entry, or -1.
int tgetent(char* buffer, const char* name);
int tgetnum(const char* id);

}

#endif
