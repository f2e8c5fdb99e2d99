// Shift-JIS text: the lead-byte test, the upper-casing of a letter and the
// multibyte comparison that every fold, comparison and split of a name
// goes by.
#ifndef DIRLIST_PLATFORM_SJIS_H
#define DIRLIST_PLATFORM_SJIS_H

#include "platform/runtime.h"

// A lead byte and the byte after it are one double-byte character.
constexpr bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The length of the character at text: 2 for a double-byte character, 1
// for any other byte, a lead byte before the terminator included.
constexpr size_t CharacterLength(const unsigned char* text)
{
    return IsLeadByte(text[0]) && text[1] != 0 ? 2 : 1;
}

// A single-byte letter in upper case; any other byte as it is. Callers
// keep double-byte characters away from it.
constexpr unsigned char UpperCaseLetter(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// Orders two texts a character at a time, a double-byte character valued
// lead * 256 + second; a lead byte before the terminator ends its text.
// Exactly -1, 0 or +1.
int CompareMultibyte(const char* first, const char* second);

#endif
