#include "platform/sjis.h"

// The value of the character at *text, stepping over it; 0 at the end,
// where the text is not stepped over.
static unsigned TakeCharacter(const unsigned char** text)
{
    const unsigned char* p = *text;
    unsigned value = p[0];
    if (value == 0)
        return 0;
    if (IsLeadByte(p[0])) {
        if (p[1] == 0)
            return 0;
        *text = p + 2;
        return value << 8 | p[1];
    }
    *text = p + 1;
    return value;
}

int CompareMultibyte(const char* first, const char* second)
{
    const unsigned char* a = reinterpret_cast<const unsigned char*>(first);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(second);
    for (;;) {
        unsigned x = TakeCharacter(&a);
        unsigned y = TakeCharacter(&b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}
