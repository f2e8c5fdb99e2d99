// The termcap pair, reading a termcap file: comment lines begin with '#',
// an entry is one logical line (a backslash at the end of a line joins
// the next), its names before the first ':' separated by '|', then its
// capabilities separated by ':' — numbers as co#80, a cancelled one as
// co@ — and tc=NAME continuing with another entry's capabilities.
#include "platform/dos/dos.h"

namespace {

// Longest logical line kept; the rest of a longer one is skipped.
constexpr uint16_t LineLimit = 2048;
// Entries followed through tc=.
constexpr int MostEntries = 8;
// The largest int, as the compiler knows it: there is no limits.h here.
constexpr int LargestInt = __INT_MAX__;

// The loaded description: the capabilities of the entry and of those it
// continues with, in order, each ending with ':'.
char* description;

struct Reader {
    int handle;
    uint16_t at;
    uint16_t length;
    char buffer[256];
};

// The next byte of the file, or -1 at its end.
int NextByte(Reader* reader)
{
    if (reader->at == reader->length) {
        int read = dos::Read(static_cast<uint16_t>(reader->handle), reader->buffer, sizeof reader->buffer);
        if (read <= 0)
            return -1;
        reader->length = static_cast<uint16_t>(read);
        reader->at = 0;
    }
    return static_cast<unsigned char>(reader->buffer[reader->at++]);
}

// Reads one logical line into line (LineLimit bytes, terminated); false
// at the end of the file.
bool ReadLine(Reader* reader, char* line)
{
    uint16_t length = 0;
    int c = NextByte(reader);
    if (c < 0)
        return false;
    for (; c >= 0 && c != 0x1A; c = NextByte(reader)) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            if (length > 0 && line[length - 1] == '\\') {
                --length;
                continue;
            }
            break;
        }
        if (length + 1 < LineLimit)
            line[length++] = static_cast<char>(c);
    }
    line[length] = 0;
    return true;
}

// Whether name is one of the names of the entry in line.
bool NamesEntry(const char* line, const char* name)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '#' || *p == 0)
        return false;
    for (;;) {
        const char* start = p;
        while (*p != 0 && *p != '|' && *p != ':')
            ++p;
        size_t length = static_cast<size_t>(p - start);
        if (length == strlen(name) && dos::SameBytes(start, name, length))
            return true;
        if (*p != '|')
            return false;
        ++p;
    }
}

// The capability text of line: from its first ':' on.
const char* Capabilities(const char* line)
{
    while (*line != 0 && *line != ':')
        ++line;
    return line;
}

// Finds the entry called name in the file at path and appends its
// capabilities to the description; false when there is none.
bool LoadEntry(const char* path, const char* name, char* line, Reader* reader)
{
    reader->handle = dos::OpenForReading(path);
    if (reader->handle < 0)
        return false;
    reader->at = reader->length = 0;
    bool found = false;
    while (ReadLine(reader, line))
        if (NamesEntry(line, name)) {
            found = true;
            break;
        }
    dos::Close(static_cast<uint16_t>(reader->handle));
    if (!found)
        return false;

    const char* capabilities = Capabilities(line);
    size_t held = description == nullptr ? 0 : strlen(description);
    size_t added = strlen(capabilities);
    char* grown = static_cast<char*>(realloc(description, held + added + 2));
    if (grown == nullptr)
        return false;
    description = grown;
    memcpy(description + held, capabilities, added);
    description[held + added] = ':';
    description[held + added + 1] = 0;
    return true;
}

// The value of the capability id=VALUE at the start of field, or null.
const char* FieldValue(const char* field, const char* id, char kind)
{
    size_t length = strlen(id);
    if (dos::SameBytes(field, id, length) && field[length] == kind)
        return field + length + 1;
    return nullptr;
}

// The decimal number at the start of text. One too large for an int is
// the largest int, the value the host's terminal database keeps for it.
int NumberValue(const char* text)
{
    int number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        int digit = *text - '0';
        if (number > (LargestInt - digit) / 10)
            return LargestInt;
        number = number * 10 + digit;
    }
    return number;
}

}  // namespace

int tgetent(char*, const char* name)
{
    const char* path = getenv("TERMCAP");
    if (path == nullptr || *path == 0)
        path = "\\ETC\\TERMCAP";
    free(description);
    description = nullptr;

    char* line = static_cast<char*>(malloc(LineLimit));
    Reader* reader = static_cast<Reader*>(malloc(sizeof(Reader)));
    bool found = line != nullptr && reader != nullptr && LoadEntry(path, name, line, reader);
    // Then each tc= the description has gathered, in turn.
    for (int entries = 1; found && entries < MostEntries; ++entries) {
        const char* next = nullptr;
        for (const char* p = description; *p != 0; ++p)
            if (p[0] == ':' && FieldValue(p + 1, "tc", '=') != nullptr)
                next = p + 4;
        if (next == nullptr)
            break;
        // Copy the name out, and make that field tc!NAME so that it is
        // followed once.
        char target[64];
        size_t length = 0;
        while (next[length] != ':' && next[length] != 0 && length + 1 < sizeof target) {
            target[length] = next[length];
            ++length;
        }
        target[length] = 0;
        description[next - description - 1] = '!';
        LoadEntry(path, target, line, reader);
    }
    free(reader);
    free(line);
    return found ? 1 : 0;
}

int tgetnum(const char* id)
{
    if (description == nullptr)
        return -1;
    for (const char* p = description; *p != 0; ++p) {
        if (*p != ':')
            continue;
        const char* field = p + 1;
        if (FieldValue(field, id, '@') != nullptr)
            return -1;
        const char* value = FieldValue(field, id, '#');
        if (value == nullptr)
            continue;
        return NumberValue(value);
    }
    return -1;
}
