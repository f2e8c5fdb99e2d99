// Image drives: the FAT volume of each, and find first / find next over
// its folders. A search walks from the root to its folder by the 8.3
// names of the folders on the way, reads that folder once, keeps its
// matches and hands them out in the folder's own order.
#include "platform/host/image_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/host/fat_volume.h"
#include "platform/host/search_slots.h"
#include "platform/match.h"
#include "platform/sjis.h"

namespace host_drive {

namespace {

enum : uint8_t { DriveCount = 26 };

struct ImageDrive {
    bool mapped = false;
    FatVolume volume;
    bool geometryKnown = false;
    DriveInfo geometry = {};
};

ImageDrive images[DriveCount];

// The searches of image drives, told from the host folders' searches by
// their tag.
const uint32_t ImageSearchTag = 0x46415449;
SearchSlots<FolderEntry> searches(ImageSearchTag);

ImageDrive* ImageOf(uint8_t drive)
{
    if (drive < 1 || drive > DriveCount || !images[drive - 1].mapped)
        return nullptr;
    return &images[drive - 1];
}

uint8_t DriveOfLetter(char letter)
{
    unsigned char upper = UpperCaseLetter(static_cast<unsigned char>(letter));
    return upper >= 'A' && upper <= 'Z' ? static_cast<uint8_t>(upper - 'A' + 1) : 0;
}

bool HasWildcard(const char* text)
{
    return strchr(text, '?') != nullptr || strchr(text, '*') != nullptr;
}

// The folder of a full DOS folder path below the volume's root (SUB\DEEP,
// "" for the root), found a component at a time among the subfolders by
// their 8.3 names. False when a component names no subfolder, holds a
// wildcard, or leads to a subfolder whose clusters lie off the disk.
bool FindFolder(const FatVolume& volume, const char* path, FolderPlace* folder)
{
    *folder = RootFolder(volume);
    static std::vector<FolderEntry> entries;
    static char component[PathLimit];
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    while (*p != 0) {
        size_t length = 0;
        while (*p != 0 && *p != '\\') {
            size_t step = CharacterLength(p);
            memcpy(component + length, p, step);
            length += step;
            p += step;
        }
        component[length] = 0;
        if (*p == '\\')
            ++p;
        if (length == 0)
            continue;
        if (HasWildcard(component))
            return false;
        ReadFolder(volume, *folder, &entries);
        const FolderEntry* found = nullptr;
        for (const FolderEntry& entry : entries)
            if ((entry.attribute & (AttributeDirectory | AttributeVolumeLabel)) == AttributeDirectory
                && !IsDotName(entry.name) && MatchesPattern(component, entry.name)) {
                found = &entry;
                break;
            }
        if (found == nullptr || !IsDataCluster(volume, found->firstCluster))
            return false;
        *folder = {false, found->firstCluster};
    }
    return true;
}

// Whether a search's mask selects an entry, as DOS 3 and later answer: a
// mask that is the volume label's bit alone (read-only and archive do not
// count) selects the label and nothing else; any other mask never selects
// it, and selects hidden, system and directory entries only when their
// bits are in it.
bool Selects(uint16_t mask, uint8_t attribute)
{
    if ((mask & ~(AttributeReadOnly | AttributeArchive)) == AttributeVolumeLabel)
        return (attribute & AttributeVolumeLabel) != 0;
    return (attribute & AttributeVolumeLabel) == 0 && PassesMask(attribute, mask);
}

}  // namespace

bool MapImageDrive(uint8_t drive, const char* path)
{
    if (drive < 1 || drive > DriveCount)
        return false;
    ImageDrive& image = images[drive - 1];
    if (image.mapped)
        close(image.volume.descriptor);
    image = ImageDrive();
    struct stat status;
    if (path == nullptr || stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    if (!OpenFatVolume(descriptor, &image.volume)) {
        close(descriptor);
        return false;
    }
    image.mapped = true;
    return true;
}

bool IsImageDrive(uint8_t drive)
{
    return ImageOf(drive) != nullptr;
}

bool IsOnImageDrive(const char* pattern)
{
    uint8_t drive = pattern[0] != 0 && pattern[1] == ':' ? DriveOfLetter(pattern[0]) : GetCurrentDrive();
    return IsImageDrive(drive);
}

bool IsImageSearch(const FindRecord* record)
{
    return searches.Holds(record);
}

int FindFirstOnImage(const char* pattern, uint16_t attributeMask, FindRecord* record)
{
    static char folderPath[PathLimit];
    static char component[PathLimit];
    if (!SplitSearchPattern(pattern, folderPath, sizeof folderPath, component, sizeof component))
        return DosPathNotFound;
    ImageDrive* image = ImageOf(DriveOfLetter(folderPath[0]));
    FolderPlace folder;
    if (image == nullptr || !FindFolder(image->volume, folderPath + 3, &folder))
        return DosPathNotFound;

    static std::vector<FolderEntry> entries;
    ReadFolder(image->volume, folder, &entries);
    std::vector<FolderEntry>* matches = searches.Begin();
    CompiledPattern compiled;
    CompilePattern(component, &compiled);
    for (const FolderEntry& entry : entries)
        if (Selects(attributeMask, entry.attribute) && MatchesCompiled(&compiled, entry.name))
            matches->push_back(entry);
    return searches.First(record);
}

int FindNextOnImage(FindRecord* record)
{
    return searches.Next(record);
}

int GetImageDiskFreeSpace(uint8_t drive, DriveInfo* info)
{
    ImageDrive* image = ImageOf(drive);
    if (image == nullptr)
        return -1;
    if (!image->geometryKnown) {
        image->geometryKnown = true;
        const FatVolume& volume = image->volume;
        // The service's counts are 16-bit, as DOS's are.
        const uint32_t MostCount = 0xFFFF;
        uint32_t free = CountFreeClusters(volume);
        image->geometry.bytesPerSector = static_cast<uint16_t>(volume.bytesPerSector);
        image->geometry.sectorsPerCluster = static_cast<uint16_t>(volume.sectorsPerCluster);
        image->geometry.totalClusters = static_cast<uint16_t>(volume.clusterCount < MostCount ? volume.clusterCount : MostCount);
        image->geometry.freeClusters = static_cast<uint16_t>(free < MostCount ? free : MostCount);
    }
    *info = image->geometry;
    return 0;
}

}  // namespace host_drive
