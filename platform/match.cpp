#include "platform/match.h"

#include "platform/sjis.h"

bool SplitSearchPattern(const char* pattern, char* folder, size_t folderSize, char* component, size_t componentSize)
{
    static PathParts parts;
    if (!SplitPath(pattern, &parts))
        return false;
    size_t baseLength = strlen(parts.baseName);
    size_t extensionLength = strlen(parts.extension);
    if (baseLength + extensionLength == 0 || baseLength + extensionLength + 1 > componentSize)
        return false;
    memcpy(component, parts.baseName, baseLength);
    memcpy(component + baseLength, parts.extension, extensionLength + 1);

    static char folderPattern[PathLimit];
    return JoinDirectoryPart(&parts, folderPattern, sizeof folderPattern)
        && FullPath(folderPattern, folder, folderSize);
}

// Fills a blank-padded field of the given width from text up to its end
// or a stop byte; returns where the text stopped. A '*' fills the rest with
// '?'. Letters outside double-byte characters become upper case.
static const unsigned char* FillField(unsigned char* field, size_t width, const unsigned char* text, unsigned char stop)
{
    memset(field, ' ', width);
    size_t at = 0;
    while (*text != 0 && *text != stop) {
        if (*text == '*') {
            while (at < width)
                field[at++] = '?';
            ++text;
            continue;
        }
        if (IsLeadByte(*text) && text[1] != 0) {
            if (at + 2 <= width) {
                field[at] = text[0];
                field[at + 1] = text[1];
            }
            at += 2;
            text += 2;
            continue;
        }
        unsigned char c = *text++;
        if (at < width)
            field[at] = UpperCaseLetter(c);
        ++at;
    }
    return text;
}

// The 11-byte base-and-extension form of a name or a pattern. "." and ".."
// are all base.
static void MakeFields(unsigned char fields[11], const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    p = FillField(fields, 8, p, IsDotName(text) ? 0 : '.');
    if (*p == '.')
        ++p;
    FillField(fields + 8, 3, p, '.');
}

void CompilePattern(const char* component, CompiledPattern* pattern)
{
    MakeFields(pattern->fields, component);
}

bool MatchesCompiled(const CompiledPattern* pattern, const char* name)
{
    unsigned char fields[11];
    MakeFields(fields, name);
    for (int i = 0; i < 11; ++i)
        if (pattern->fields[i] != '?' && pattern->fields[i] != fields[i])
            return false;
    return true;
}

bool MatchesPattern(const char* component, const char* name)
{
    CompiledPattern pattern;
    CompilePattern(component, &pattern);
    return MatchesCompiled(&pattern, name);
}
