// How a drive that is not DOS's own answers a search as DOS would: the
// pattern's folder and last component, the 8.3 wildcard match and the
// attribute mask. Shared by the host drive and the in-memory drive.
#ifndef DIRLIST_PLATFORM_MATCH_H
#define DIRLIST_PLATFORM_MATCH_H

#include "platform/path.h"
#include "platform/platform.h"

// Splits a search pattern into the full path of its folder and its last
// component. False when the folder's path cannot be made or the pattern
// ends in a separator (no last component to match).
bool SplitSearchPattern(const char* pattern, char* folder, size_t folderSize, char* component, size_t componentSize);

// Whether an 8.3 name matches a last component the DOS way: base and
// extension each padded into a fixed field (8 and 3), '*' filling the rest
// of its field with '?', '?' matching any character or the padding,
// letters compared without regard to case.
bool MatchesPattern(const char* component, const char* name);

// A last component in the padded form the match compares, made once for a
// search and matched against each of its names.
struct CompiledPattern {
    unsigned char fields[11];
};
void CompilePattern(const char* component, CompiledPattern* pattern);
bool MatchesCompiled(const CompiledPattern* pattern, const char* name);

// Whether the attribute mask of a search lets an entry through: normal
// files always, hidden, system and directory entries only when their bits
// are in the mask, a volume label only when its bit is.
inline bool PassesMask(uint8_t attribute, uint16_t mask)
{
    if (attribute & AttributeVolumeLabel)
        return (mask & AttributeVolumeLabel) != 0;
    return (attribute & MaskSelectable & ~mask) == 0;
}

#endif
