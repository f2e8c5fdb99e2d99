#include "platform/path.h"

#include "platform/platform.h"
#include "platform/sjis.h"

static bool IsSeparator(unsigned char c)
{
    return c == '\\' || c == '/';
}

// The path being made: "X:\" and the components after it, with the offset
// of every component's separator so that ".." can step back a component
// without reading double-byte text backwards.
struct PathWork {
    char text[PathLimit];
    size_t length;
    size_t limit;  // longest text, terminator included
    uint16_t separators[PathLimit / 2];
    size_t depth;
};

// Adds the components of text to the path; false when ".." climbs above
// the root or the path outgrows its limit.
static bool AddComponents(PathWork* work, const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (;;) {
        while (IsSeparator(*p))
            ++p;
        if (*p == 0)
            return true;
        const unsigned char* start = p;
        while (*p != 0 && !IsSeparator(*p))
            p += CharacterLength(p);
        size_t length = static_cast<size_t>(p - start);
        if (length == 1 && start[0] == '.')
            continue;
        if (length == 2 && start[0] == '.' && start[1] == '.') {
            if (work->depth == 0)
                return false;
            work->length = work->separators[--work->depth];
            continue;
        }
        size_t separator = work->depth == 0 ? 0 : 1;
        if (work->length + separator + length + 1 > work->limit)
            return false;
        work->separators[work->depth++] = static_cast<uint16_t>(work->length);
        if (separator)
            work->text[work->length++] = '\\';
        memcpy(work->text + work->length, start, length);
        work->length += length;
    }
}

bool FullPath(const char* path, char* buffer, size_t size)
{
    static PathWork work;
    work.limit = size < PathLimit ? size : PathLimit;
    work.depth = 0;
    if (work.limit < 4)
        return false;

    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    unsigned char letter;
    uint8_t drive;
    if (p[0] != 0 && p[1] == ':') {
        letter = p[0];
        drive = UpperCaseLetter(letter) >= 'A' && UpperCaseLetter(letter) <= 'Z' ? DriveNumber(UpperCaseLetter(letter)) : NoDrive;
        p += 2;
        if (!IsSeparator(*p))
            letter = UpperCaseLetter(letter);
    } else {
        drive = GetCurrentDrive();
        letter = DriveLetter(drive);
    }
    work.text[0] = static_cast<char>(letter);
    work.text[1] = ':';
    work.text[2] = '\\';
    work.length = 3;

    if (!IsSeparator(*p)) {
        static char current[PathLimit];
        if (drive == NoDrive || !GetCurrentDirectory(drive, current, sizeof current))
            return false;
        if (!AddComponents(&work, current))
            return false;
    }
    if (!AddComponents(&work, reinterpret_cast<const char*>(p)))
        return false;

    work.text[work.length] = 0;
    memcpy(buffer, work.text, work.length + 1);
    return true;
}

// Copies length bytes of text into a part of size bytes; false when they
// do not fit with the terminator.
static bool SetPart(char* part, size_t size, const unsigned char* text, size_t length)
{
    if (length + 1 > size)
        return false;
    memcpy(part, text, length);
    part[length] = 0;
    return true;
}

bool SplitPath(const char* path, PathParts* parts)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    size_t driveLength = p[0] != 0 && p[1] == ':' ? 2 : 0;
    const unsigned char* rest = p + driveLength;

    const unsigned char* nameStart = rest;
    for (const unsigned char* q = rest; *q != 0; q += CharacterLength(q))
        if (IsSeparator(*q))
            nameStart = q + 1;
    const unsigned char* end = nameStart;
    const unsigned char* dot = nullptr;
    for (; *end != 0; end += CharacterLength(end))
        if (*end == '.')
            dot = end;
    if (dot == nullptr)
        dot = end;

    return SetPart(parts->drive, sizeof parts->drive, p, driveLength)
        && SetPart(parts->directory, sizeof parts->directory, rest, static_cast<size_t>(nameStart - rest))
        && SetPart(parts->baseName, sizeof parts->baseName, nameStart, static_cast<size_t>(dot - nameStart))
        && SetPart(parts->extension, sizeof parts->extension, dot, static_cast<size_t>(end - dot));
}

bool JoinDirectoryPart(const PathParts* parts, char* buffer, size_t size)
{
    size_t driveLength = strlen(parts->drive);
    size_t directoryLength = strlen(parts->directory);
    if (driveLength + directoryLength + 1 > size)
        return false;
    memcpy(buffer, parts->drive, driveLength);
    memcpy(buffer + driveLength, parts->directory, directoryLength + 1);
    return true;
}
